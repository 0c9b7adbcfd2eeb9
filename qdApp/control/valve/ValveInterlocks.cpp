/*
 * Decides in each pass whether the control law may act, and closes the valve itself where a
 * condition demands it. CheckInterlocks first takes over a newly written command, then gives way
 * to the local lockout, and after that asks the timer, the battery, the external event and, for a
 * failed valve, the restart conditions. The checks share the status bits in state_: Fail keeps the
 * valve out of control from pass to pass, and the alarm bits beside it select what MayRestart
 * waits for.
 */
#include "control/valve/ValveLaw.h"

namespace qd {

bool ValveLaw::CheckInterlocks()
{
    if (!config_.mode.has(ValveMode::Latched))
        TakeOverCommand();
    const bool timed = config_.options.has(ValveOption::TimerOverride) && isAutomatic();

    if (switches_.input3 && !config_.input3IsClosedSwitch()) {
        // Somebody is at the valve: nothing moves it, the timer included, whose count stands still meanwhile. A
        // manual command is dropped, not kept for later.
        if (timed)
            state_.timerMinute = state_.sampledAt.minute;
        if (config_.mode.has(ValveMode::Manual)) {
            config_.mode.clear(ValveMode::ModeBits);
            state_.mode.clear(ValveMode::ModeBits);
        }
        return false;
    }
    // Run ahead of the other checks, not inside the chain below, so that the minutes are counted
    // even while one of those refuses.
    const bool timerAllows = !timed || RunOpenCloseTimer();
    // CheckExternalEvent has to come before MayRestart, which reads the latch that it refreshes.
    return CheckBattery() && CheckExternalEvent() && (!state_.status.has(ValveStatus::Fail) || MayRestart()) &&
           timerAllows;
}

void ValveLaw::TakeOverCommand()
{
    // A timer cycle in progress survives a new command only if the timer is the sole override bit
    // set.
    if ((config_.options & ValveOption::Overrides) != ValveOption::TimerOverride) {
        state_.timerPhase = TimerPhase::Idle;
        config_.OpenTimeRemaining = config_.CloseTimeRemaining = 0;
    }
    state_.status.clear(ValveStatus::Conditions);
    state_.mode = config_.mode;
    state_.options = config_.options;
    state_.externalEventLatch = 0;
    config_.mode.set(ValveMode::Latched);
    if (state_.nomination.active && command() != ValveCommand::ControlNominations) {
        state_.nomination.active = false;
        state_.requests.set(ValveRequest::PublishNomination);
    }
}

bool ValveLaw::RunOpenCloseTimer()
{
    // Compared before timerMinute is renewed below. Several passes within one clock minute
    // therefore count once: 5 becomes 4 on the first of them and stays there.
    const bool newMinute = state_.timerMinute != state_.sampledAt.minute;
    const auto countedDown = [newMinute](u16 minutes) -> u16 { return minutes - (newMinute && minutes > 0); };
    const auto beginOpenPhase = [this] {
        state_.timerPhase = TimerPhase::Open;
        config_.OpenTimeRemaining = config_.OpenTime;
        return true;
    };
    state_.timerMinute = state_.sampledAt.minute;

    if (state_.timerPhase == TimerPhase::Open) {
        config_.OpenTimeRemaining = countedDown(config_.OpenTimeRemaining);
        // An OpenTime of 0 still gives one pass in the open phase, because the count is looked at
        // only in the pass after beginOpenPhase.
        if (config_.OpenTimeRemaining > 0)
            return true;
        state_.timerPhase = TimerPhase::Closed;
        config_.CloseTimeRemaining = config_.CloseTime;
        state_.status.clear(ValveStatus::Conditions);
        state_.status.set(ValveStatus::ShutIn);
        DriveClose(fullStroke);
        return false;
    }
    if (state_.timerPhase == TimerPhase::Closed) {
        config_.CloseTimeRemaining = countedDown(config_.CloseTimeRemaining);
        if (newMinute)
            state_.status.set(ValveStatus::ShutIn);
        if (config_.CloseTimeRemaining == 0)
            return beginOpenPhase();
        if (command() == ValveCommand::ControlNominations)
            ControlNomination(Driving::No);
        return false;
    }
    if (config_.OpenTime != 0 || config_.CloseTime != 0)
        return beginOpenPhase();
    state_.options.clear(ValveOption::Overrides);
    ManualStep(std::nullopt, 0);
    return true;
}

bool ValveLaw::CheckBattery()
{
    // A voltage equal to the limit passes, and so does one that is not a number, as the comparison
    // is then false.
    if (!(state_.batteryVoltage < config_.BatteryLowLimit) || !isAutomatic())
        return true;
    state_.status.clear(ValveStatus::Conditions);
    state_.status.set({ValveStatus::Fail, ValveStatus::LowBattery});
    state_.driveLength = state_.commandedDrive = fullStroke;
    if (!config_.options.has(ValveOption::FreezeOnLowBattery))
        DriveClose(fullStroke);
    return false;
}

bool ValveLaw::CheckExternalEvent()
{
    const bool restarts = state_.mode.has(ValveMode::RestartOnExternalEvent);
    // With RestartOnExternalEvent the latch follows the switch. Otherwise it stays at -1 once the
    // switch has been seen, until TakeOverCommand resets it.
    if (switches_.externalEvent || restarts)
        state_.externalEventLatch = switches_.externalEvent ? -1 : 0;
    if (!state_.externalEventLatch || restarts || !isAutomatic())
        return true;
    // Fail marks that the closing drive was already given, so it is not repeated in each pass.
    if (!state_.status.has(ValveStatus::Fail)) {
        state_.status.clear(ValveStatus::Conditions);
        state_.status.set(ValveStatus::Fail);
        DriveClose(fullStroke);
    }
    return false;
}

// The alarm bits still tell why the valve failed.
bool ValveLaw::MayRestart()
{
    if (command() == ValveCommand::ControlNominations && state_.mode.has(ValveMode::ShutinOverride))
        ControlNomination(Driving::No);
    if (!state_.status.has(ValveStatus::Alm4))
        return !state_.status.has(ValveStatus::Alm3) || OverrideHasCleared();

    const bool pressureIsUp = state_.staticPressure + config_.pressureDifference >= config_.sp.highLimit;
    return (state_.mode.has(ValveMode::RestartOnHighSp) && pressureIsUp) ||
           (state_.mode.has(ValveMode::RestartOnExternalEvent) && state_.externalEventLatch) || ShutinHasRunOut();
}

bool ValveLaw::OverrideHasCleared() const
{
    const float limit = config_.SPRestartLimit;
    // An unknown pressure is replaced by the limit itself, which fails both strict comparisons, so
    // the valve stays shut.
    const float pressure = overridePressure().value_or(limit);
    return limit != 0 && (config_.mode.has(ValveMode::SPOverrideLow) ? pressure > limit : pressure < limit);
}

bool ValveLaw::ShutinHasRunOut()
{
    // Counts changes of the clock, not elapsed time: a period of 2 hours begun at 13:50 drops to 1
    // at 14:00 and ends at 15:00.
    const u8 mark = state_.mode.has(ValveMode::ShutinInHours) ? state_.sampledAt.hour : state_.sampledAt.minute;
    if (config_.DPShutinPeriod == 0 || mark == state_.shutinMark)
        return false;
    state_.shutinMark = mark;
    if (config_.ShutinLeft > 0)
        --config_.ShutinLeft;
    return config_.ShutinLeft == 0;
}

} // namespace qd
