/*
 * Gives the pumps their turns in the poll cycle: NextRequest picks a pump, evaluates it and then
 * asks its poller for a request to offer. An evaluation runs from timers and inputs through the
 * conditions to the decision and the statistics, and keeps its results in the pump's state, where
 * later steps find them. LogEvent mirrors the newest events into that same state.
 */
#include "comm/ModbusHost.h"
#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpStep.h"
#include "framework/Registers.h"

/// \file
/// The poll step of each pump: the request it sends next, its evaluation once a second and its timers. Timers and
/// delays count evaluations of the pump, one a poll step of that pump; minutes are evaluations divided by 60.

namespace qd {
using namespace pump;

pump::ScaleFactors CpumpApp::FactorsOf(const Pump& pump) const
{
    const auto& f = pump.config.floats;
    return {f[SettingFloat::scale1], f[SettingFloat::scale2], f[SettingFloat::scale3], f[SettingFloat::scale4],
            f[SettingFloat::scale5]};
}

// Built anew for each poll step, so a changed station setting counts from the next request on.
// Without a CmbhProtocol or drive tables the two flags stay false.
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

// Nothing is returned for an index other than 0 or with polling off; then no pump is evaluated
// either, so its timers and statistics stand still. A 0 means that this turn has no request.
std::optional<u32> CpumpApp::NextRequest(u32 index)
{
    if (index != 0 || !PollEnabled())
        return std::nullopt;
    if (pumps_.empty())
        return 0;
    // The empty check above keeps this from dividing by zero. With three pumps, 2 is followed by
    // 0, and a pump's turn comes on every third call.
    current_ = static_cast<u8>((current_ + 1u) % pumps_.size());
    const u32 p = current_;
    // Must precede the poller's step, which uses the due flags that RunTimers raises and the
    // command byte in the state.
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
    // Codes 10 and 11 have places of their own, since 13 + 11 = 24 would overwrite the newest
    // event's time.
    if (code >= 1 && code <= 9)
        s.longs[StateLong::eventTimes + code] = now;
    else if (code == 10 || code == 11)
        s.longs[StateLong::eventTime10 + code - 10u] = now;
    // Other codes, such as 14 and 15, appear in the log and among the newest events but have no
    // count.
    if (code >= 1 && code <= 11)
        ++s.eventCounts[code - 1u];
    WriteEventLog(p);
    KeepStatisticsInBattery();
}

// The order matters, as steps share the state. The analog output goes out before ReadInputs, so it
// uses the input 2 already held. With the run switch off and external run enabled, an external run
// of 0 leaves the switch request as it was.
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
        // With a delay of 3 the condition becomes 1 on the third evaluation in a row below the
        // threshold; one at or above it starts the count again.
        settleAfter(s.bytes[StateByte::input4], 1, c.longs[SettingLong::input4Delay], s.longs[StateLong::input4Timer]);
    }
    EvaluateRestart(pump);
    Decide(p);
    // Updates the run state and the minutes since the stop, which the off-time test above
    // therefore sees as the previous evaluation left them.
    KeepStatistics(p);
    if (c.bytes[Setting::driveType] == DriveType::type1) {
        // The value is mirrored in any control mode but sent only in automatic. Index 221 is group
        // 2, item 21.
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
    // Same order as the reloads, because one index pairs a flag with its interval. The flags are
    // only raised here.
    bool* const flags[4] = {&poller.intervalDue, &poller.backgroundDue, &poller.writeDue, &poller.commandDue};
    for (u32 t = 0; t < 4; ++t) {
        if (s.intervals[t] != 0) {
            --s.intervals[t];
        } else {
            *flags[t] = true;
            // A reload of 5 makes the flag due on every sixth evaluation, a reload of 0 on each
            // one.
            s.intervals[t] = reloads[t];
        }
    }
    // Zero means that no save is pending, so the file is written once, when the count runs out.
    if (s.saveCountdown != 0 && --s.saveCountdown == 0)
        WritePumpFile(p);
    if (s.minuteCountdown != 0) {
        --s.minuteCountdown;
    } else {
        s.minuteCountdown = 60;
        // The poller's counters run on, so the requests of the period are the difference from the
        // last snapshot.
        s.longs[StateLong::readsLastMinute] = poller.readsBuilt - s.readsSnapshot;
        s.longs[StateLong::othersLastMinute] = poller.othersBuilt - s.othersSnapshot;
        s.readsSnapshot = poller.readsBuilt;
        s.othersSnapshot = poller.othersBuilt;
    }
}

} // namespace qd
