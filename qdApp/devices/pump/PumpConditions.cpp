/*
 * Turns a pump's raw readings into the state bytes that the run decision tests, where a clear bit
 * 0 in an enabled condition is a reason to stop. ReadInputs has to come first in a pass, because
 * the evaluations work from the values, error bits and time stamp it stores. Delays and holds that
 * are stepped here with ++ or -- count calls, not seconds, so their length depends on how often
 * the methods run.
 */
#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpStep.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

/// \file
/// The inputs of a pump and the conditions that follow from them, each settled after its delay: level, current
/// band, set point, flow, run time, time of day, off time and the restart.

namespace qd {
namespace {

using namespace pump;

namespace ErrorBit {
// ReadInputs sets and clears the input1 and input2 bits, EvaluateLevel the other two. Each masks
// only its own bits, so neither wipes out what the other found.
constexpr u8 gravity = 2, input1BelowInput2 = 4, input1 = 8, input2 = 16;
}

} // namespace

// A failed read leaves the earlier value of inputs 3, 4 and 5 and of the flow in place. Inputs 1
// and 2 instead drop to 0 and raise an error bit, which keeps EvaluateLevel from calculating with
// them.
void CpumpApp::ReadInputs(Pump& pump)
{
    PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    const auto& src = c.addresses;
    const auto readInto = [&](u8 source, u8 item) {
        if (configured(src[source]))
            if (const std::optional<float> value = readRegisterAs<float>(src[source]))
                s.floats[item] = *value;
    };
    readInto(Source::input3, StateFloat::input3);
    const std::optional<float> input2 =
        configured(src[Source::input2]) ? readRegisterAs<float>(src[Source::input2]) : std::nullopt;
    readInto(Source::input4, StateFloat::input4);
    // The reported value goes in first, so it stands when no address is configured or the read
    // fails; a successful read replaces it.
    s.floats[StateFloat::input6] = s.floats[StateFloat::reportedInput6];
    readInto(Source::input6, StateFloat::input6);
    s.floats[StateFloat::current] = s.floats[StateFloat::reportedCurrent];
    readInto(Source::current, StateFloat::current);
    readInto(Source::flow, StateFloat::flow);
    readInto(Source::input5, StateFloat::input5);

    u8& errors = s.bytes[StateByte::inputErrors];
    std::optional<float> input1 =
        configured(src[Source::input1]) ? readRegisterAs<float>(src[Source::input1]) : std::nullopt;
    // Only a reading that is already valid gets the offset. Otherwise -2 with an offset of 14
    // would pass as a plausible 12.
    if (input1 && *input1 >= 0 && c.bytes[Setting::addAtmospheric] != 0)
        *input1 += c.floats[SettingFloat::atmospheric];
    // The negated comparison also rejects NaN, which a test for `< 0` would let through.
    if (!input1 || !(*input1 >= 0)) {
        s.floats[StateFloat::input1] = 0;
        s.bytes[StateByte::input1Invalid] = 1;
        errors |= ErrorBit::input1;
    } else {
        s.floats[StateFloat::input1] = *input1;
        s.bytes[StateByte::input1Invalid] = 0;
        errors &= static_cast<u8>(~ErrorBit::input1);
    }
    // Unlike input 1, a reading of exactly 0 counts as an error here.
    if (!input2 || !(*input2 > 0)) {
        s.floats[StateFloat::input2] = 0;
        errors |= ErrorBit::input2;
    } else {
        s.floats[StateFloat::input2] = *input2;
        errors &= static_cast<u8>(~ErrorBit::input2);
    }
    const std::pair<u8, u8> switches[] = {{Source::runSwitch, Setting::runSwitch},
                                          {Source::externalRun, Setting::externalRun},
                                          {Source::externalRunEnable, Setting::externalRunEnable}};
    // The registers overwrite the setting bytes themselves, so a configured address takes
    // precedence over the stored setting; DecideRequest reads the run switch from there.
    for (const auto& [source, setting] : switches)
        if (configured(src[source]))
            c.bytes[setting] = regU8(src[source]);
    s.longs[StateLong::lastEvaluation] = nowSeconds();
}

void CpumpApp::EvaluateConditions(Pump& pump)
{
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    // Input 3 band.
    const float input3 = s.floats[StateFloat::input3];
    const bool inside = input3 >= c.floats[SettingFloat::input3Low] && input3 <= c.floats[SettingFloat::input3High];
    // Outside the band with the condition already 0, the timer is cleared, so a short spell inside
    // does not count towards the next one.
    if (inside)
        settleAfter(s.bytes[StateByte::input3], 1, c.longs[SettingLong::input3BandDelay],
                    s.longs[StateLong::input3Timer]);
    else if (s.bytes[StateByte::input3] != 0)
        settleAfter(s.bytes[StateByte::input3], 0, c.longs[SettingLong::input3BandDelay],
                    s.longs[StateLong::input3Timer]);
    else
        s.longs[StateLong::input3Timer] = 0;
    // Input 2 setpoint.
    if (s.floats[StateFloat::input2] <= c.floats[SettingFloat::input2Setpoint]) {
        // The permission returns at once at or below the setpoint, but is withdrawn only through
        // the delay.
        s.bytes[StateByte::setpoint] = 1;
        s.longs[StateLong::setpointTimer] = 0;
    } else {
        settleAfter(s.bytes[StateByte::setpoint], 0, c.longs[SettingLong::setpointDelay],
                    s.longs[StateLong::setpointTimer]);
    }
    // Run time.
    if (s.bytes[StateByte::faultState] == 0) {
        // With a maximum of 60 and a minimum stop of 15, the condition drops to 0 at minute 60 of
        // a run and stays 0 after the stop until minute 15. Before the maximum is reached it keeps
        // its value, and during a fault it is frozen.
        if (s.bytes[StateByte::runState] != 0) {
            if (s.longs[StateLong::minutesSinceStart] >= c.words[SettingWord::maximumRunTime])
                s.bytes[StateByte::runTime] = 0;
        } else {
            s.bytes[StateByte::runTime] =
                s.longs[StateLong::minutesSinceStop] >= c.words[SettingWord::minimumStopTime] ? 1 : 0;
        }
    }
    // Time of day.
    const u32 secondOfDay = s.longs[StateLong::lastEvaluation] % secondsPerDay;
    // Being inside either window is enough. The second of day comes from the stamp that ReadInputs
    // took, not from a fresh clock reading.
    s.bytes[StateByte::timeOfDay] =
        pump::inTimeOfDayWindow(c.longs[SettingLong::window1Start], c.longs[SettingLong::window1End], secondOfDay) ||
                pump::inTimeOfDayWindow(c.longs[SettingLong::window2Start], c.longs[SettingLong::window2End],
                                        secondOfDay)
            ? 1
            : 0;
    // Flow band.
    settleOutsideBand(s.floats[StateFloat::flow], c.floats[SettingFloat::flowLow], c.floats[SettingFloat::flowHigh],
                      s.bytes[StateByte::flow], 1, 0, c.longs[SettingLong::flowBandDelay],
                      s.longs[StateLong::flowTimer]);
}

// Any error bit, including those from ReadInputs, ends the method before the calculation. The
// gravity check also keeps a zero from reaching the division.
void CpumpApp::EvaluateLevel(Pump& pump)
{
    PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    u8& errors = s.bytes[StateByte::inputErrors];
    const float gravity = c.floats[SettingFloat::specificGravity];
    errors = static_cast<u8>(
        (errors & ~(ErrorBit::gravity | ErrorBit::input1BelowInput2)) |
        (gravity < 0.4f || gravity > 4.0f ? ErrorBit::gravity : 0) |
        (s.floats[StateFloat::input1] < s.floats[StateFloat::input2] ? ErrorBit::input1BelowInput2 : 0));
    if (errors != 0) {
        // Mode 0 zeroes the level and withdraws its permission. Mode 1 switches the level
        // condition off in the configuration, and this method does not switch it on again. Other
        // modes keep the last level and condition.
        if (c.bytes[Setting::levelErrorHandling] == 0) {
            s.floats[StateFloat::level] = 0;
            s.bytes[StateByte::level] = 0;
        } else if (c.bytes[Setting::levelErrorHandling] == 1) {
            c.bytes[Setting::enableLevel] = 0;
        }
        return;
    }
    // With inputs of 50 and 20, a gravity of 1.2 and a factor of 2, the level is 30 / 1.2 * 2 =
    // 50.
    s.floats[StateFloat::level] =
        (s.floats[StateFloat::input1] - s.floats[StateFloat::input2]) / gravity * c.floats[SettingFloat::levelPerPsi];
    settleOutsideBand(s.floats[StateFloat::level], c.floats[SettingFloat::levelLow], c.floats[SettingFloat::levelHigh],
                      s.bytes[StateByte::level], 0, 1, c.longs[SettingLong::levelDelay],
                      s.longs[StateLong::levelTimer]);
}

// Bit 0 of the band is the permission and bit 1 marks a waiting phase. A stopped pump has 3, a run
// past its start hold has 1, and a trip gives 2, which withdraws the permission.
void CpumpApp::EvaluateCurrentBand(Pump& pump)
{
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    u8& band = s.bytes[StateByte::currentBand];
    u32& hold = s.longs[StateLong::currentHold];
    const bool running = s.bytes[StateByte::runState] != 0;
    // A running hold blocks everything else, even a change of run state. When it ends, 3 becomes 1
    // after a start and 2 becomes 0 after a trip; the next call with the pump stopped then
    // restores 3.
    if (hold != 0) {
        if (--hold == 0)
            band = static_cast<u8>(band & ~2u);
        return;
    }
    if (band == 3 && running) {
        // The band is not judged while the start hold lasts. A start hold of 10 and an interval of
        // 3 give max(10, 6), so 10 further calls count it down.
        hold = std::max<u32>(c.words[SettingWord::startHold], 2u * c.bytes[Setting::backgroundInterval]);
    } else if (running) {
        u8& result = s.bytes[StateByte::currentResult];
        if (!settleOutsideBand(s.floats[StateFloat::input6], c.floats[SettingFloat::currentLow],
                               c.floats[SettingFloat::currentHigh], result, 1, 2,
                               c.longs[SettingLong::currentBandDelay], s.longs[StateLong::currentTimer]))
            result = 0;
        if (result != 0) {
            band = 2;
            hold = c.words[SettingWord::currentBandHold];
        }
    } else {
        band = 3;
        hold = 0;
    }
}

// `coolDown` selects the phase of a run: 0 while the restart delay counts, 1 once input 5 is being
// watched. With a delay of 30, the 30th running call changes the phase and the next one looks at
// input 5.
void CpumpApp::EvaluateRestart(Pump& pump)
{
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    const bool running = s.bytes[StateByte::runState] != 0;
    u8& permitted = s.bytes[StateByte::restartPermitted];
    u8& coolDown = s.bytes[StateByte::coolDown];
    if (running && coolDown == 0) {
        if (c.longs[SettingLong::restartDelay] == 0) {
            permitted = 1;
            coolDown = 1;
        } else if (++s.longs[StateLong::restartTimer] >= c.longs[SettingLong::restartDelay]) {
            s.longs[StateLong::restartTimer] = 0;
            coolDown = 1;
        }
    } else if (running) {
        // One reading at or above the threshold restarts the count, so the permission is lost only
        // after an unbroken series of lower readings.
        if (s.floats[StateFloat::input5] >= c.floats[SettingFloat::input5Threshold]) {
            s.longs[StateLong::coolDownTimer] = 0;
        } else if (c.longs[SettingLong::coolDownDelay] == 0 ||
                   ++s.longs[StateLong::coolDownTimer] >= c.longs[SettingLong::coolDownDelay]) {
            s.longs[StateLong::coolDownTimer] = 0;
            permitted = 0;
            coolDown = 0;
        }
    } else if (s.longs[StateLong::sinceStop] > 5) {
        // A stopped pump regains its permission once `sinceStop` reaches 6, and its next run
        // begins with the restart delay phase again.
        permitted = 1;
        coolDown = 0;
        s.longs[StateLong::coolDownTimer] = 0;
    }
}

} // namespace qd
