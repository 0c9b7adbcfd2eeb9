#include "measurement/TubeApp.h"

#include "framework/Registers.h"
#include "measurement/IoPoints.h"

#include <cmath>

namespace qd {
namespace {

/// `value` is the reading in the run's units. One that is no number is no reading of any device, whatever its source
/// says of it, and must not reach a total.
Flags<InputStatus> statusOf(StatusFloat reading, float value)
{
    const bool isNumber = std::isfinite(value);
    Flags<InputStatus> status{};
    // Valid and Failed are not opposites: a reading that is not good, but whose source reports no
    // failure, has neither.
    status.set(InputStatus::Valid, reading.isGood() && isNumber);
    status.set(InputStatus::Failed, (reading.status & sourceFailed) || !isNumber);
    return status;
}

void testLimits(Flags<InputStatus>& status, float value, const AnalogInputSettings& settings)
{
    // A value exactly at a limit raises no flag.
    status.set(InputStatus::AboveHighLimit, value > settings.highLimit);
    status.set(InputStatus::BelowLowLimit, value < settings.lowLimit);
}

} // namespace

StatusFloat CtubeApp::ReadSource(TubeInput, RegAddr source)
{
    return readInputSource(source);
}

float CtubeApp::GaugeOffset() const
{
    return config_.calc.barometricPressure;
}

Extremes CtubeApp::GetLimitTable() const
{
    // Bounds for the raw temperature reading, before it is converted to the run's units.
    return {-300, 1100};
}

void CtubeApp::ReadStaticPressure(bool read, bool use)
{
    const AnalogInputSettings& settings = config_.pressure;
    PressureInput& input = data_.pressure;
    // Must be taken before the status is overwritten, because MarkOverRange needs the previous
    // state.
    const bool wasOverRange = input.status.has(InputStatus::OverRange);
    // Without a source, or when not reading, the fixed value counts as a valid input.
    input.status = InputStatus::Valid;
    input.asRead = settings.fixed;
    bool disowned = false;

    if (read && !isNullRegAddr(settings.source)) {
        const StatusFloat reading = ReadSource(TubeInput::Pressure, settings.source);
        const float converted = ConvertReading(TubeInput::Pressure, reading.value);
        input.status = statusOf(reading, converted);
        disowned = !input.status.has(InputStatus::Valid) || input.status.has(InputStatus::Failed);
        // Only a value that is no number is replaced here; a failed but finite reading still shows
        // in asRead.
        input.asRead = std::isfinite(converted) ? converted : settings.fixed;
        // The limits are compared before a negative reading is raised to 0 and before the gauge
        // offset is added.
        testLimits(input.status, input.asRead, settings);
        MarkOverRange(TubeInput::Pressure, settings.source, reading, input.status, wasOverRange);
        if (input.asRead <= 0) {
            // A failed transmitter's zero is no pressure of the line, and must not stop the flow.
            input.status.set(InputStatus::Zero, !disowned);
            if (!data_.holdAnalogValues)
                input.asRead = 0;
        }
        // A source can switch the option on, but nothing here switches it off again when the
        // source stops saying so.
        if (reading.status & sourceIsGauge)
            config_.options.set(TubeOption::GaugePressure);
    }
    data_.inputFaults.set(InputFault::Pressure, input.status.has(InputStatus::Failed));
    // Set this late because the status was replaced as a whole by the reading's.
    input.status.set(InputStatus::Gauge, config_.options.has(TubeOption::GaugePressure));

    // If the last good pressure was 500 and the source fails with 0, asRead shows 0 while value
    // becomes 500.
    input.value = use ? input.asRead : settings.fixed;
    // Until the failure hold begins, and so for the hold itself, a reading that its source disowns gives way to
    // the last good one: the line flows on at the rate before the failure. Before any good one, the fixed pressure
    // stands in: no line flows at 0 psia.
    if (use && disowned)
        input.value = input.lastGood > 0 ? input.lastGood : settings.fixed;
    else if (use)
        input.lastGood = input.value;
    SubstitutePressure();
    // The offset comes after lastGood is stored, so lastGood stays in the source's terms and is
    // not offset twice: 100 gauge gives a value of 114.7 with an offset of 14.7, and lastGood
    // remains 100.
    if (input.status.has(InputStatus::Gauge))
        input.value += GaugeOffset();
    // During a hold the copies keep the value and status from just before it.
    if (!data_.holdAnalogValues) {
        input.held = input.value;
        input.heldStatus = input.status;
    }
}

void CtubeApp::ReadTemperature(bool read, bool use)
{
    const AnalogInputSettings& settings = config_.temperature;
    TemperatureInput& input = data_.temperature;
    input.status = InputStatus::Valid;
    input.asRead = settings.fixed;

    if (read && !isNullRegAddr(settings.source)) {
        const StatusFloat reading = ReadSource(TubeInput::Temperature, settings.source);
        const float converted = ConvertReading(TubeInput::Temperature, reading.value);
        input.status = statusOf(reading, converted);
        const Extremes plausible = GetLimitTable();
        // Judged on the raw value, and only for sources whose register is a status float.
        if ((reading.value < plausible.min || reading.value > plausible.max) &&
            getRegisterType(settings.source.app, settings.source.array) == RegTypeSTATUSFLOAT)
            input.status.set(InputStatus::Failed);
        // A failed temperature leaves the fixed value in asRead; unlike the pressure, it has no
        // last good reading here.
        if (!input.status.has(InputStatus::Failed))
            input.asRead = converted;
        testLimits(input.status, input.asRead, settings);
    }
    data_.inputFaults.set(InputFault::Temperature, input.status.has(InputStatus::Failed));

    input.value = use ? input.asRead : settings.fixed;
    SubstituteTemperature();
    if (!data_.holdAnalogValues) {
        input.held = input.value;
        input.heldStatus = input.status;
    }
}

bool CtubeApp::GetNoFlowState() const
{
    const bool closed = noFlowInput_ & 1;
    const bool onOpen = config_.noFlowAction.has({NoFlowAction::OnOpenContact, NoFlowAction::ShowOpen});
    // True when the contact is in the state that the setting waits for: open if onOpen, closed
    // otherwise. With no action set it is false whatever the contact does.
    return config_.noFlowAction.any() && closed != onOpen;
}

bool CtubeApp::IsNoFlowActive() const
{
    // Narrower than GetNoFlowState: an action that only shows the contact still raises
    // RemoteSense, but does not count as active.
    return config_.noFlowAction.has({NoFlowAction::OnClosedContact, NoFlowAction::OnOpenContact}) && GetNoFlowState();
}

Flags<TubeAlarm> CtubeApp::CommonAlarms() const
{
    Flags<TubeAlarm> alarms{};
    // Each alarm is set or cleared from the present status, and an over-range input counts as
    // high.
    const auto report = [&](Flags<InputStatus> status, InputStatus fault, TubeAlarm onFault, TubeAlarm low,
                            TubeAlarm high) {
        alarms.set(onFault, status.has(fault));
        alarms.set(low, status.has(InputStatus::BelowLowLimit));
        alarms.set(high, status.has({InputStatus::AboveHighLimit, InputStatus::OverRange}));
    };
    using enum TubeAlarm;
    report(data_.pressure.status, InputStatus::Failed, PressureFault, PressureLow, PressureHigh);
    report(data_.temperature.status, InputStatus::Failed, TemperatureFault, TemperatureLow, TemperatureHigh);
    // For the flow, the fault is a rate of zero and not a failed reading.
    report(data_.flow.status, InputStatus::Zero, NoFlow, RateLow, RateHigh);
    alarms.set(ExternalPower, system_.externalPower);
    alarms.set(LowCharge, system_.chargerAlarm);
    alarms.set(ContactTripped, data_.contacts[0].output || data_.contacts[1].output);
    alarms.set(RemoteSense, GetNoFlowState());
    return alarms;
}

void CtubeApp::UpdateHoldStatus(bool primaryFailed)
{
    const bool failing = primaryFailed || !data_.pressure.status.has(InputStatus::Valid) ||
                         !data_.temperature.status.has(InputStatus::Valid);
    const bool held = data_.inputFailureHold;
    u8& counter = data_.inputFailureCounter;

    // The counter delays both ends of the hold. With a delay of 5, four failing passes raise it to
    // 4 and the fifth starts the hold; then four good passes bring it to 0 and the fifth ends it.
    // Before the hold a good pass takes back a failing one, and during it further failures leave
    // the counter alone.
    if (failing && !held && counter + 1 < config_.inputFailureDelay)
        ++counter;
    else if (!failing && counter > 0)
        --counter;
    else if (failing != held) {
        using namespace EventMarker;
        LogRegisterChange(TubeEvent::Marker, held ? inputsHeld : inputsLive, held ? inputsLive : inputsHeld);
        data_.alarms.set(TubeAlarm::InputFaults, failing);
        data_.latchedAlarms.set(TubeAlarm::InputFaults, failing);
        data_.inputFailureHold = failing;
        WriteOwn(TubeRegister::holdAnalogValues, u8{failing});
    }
}

void CtubeApp::RunHoldAnalogTimer()
{
    if (config_.holdTimeout == 0) {
        config_.holdTimeout = defaultHoldTimeout;
        saveNeeded_ = true;
    }
    HoldAnalogTimer& timer = holdTimer_;
    // Capped before the cast, as a larger setting would turn negative.
    const auto timeout = static_cast<s32>(std::min<u32>(config_.holdTimeout, std::numeric_limits<s32>::max()));
    // A timeout that is shortened during a hold takes effect at once.
    timer.countdown = std::min(timer.countdown, timeout);

    if (!data_.holdAnalogValues) {
        if (timer.latched || timer.countdown < 0)
            timer = {};
        return;
    }
    // Starts the countdown on the first pass of a hold. Whether sleep was disabled is noted only
    // now, so a connection made later in the hold does not count.
    if (!timer.latched)
        timer = {timeout, data_.holdAnalogValues, system_.sleepDisabled};

    // A technician's connection disables sleep, so its end means that the technician has gone.
    const bool technicianLeft = timer.sleepWasDisabled && !system_.sleepDisabled;
    // The starting pass counts too: a timeout of 3 goes to 2, 1 and 0, and the fourth pass ends
    // the hold.
    if (timer.countdown > 0 && !technicianLeft) {
        --timer.countdown;
        return;
    }
    // A hold that failed inputs caused stays until UpdateHoldStatus ends it.
    if (!data_.inputFailureHold)
        ChangeSetting(data_.holdAnalogValues, u8{0}, TubeEvent::HoldAnalogValues);
    timer.countdown = 0;
    // If the hold is still on, the timer stays latched at 0 and does not start a new countdown.
    timer.latched = data_.holdAnalogValues;
}

RegAddr CtubeApp::InputSource(TubeInput input) const
{
    if (input == TubeInput::Primary)
        return PrimaryInput();
    return input == TubeInput::Pressure ? config_.pressure.source : config_.temperature.source;
}

bool CtubeApp::InputIsOnboardAnalog(TubeInput input) const
{
    return isOnboardAnalogInput(InputSource(input));
}

bool CtubeApp::InputIsJmtRegister(TubeInput input) const
{
    return isTransmitterInput(InputSource(input));
}

} // namespace qd
