#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpCommands.h"
#include "devices/pump/PumpStep.h"
#include "framework/Registers.h"

/// \file
/// The decision of a pump to run or stop, from its mode, its switches and its conditions, and the command that
/// follows for its drive.

namespace qd {
namespace {

using namespace pump;

constexpr u8 forcedStopCause = 9;
constexpr u8 startEventBase = 128;
constexpr u8 restartEvaluations = 6;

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
    PumpState& s = pumps_[p].state;
    if (std::exchange(s.bytes[StateByte::restartTrigger], 0) != 0)
        s.restartCountdown = restartEvaluations;
    else if (s.restartCountdown != 0)
        --s.restartCountdown;
    DecideRequest(p);
    StepFault(p);
    CommandDrive(p);
}

/// Whether the pump is asked to run: by the run switch under external control, or else by its stop causes and start
/// reasons, each logged as it changes the request.
void CpumpApp::DecideRequest(u32 p)
{
    const PumpConfigRecord& c = pumps_[p].config;
    PumpState& s = pumps_[p].state;
    u8& request = s.bytes[StateByte::runRequest];
    if (c.bytes[Setting::externalControl] != 0 && c.bytes[Setting::runSwitch] == 0) {
        if (request == 1 && s.bytes[StateByte::switchRequest] == 0)
            LogEvent(p, forcedStopCause);
        request = s.bytes[StateByte::switchRequest];
        return;
    }
    u8 cause = 0;
    if (c.bytes[Setting::forcedStop] != 0)
        cause = forcedStopCause;
    else
        for (const Reason& r : stopCauses)
            if (c.bytes[r.enable] != 0 && (s.bytes[r.condition] & 1) == 0) {
                cause = r.code;
                break;
            }
    if (cause != 0 && s.bytes[StateByte::faultState] == 0) {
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

/// A fault waits out its delay, and is cleared then or when it is asked to be.
void CpumpApp::StepFault(u32 p)
{
    PumpState& s = pumps_[p].state;
    u8& fault = s.bytes[StateByte::faultState];
    const u8 faultDelay = pumps_[p].config.bytes[Setting::faultDelay];
    if (fault == 1 && faultDelay != 0) {
        s.faultCountdown = faultDelay;
        fault = 2;
    } else if (fault == 2) {
        if (s.faultCountdown != 0)
            --s.faultCountdown;
        if (s.faultCountdown == 0 && faultDelay != 0)
            ClearFault(p);
    }
    if (std::exchange(s.bytes[StateByte::faultClear], 0) != 0)
        ClearFault(p);
}

void CpumpApp::ClearFault(u32 p)
{
    PumpState& s = pumps_[p].state;
    LogEvent(p, pump::faultClearedEvent);
    s.bytes[StateByte::command] = pump::Command::resetFault;
    s.resetQueued = false;
    s.bytes[StateByte::faultState] = 0;
}

/// In automatic mode, a request that the drive does not yet follow goes to its run output and as a command.
void CpumpApp::CommandDrive(u32 p)
{
    Pump& pump = pumps_[p];
    const PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    const u8 request = s.bytes[StateByte::runRequest];
    if (c.bytes[Setting::controlMode] != ControlMode::automatic)
        return;
    if (c.bytes[Setting::driveType] == DriveType::type6 && request == 0)
        return;
    if (request == s.bytes[StateByte::runState] || s.bytes[StateByte::faultState] != 0)
        return;
    if (configured(c.addresses[Source::runOutput]))
        writeRegU8(c.addresses[Source::runOutput],
                   static_cast<u8>(c.bytes[Setting::invertRunOutput] != 0 ? request == 0 : request));
    // A fault reset waits until the drive has had it; the start follows in a later evaluation.
    if (c.bytes[Setting::sendCommands] != 0 && !ResetOnItsWay(pump))
        s.bytes[StateByte::command] =
            request == 1 ? (c.bytes[Setting::startVariant] != 0 ? pump::Command::startVariant : pump::Command::start)
                         : pump::Command::stop;
}

} // namespace qd
