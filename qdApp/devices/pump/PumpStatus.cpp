#include "comm/ModbusHost.h"
#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpCommands.h"
#include "devices/pump/PumpSettings.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

/// \file
/// The poll step and what runs before it for each pump: its timers, its inputs and conditions, the decision to run
/// or stop, the commands for its drive and its run and stop statistics. Timers and delays count evaluations of the
/// pump, one a poll step of that pump; minutes are evaluations divided by 60.

namespace qd {
namespace {

using pump::PumpValue;

namespace Setting = pump::Setting;
namespace SettingWord = pump::SettingWord;
namespace SettingLong = pump::SettingLong;
namespace SettingFloat = pump::SettingFloat;
namespace StateByte = pump::StateByte;
namespace StateLong = pump::StateLong;
namespace StateFloat = pump::StateFloat;
namespace ControlMode = pump::ControlMode;
namespace DriveType = pump::DriveType;

/// Sources and targets (block 5).
namespace Source {
enum : u8 {
    input1,
    input2,
    flow,
    input3,
    current,
    externalRun,
    externalRunEnable,
    runSwitch,
    analogOutput,
    runOutput,
    input4,
    input5,
    input6,
};
} // namespace Source

namespace ErrorBit {
constexpr u8 gravity = 2, input1BelowInput2 = 4, input1 = 8, input2 = 16;
}

constexpr u8 forcedStopCause = 9;
constexpr u8 faultClearedEvent = 14;
constexpr u8 stopWhileFaultedEvent = 15;
constexpr u8 startEventBase = 128;
constexpr u8 restartEvaluations = 6;
constexpr float runningCurrent = 0.1f;

bool configured(RegAddr address)
{
    return !isNullRegAddr(address);
}

/// A condition that changes after its delay has counted down, or at once with no delay.
void settleAfter(u8& condition, u8 wanted, u32 delay, u32& timer)
{
    if (condition == wanted) {
        timer = 0;
        return;
    }
    if (delay == 0 || ++timer >= delay) {
        condition = wanted;
        timer = 0;
    }
}

} // namespace

pump::ScaleFactors CpumpApp::FactorsOf(const Pump& pump) const
{
    const auto& f = pump.config.floats;
    return {f[SettingFloat::scale1], f[SettingFloat::scale2], f[SettingFloat::scale3], f[SettingFloat::scale4],
            f[SettingFloat::scale5]};
}

pump::RequestTarget CpumpApp::TargetOf(u32 p) const
{
    const Pump& pump = pumps_[p];
    pump::RequestTarget target{Slot(), p, pump.config.bytes[Setting::station]};
    if (const auto host = const_cast<CpumpApp*>(this)->GetProtocolAs<CmbhProtocol>())
        target.countedFromOne = host->settings.format.numberOffset() != 0;
    target.byteWide = pump.poller.tables && pump.poller.tables->schedule.byteWide();
    return target;
}

bool CpumpApp::PollEnabled()
{
    const auto host = GetProtocolAs<PollingProtocol>();
    return host && host->pollEnabled;
}

void CpumpApp::SetPollEnabled(bool on)
{
    if (const auto host = GetProtocolAs<PollingProtocol>())
        host->pollEnabled = on;
}

std::optional<u32> CpumpApp::NextRequest(u32 index)
{
    if (index != 0 || !PollEnabled())
        return std::nullopt;
    if (pumps_.empty())
        return 0;
    current_ = static_cast<u8>((current_ + 1u) % pumps_.size());
    const u32 p = current_;
    Evaluate(p);
    Pump& pump = pumps_[p];
    Access access(*this, p);
    const PollRequest* block =
        pump.poller.step(pump.config.bytes[Setting::controlMode], pump.config.words[SettingWord::requestDisableMask],
                         pump.state.bytes[StateByte::command] != 0, TargetOf(p), access);
    return block ? OfferRequest(*block) : 0u;
}

void CpumpApp::LogEvent(u32 p, u8 code)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    const u32 now = nowSeconds();
    pump.log.log(code, now);
    for (u32 k = 0; k < 5; ++k) {
        const pump::PumpEventEntry entry = pump.log.at(k);
        s.bytes[StateByte::newestEvents + k] = entry.code;
        s.longs[StateLong::newestTimes + k] = entry.time;
    }
    if (code >= 1 && code <= 9)
        s.longs[StateLong::eventTimes + code] = now;
    else if (code == 10 || code == 11)
        s.longs[StateLong::eventTime10 + code - 10u] = now;
    if (code >= 1 && code <= 11)
        ++s.eventCounts[code - 1u];
    WriteEventLog(p);
    KeepStatisticsInBattery();
}

u32 CpumpApp::Command(u32 p)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    const u8 k = s.bytes[StateByte::command];
    const u8 type = pump.config.bytes[Setting::driveType];
    const pump::DriveCommand command =
        pump::driveCommand(type, k, pump.drive.bytes[0][0], static_cast<u16>(pump.drive.signedWords[12]));
    if (command.keepsLastCommand)
        s.bytes[StateByte::lastCommand] = k;
    u32 queued = 0;
    if (command.write)
        queued = SendToDrive(pump, command.write->array, command.write->index,
                             {command.write->value, static_cast<float>(command.write->value)});
    if (k == pump::Command::resetFault && queued > 0)
        s.resetQueued = true;
    if (command.clearsCommand)
        s.bytes[StateByte::command] = pump::Command::none;
    return queued;
}

void CpumpApp::DriveTypeCheck(u32 p, u32 request)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    PumpDriveBlock& d = pump.drive;
    u8& fault = s.bytes[StateByte::faultState];
    switch (pump.config.bytes[Setting::driveType]) {
    case DriveType::type0:
        d.signedWords[8] = static_cast<s16>(d.bytes[1][8] * 256 + d.bytes[1][9]);
        if (request == 2 && fault != 2) {
            if (d.signedWords[0] == 0 && d.signedWords[1] == 0 && d.signedWords[2] == 0) {
                if (fault == 1)
                    LogEvent(p, faultClearedEvent);
                fault = 0;
            } else {
                fault = 1;
            }
        }
        break;
    // Its check follows the requests whose answers carry the values it looks at.
    case DriveType::type3:
        if (request == 1) {
            s.floats[StateFloat::reportedCurrent] = d.floats[1][0] * d.floats[0][0] * 0.01f;
        } else if (request == 3) {
            if (fault != 2)
                fault = d.bytes[1][23] != 0 ? 1 : 0;
            d.bytes[0][0] = d.bytes[1][28];
            SendToDrive(pump, PumpArray::bytes, 200, {d.bytes[1][28], static_cast<float>(d.bytes[1][28])});
        }
        break;
    default: break;
    }
}

// A fault reset is on its way until its word has gone to the drive: until then neither a start nor a stop may take
// its place, in the pending command or in that word. Some drive types keep the reset as their pending command after
// it was queued.
bool CpumpApp::ResetOnItsWay(Pump& pump)
{
    PumpState& s = pump.state;
    const u8 type = pump.config.bytes[Setting::driveType];
    const pump::DriveCommand reset = pump::driveCommand(type, pump::Command::resetFault, pump.drive.bytes[0][0],
                                                        static_cast<u16>(pump.drive.signedWords[12]));
    const bool inItsWord =
        s.resetQueued && reset.write && pump.poller.writeMap.pending(reset.write->array, reset.write->index);
    const bool waiting =
        s.bytes[StateByte::command] == pump::Command::resetFault ? !s.resetQueued || inItsWord : inItsWord;
    if (!inItsWord)
        s.resetQueued = false;
    return waiting;
}

void CpumpApp::Evaluate(u32 p)
{
    RunTimers(p);
    Pump& pump = pumps_[p];
    const PumpConfigRecord& c = pump.config;
    if (configured(c.addresses[Source::analogOutput]))
        writeRegFloat(c.addresses[Source::analogOutput],
                      c.floats[SettingFloat::analogGain] * pump.state.floats[StateFloat::input2] +
                          c.floats[SettingFloat::analogOffset]);
    ReadInputs(pump);
    EvaluateConditions(pump);
    EvaluateLevel(pump);
    EvaluateCurrentBand(pump);
    PumpState& s = pump.state;
    // Run request from the switches.
    if (c.bytes[Setting::runSwitch] != 0)
        s.bytes[StateByte::switchRequest] = 1;
    else if (c.bytes[Setting::externalRunEnable] == 0)
        s.bytes[StateByte::switchRequest] = 0;
    else if (c.bytes[Setting::externalRun] != 0)
        s.bytes[StateByte::switchRequest] = 1;
    // Minimum off time.
    s.bytes[StateByte::offTime] = s.bytes[StateByte::runState] != 0 ||
                                          s.longs[StateLong::minutesSinceStop] >= c.words[SettingWord::minimumOffTime]
                                      ? 1
                                      : 0;
    // Input 4.
    if (s.floats[StateFloat::input4] >= c.floats[SettingFloat::input4Threshold]) {
        s.bytes[StateByte::input4] = 0;
        s.longs[StateLong::input4Timer] = 0;
    } else {
        settleAfter(s.bytes[StateByte::input4], 1, c.longs[SettingLong::input4Delay], s.longs[StateLong::input4Timer]);
    }
    EvaluateRestart(pump);
    Decide(p);
    KeepStatistics(p);
    if (c.bytes[Setting::driveType] == DriveType::type1) {
        pump.drive.floats[0][21] = s.floats[StateFloat::input2];
        if (c.bytes[Setting::controlMode] == ControlMode::automatic)
            SendToDrive(pump, PumpArray::floats, 221, {0, s.floats[StateFloat::input2]});
    }
}

void CpumpApp::RunTimers(u32 p)
{
    Pump& pump = pumps_[p];
    PumpState& s = pump.state;
    pump::PumpPoller& poller = pump.poller;
    const u8 reloads[4] = {pump.config.bytes[Setting::groupInterval], pump.config.bytes[Setting::backgroundInterval],
                           pump.config.bytes[Setting::writeInterval], pump.config.bytes[Setting::commandInterval]};
    bool* const flags[4] = {&poller.intervalDue, &poller.backgroundDue, &poller.writeDue, &poller.commandDue};
    for (u32 t = 0; t < 4; ++t) {
        if (s.intervals[t] != 0) {
            --s.intervals[t];
        } else {
            *flags[t] = true;
            s.intervals[t] = reloads[t];
        }
    }
    if (s.saveCountdown != 0 && --s.saveCountdown == 0)
        WritePumpFile(p);
    if (s.minuteCountdown != 0) {
        --s.minuteCountdown;
    } else {
        s.minuteCountdown = 60;
        s.longs[StateLong::readsLastMinute] = poller.readsBuilt - s.readsSnapshot;
        s.longs[StateLong::othersLastMinute] = poller.othersBuilt - s.othersSnapshot;
        s.readsSnapshot = poller.readsBuilt;
        s.othersSnapshot = poller.othersBuilt;
    }
}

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
    s.floats[StateFloat::input6] = s.floats[StateFloat::reportedInput6];
    readInto(Source::input6, StateFloat::input6);
    s.floats[StateFloat::current] = s.floats[StateFloat::reportedCurrent];
    readInto(Source::current, StateFloat::current);
    readInto(Source::flow, StateFloat::flow);
    readInto(Source::input5, StateFloat::input5);

    u8& errors = s.bytes[StateByte::inputErrors];
    std::optional<float> input1 =
        configured(src[Source::input1]) ? readRegisterAs<float>(src[Source::input1]) : std::nullopt;
    if (input1 && *input1 >= 0 && c.bytes[Setting::addAtmospheric] != 0)
        *input1 += c.floats[SettingFloat::atmospheric];
    if (!input1 || !(*input1 >= 0)) {
        s.floats[StateFloat::input1] = 0;
        s.bytes[StateByte::input1Invalid] = 1;
        errors |= ErrorBit::input1;
    } else {
        s.floats[StateFloat::input1] = *input1;
        s.bytes[StateByte::input1Invalid] = 0;
        errors &= static_cast<u8>(~ErrorBit::input1);
    }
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
        s.bytes[StateByte::setpoint] = 1;
        s.longs[StateLong::setpointTimer] = 0;
    } else {
        settleAfter(s.bytes[StateByte::setpoint], 0, c.longs[SettingLong::setpointDelay],
                    s.longs[StateLong::setpointTimer]);
    }
    // Run time.
    if (s.bytes[StateByte::faultState] == 0) {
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
    s.bytes[StateByte::timeOfDay] =
        pump::inTimeOfDayWindow(c.longs[SettingLong::window1Start], c.longs[SettingLong::window1End], secondOfDay) ||
                pump::inTimeOfDayWindow(c.longs[SettingLong::window2Start], c.longs[SettingLong::window2End],
                                        secondOfDay)
            ? 1
            : 0;
    // Flow band.
    const float flow = s.floats[StateFloat::flow];
    if (flow < c.floats[SettingFloat::flowLow])
        settleAfter(s.bytes[StateByte::flow], 1, c.longs[SettingLong::flowBandDelay], s.longs[StateLong::flowTimer]);
    else if (flow > c.floats[SettingFloat::flowHigh])
        settleAfter(s.bytes[StateByte::flow], 0, c.longs[SettingLong::flowBandDelay], s.longs[StateLong::flowTimer]);
    else
        s.longs[StateLong::flowTimer] = 0;
}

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
        if (c.bytes[Setting::levelErrorHandling] == 0) {
            s.floats[StateFloat::level] = 0;
            s.bytes[StateByte::level] = 0;
        } else if (c.bytes[Setting::levelErrorHandling] == 1) {
            c.bytes[Setting::enableLevel] = 0;
        }
        return;
    }
    s.floats[StateFloat::level] =
        (s.floats[StateFloat::input1] - s.floats[StateFloat::input2]) / gravity * c.floats[SettingFloat::levelPerPsi];
    const float level = s.floats[StateFloat::level];
    if (level < c.floats[SettingFloat::levelLow])
        settleAfter(s.bytes[StateByte::level], 0, c.longs[SettingLong::levelDelay], s.longs[StateLong::levelTimer]);
    else if (level > c.floats[SettingFloat::levelHigh])
        settleAfter(s.bytes[StateByte::level], 1, c.longs[SettingLong::levelDelay], s.longs[StateLong::levelTimer]);
    else
        s.longs[StateLong::levelTimer] = 0;
}

void CpumpApp::EvaluateCurrentBand(Pump& pump)
{
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    u8& band = s.bytes[StateByte::currentBand];
    u32& hold = s.longs[StateLong::currentHold];
    const bool running = s.bytes[StateByte::runState] != 0;
    if (hold != 0) {
        if (--hold == 0)
            band = static_cast<u8>(band & ~2u);
        return;
    }
    if (band == 3 && running) {
        hold = std::max<u32>(c.words[SettingWord::startHold], 2u * c.bytes[Setting::backgroundInterval]);
    } else if (running) {
        const float input6 = s.floats[StateFloat::input6];
        u8& result = s.bytes[StateByte::currentResult];
        if (input6 < c.floats[SettingFloat::currentLow])
            settleAfter(result, 1, c.longs[SettingLong::currentBandDelay], s.longs[StateLong::currentTimer]);
        else if (input6 > c.floats[SettingFloat::currentHigh])
            settleAfter(result, 2, c.longs[SettingLong::currentBandDelay], s.longs[StateLong::currentTimer]);
        else {
            result = 0;
            s.longs[StateLong::currentTimer] = 0;
        }
        if (result != 0) {
            band = 2;
            hold = c.words[SettingWord::currentBandHold];
        }
    } else {
        band = 3;
        hold = 0;
    }
}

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
        if (s.floats[StateFloat::input5] >= c.floats[SettingFloat::input5Threshold]) {
            s.longs[StateLong::coolDownTimer] = 0;
        } else if (c.longs[SettingLong::coolDownDelay] == 0 ||
                   ++s.longs[StateLong::coolDownTimer] >= c.longs[SettingLong::coolDownDelay]) {
            s.longs[StateLong::coolDownTimer] = 0;
            permitted = 0;
            coolDown = 0;
        }
    } else if (s.longs[StateLong::sinceStop] > 5) {
        permitted = 1;
        coolDown = 0;
        s.longs[StateLong::coolDownTimer] = 0;
    }
}

namespace {

struct Reason {
    u8 enable;    ///< settings byte
    u8 condition; ///< state byte
    u8 code;
};

constexpr Reason stopCauses[] = {
    {Setting::enableInput3Band, StateByte::input3, 6}, {Setting::enableSetpoint, StateByte::setpoint, 2},
    {Setting::enableRunTime, StateByte::runTime, 5},   {Setting::enableTimeOfDay, StateByte::timeOfDay, 11},
    {Setting::enableFlowBand, StateByte::flow, 4},     {Setting::enableRestart, StateByte::restartPermitted, 10},
    {Setting::enableLevel, StateByte::level, 1},       {Setting::enableCurrentBand, StateByte::currentBand, 3},
    {Setting::enableOffTime, StateByte::offTime, 8}};
constexpr Reason startReasons[] = {
    {Setting::enableInput3Band, StateByte::input3, 6},    {Setting::enableRunTime, StateByte::runTime, 5},
    {Setting::enableTimeOfDay, StateByte::timeOfDay, 11}, {Setting::enableFlowBand, StateByte::flow, 4},
    {Setting::enableLevel, StateByte::level, 1},          {Setting::enableCurrentBand, StateByte::currentBand, 3},
    {Setting::enableInput4, StateByte::input4, 12}};

} // namespace

void CpumpApp::Decide(u32 p)
{
    Pump& pump = pumps_[p];
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    u8& request = s.bytes[StateByte::runRequest];
    u8& fault = s.bytes[StateByte::faultState];
    u8& command = s.bytes[StateByte::command];
    if (std::exchange(s.bytes[StateByte::restartTrigger], 0) != 0)
        s.restartCountdown = restartEvaluations;
    else if (s.restartCountdown != 0)
        --s.restartCountdown;

    if (c.bytes[Setting::externalControl] != 0 && c.bytes[Setting::runSwitch] == 0) {
        if (request == 1 && s.bytes[StateByte::switchRequest] == 0)
            LogEvent(p, forcedStopCause);
        request = s.bytes[StateByte::switchRequest];
    } else {
        u8 cause = 0;
        if (c.bytes[Setting::forcedStop] != 0)
            cause = forcedStopCause;
        else
            for (const Reason& r : stopCauses)
                if (c.bytes[r.enable] != 0 && (s.bytes[r.condition] & 1) == 0) {
                    cause = r.code;
                    break;
                }
        if (cause != 0 && fault == 0) {
            if (request == 1) {
                request = 0;
                LogEvent(p, cause);
            }
        } else if (cause == 0) {
            // While a stop cause holds, a fault keeps the pump from stopping but never lets it start.
            u8 reason = 0;
            for (const Reason& r : startReasons)
                if (c.bytes[r.enable] != 0 && (s.bytes[r.condition] & 1) != 0) {
                    reason = r.code;
                    break;
                }
            if (reason == 0 && s.restartCountdown != 0)
                reason = 9;
            if (reason != 0 && request == 0) {
                LogEvent(p, static_cast<u8>(startEventBase + reason));
                request = 1;
            }
        }
    }

    const u8 faultDelay = c.bytes[Setting::faultDelay];
    if (fault == 1 && faultDelay != 0) {
        s.faultCountdown = faultDelay;
        fault = 2;
    } else if (fault == 2) {
        if (s.faultCountdown != 0)
            --s.faultCountdown;
        if (s.faultCountdown == 0 && faultDelay != 0) {
            LogEvent(p, faultClearedEvent);
            command = pump::Command::resetFault;
            s.resetQueued = false;
            fault = 0;
        }
    }
    if (std::exchange(s.bytes[StateByte::faultClear], 0) != 0) {
        LogEvent(p, faultClearedEvent);
        command = pump::Command::resetFault;
        s.resetQueued = false;
        fault = 0;
    }

    if (c.bytes[Setting::controlMode] != ControlMode::automatic)
        return;
    if (c.bytes[Setting::driveType] == DriveType::type6 && request == 0)
        return;
    if (request != s.bytes[StateByte::runState] && fault == 0) {
        if (configured(c.addresses[Source::runOutput]))
            writeRegU8(c.addresses[Source::runOutput],
                       static_cast<u8>(c.bytes[Setting::invertRunOutput] != 0 ? request == 0 : request));
        // A fault reset waits until the drive has had it; the start follows in a later evaluation.
        if (c.bytes[Setting::sendCommands] != 0 && !ResetOnItsWay(pump))
            command = request == 1
                          ? (c.bytes[Setting::startVariant] != 0 ? pump::Command::startVariant : pump::Command::start)
                          : pump::Command::stop;
    }
}

void CpumpApp::ResumeDay(Pump& pump)
{
    pump.state.longs[StateLong::runningToday] = u32{pump.config.words[SettingWord::runMinutesToday]} * 60;
    pump.state.longs[StateLong::stoppedToday] = u32{pump.config.words[SettingWord::stopMinutesToday]} * 60;
}

namespace {

constexpr u8 statisticWords[] = {SettingWord::runMinutesToday,   SettingWord::runMinutesYesterday,
                                 SettingWord::stopMinutesToday,  SettingWord::stopMinutesYesterday,
                                 SettingWord::startsToday,       SettingWord::stopsToday,
                                 SettingWord::startsYesterday,   SettingWord::stopsYesterday,
                                 SettingWord::faultedStopsToday, SettingWord::faultedStopsYesterday};
constexpr u8 statisticLongs[] = {StateLong::sinceStart,       StateLong::sinceStop,    StateLong::minutesSinceStart,
                                 StateLong::minutesSinceStop, StateLong::runningToday, StateLong::stoppedToday,
                                 StateLong::lastStart,        StateLong::lastStop};
static_assert(std::size(statisticWords) == std::tuple_size_v<decltype(pump::KeptStatistics::words)>);
static_assert(std::size(statisticLongs) == std::tuple_size_v<decltype(pump::KeptStatistics::longs)>);

} // namespace

void CpumpApp::TakeBackStatistics()
{
    std::vector<pump::KeptStatistics> kept(pumps_.size());
    std::vector<Bytes> blocks;
    for (pump::KeptStatistics& one : kept)
        blocks.push_back(writableBytesOf(one));
    if (!kept_.takeBack(blocks))
        return;
    for (u32 p = 0; p < pumps_.size(); ++p) {
        Pump& pump = pumps_[p];
        const pump::KeptStatistics& one = kept[p];
        for (u32 i = 0; i < std::size(statisticWords); ++i)
            pump.config.words[statisticWords[i]] = one.words[i];
        for (u32 i = 0; i < std::size(statisticLongs); ++i)
            pump.state.longs[statisticLongs[i]] = one.longs[i];
        pump.state.eventCounts = one.eventCounts;
        pump.state.bytes[StateByte::runState] = one.runState;
        pump.state.contractHourDone = one.contractHourDone != 0;
    }
}

void CpumpApp::KeepStatisticsInBattery()
{
    for (const Pump& pump : pumps_) {
        pump::KeptStatistics one{};
        for (u32 i = 0; i < std::size(statisticWords); ++i)
            one.words[i] = pump.config.words[statisticWords[i]];
        for (u32 i = 0; i < std::size(statisticLongs); ++i)
            one.longs[i] = pump.state.longs[statisticLongs[i]];
        one.eventCounts = pump.state.eventCounts;
        one.runState = pump.state.bytes[StateByte::runState];
        one.contractHourDone = pump.state.contractHourDone;
        kept_.add(bytesOf(one));
    }
    kept_.keepAdded();
}

void CpumpApp::KeepStatistics(u32 p)
{
    Pump& pump = pumps_[p];
    PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    auto& w = c.words;
    const bool wasRunning = s.bytes[StateByte::runState] != 0;
    const u32 now = nowSeconds();
    if (!(s.floats[StateFloat::current] >= runningCurrent)) {
        if (wasRunning) {
            ++w[SettingWord::stopsToday];
            s.longs[StateLong::sinceStop] = 0;
            s.longs[StateLong::lastStop] = now;
            if (s.bytes[StateByte::faultState] != 0) {
                ++w[SettingWord::faultedStopsToday];
                LogEvent(p, stopWhileFaultedEvent);
            }
        }
        ++s.longs[StateLong::stoppedToday];
        ++s.longs[StateLong::sinceStop];
        s.bytes[StateByte::runState] = 0;
    } else {
        s.floats[StateFloat::runningInput6] = s.floats[StateFloat::input6];
        if (!wasRunning) {
            ++w[SettingWord::startsToday];
            s.longs[StateLong::sinceStart] = 0;
            s.longs[StateLong::lastStart] = now;
        }
        ++s.longs[StateLong::runningToday];
        ++s.longs[StateLong::sinceStart];
        s.bytes[StateByte::runState] = 1;
    }
    const u16 minutesBefore[] = {w[SettingWord::runMinutesToday], w[SettingWord::stopMinutesToday]};
    w[SettingWord::runMinutesToday] = static_cast<u16>(s.longs[StateLong::runningToday] / 60);
    w[SettingWord::stopMinutesToday] = static_cast<u16>(s.longs[StateLong::stoppedToday] / 60);
    s.longs[StateLong::minutesSinceStart] = static_cast<u16>(s.longs[StateLong::sinceStart] / 60);
    s.longs[StateLong::minutesSinceStop] = static_cast<u16>(s.longs[StateLong::sinceStop] / 60);

    const bool inContractHour = (now % secondsPerDay) / secondsPerHour == c.bytes[Setting::contractHour];
    if (!inContractHour) {
        s.contractHourDone = false;
    } else if (!s.contractHourDone) {
        s.contractHourDone = true;
        w[SettingWord::runMinutesYesterday] = w[SettingWord::runMinutesToday];
        w[SettingWord::stopMinutesYesterday] = w[SettingWord::stopMinutesToday];
        w[SettingWord::startsYesterday] = w[SettingWord::startsToday];
        w[SettingWord::stopsYesterday] = w[SettingWord::stopsToday];
        w[SettingWord::faultedStopsYesterday] = w[SettingWord::faultedStopsToday];
        s.longs[StateLong::runningToday] = s.longs[StateLong::stoppedToday] = 0;
        w[SettingWord::runMinutesToday] = w[SettingWord::stopMinutesToday] = 0;
        w[SettingWord::startsToday] = w[SettingWord::stopsToday] = w[SettingWord::faultedStopsToday] = 0;
    }
    // The statistics are in the pump file: they are saved after the delay whenever they change, once a minute.
    if (wasRunning != (s.bytes[StateByte::runState] != 0) || minutesBefore[0] != w[SettingWord::runMinutesToday] ||
        minutesBefore[1] != w[SettingWord::stopMinutesToday])
        StartSaveDelay(pump);
    KeepStatisticsInBattery();
}

} // namespace qd
