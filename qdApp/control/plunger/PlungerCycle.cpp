/*
 * Takes the well round its cycle, one state a pass: Closing, Closed, Arriving, Arrived, After Flow
 * and back to Closing, with Blow and Failed as side branches. CycleStep calls RunStateMachine,
 * which picks the `Run...` method of the current state. An `Enter...` method sets the state and
 * restarts its timers, and the `Run...` method counts them; several take a count of 0 as the sign
 * of their first second. Valves are moved by raising request flags, so a state can begin before
 * its valve has moved. Logs are written before the times they describe are cleared.
 */
#include "control/plunger/PlungerApp.h"

#include <utility>

/// \file
/// The state machine. `Run...` is a second in a state, and `Enter...` the way into it.

namespace qd {

using namespace plunger;

namespace {

constexpr u32 passesPerSave = 15;
constexpr float feetPerMile = 5280; ///< the travel is counted in feet of tubing, whatever the units of its register

} // namespace

void CplungerApp::CycleStep()
{
    if (!option_.holdCaught && option_.cycleStatus == CycleStatus::CatchHold)
        option_.cycleStatus = CycleStatus::Normal;
    RunStateMachine();
    LatchArrival();
    UpdateDayStatistics();
    if (++passesSinceSave_ == passesPerSave) {
        passesSinceSave_ = 0;
        SaveDirty();
    }
}

void CplungerApp::RunStateMachine()
{
    using App = CplungerApp;
    constexpr void (App::*steps[])() = {&App::RunFailed, &App::RunClosing, &App::RunClosed,   &App::RunArriving,
                                        &App::RunBlow,   &App::RunArrived, &App::RunAfterFlow};

    // Outside Automatic the state and its timers stand still, so a return from Manual carries on
    // where the cycle stopped.
    if (option_.mode != Mode::Automatic) {
        option_.cycleStatus = option_.mode == Mode::Manual ? CycleStatus::Manual : CycleStatus::Off;
        SetStatus('P');
        return;
    }
    if (option_.cycleStatus == CycleStatus::Off || option_.cycleStatus == CycleStatus::Manual)
        option_.cycleStatus = CycleStatus::Normal;
    // An unnamed state would index past `steps`, so this has to come before the call.
    if (option_.state > State::AfterFlow)
        EnterClosing();

    const u8 state = static_cast<u8>(option_.state);
    SetStatus('0' + state);
    ++time_.totalCycle.elapsed;
    // Failed is left out, so that a PreviousState startup has a working state to go back to.
    if (option_.state != option_.previousState && option_.state != State::Failed) {
        option_.previousState = option_.state;
        MarkSettingsDirty();
        SaveDirty();
    }
    (this->*steps[state])();
}

void CplungerApp::ShowTimer(u32 elapsed, u32 limit)
{
    time_.shown = time_.shownCopy = {.limit = limit, .elapsed = elapsed};
}

// Failed: shut in until a reset.

void CplungerApp::FailToArrive()
{
    // This just marks the failure. RunFailed calls EnterFailed on the next pass, which logs it and
    // asks for the valves to shut.
    option_.failReason = FailReason::NoArrival;
    option_.state = State::Failed;
}

void CplungerApp::EnterFailed()
{
    // The positions are kept on the first entry alone. A second one could find the valves already
    // shut and overwrite what ResetController puts back.
    if (!std::exchange(failureEntered_, true)) {
        option_.mainWasOpen = option_.mainOpen;
        option_.blowWasOpen = option_.blowOpen;
    }
    option_.state = State::Failed;
    PushEvent(IsShutDown() ? EventCode::Shutdown : EventCode::FailedToArrive, static_cast<u8>(option_.failReason));
    RecordFailure();
    closeRequest_ = option_.blowCloseRequest = 1;
}

/// A failure is saved before the valves shut, so the stored outputs may still be those of an open well.
void CplungerApp::ResumeFailure()
{
    // Without this RunFailed would log the same failure again and replace the stored valve
    // positions.
    failureEntered_ = true;
    if (option_.mode != Mode::Automatic && !IsShutDown())
        return;
    closeRequest_ |= option_.mainOpen;
    option_.blowCloseRequest |= option_.blowOpen;
}

void CplungerApp::RunFailed()
{
    if (!failureEntered_)
        EnterFailed();
}

// Closing: the valve shuts and the plunger falls.

void CplungerApp::EnterClosing()
{
    option_.state = State::Closing;
    restart(time_.fall);
    option_.flowsWhenClosed = 0;
    if (option_.holdBySchedule)
        option_.scheduleHolds = 1;
    if (option_.blowOpen)
        option_.blowCloseRequest = 1;
}

void CplungerApp::CloseWell(Reason reason)
{
    NoteTrip(reason);
    RecordClose(reason);
    EnterClosing();
}

void CplungerApp::RunClosing()
{
    if (time_.fall.elapsed++ == 0) {
        closeRequest_ = 1;
        if (!option_.holdCaught)
            option_.releaseRequest = 1;
    }
    ShowTimer(time_.fall);

    const bool holdsOnce = option_.holdOnce != HoldLength::Off && time_.holdOnceLimit != 0;
    const bool holdsForHighLine = option_.closeOnHighLine && option_.highLineTripped;
    // A one-time hold or a high line hold takes the place of the fall time, so Closing then lasts
    // a single pass.
    if (time_.fall.expired() || holdsOnce || holdsForHighLine)
        return EnterClosed();

    if (!option_.verifiesClosing)
        return;
    // With a limit of 60, the flow is looked at from the 61st second on, provided the fall lasts
    // that long. EnterClosed restarts the count for the next closing.
    if (time_.verify.elapsed < time_.verify.limit)
        ++time_.verify.elapsed;
    else if (value_.flowRate > value_.verifyFlowLimit)
        option_.flowsWhenClosed = 1;
}

// Closed: the pressure builds, until there is a reason to open and none to hold.

void CplungerApp::EnterClosed()
{
    Times& t = time_;
    option_.state = State::Closed;
    option_.holdReason = HoldReason::None;
    option_.openReason = Reason::None;
    option_.arrivalStatus = ArrivalStatus::Dropped;
    restart(t.closed, t.verify, t.fossGaul, t.openLoadRatio, t.openCasing, t.openTubing, t.openStatic, t.openInput1,
            t.openInput2, t.closeInput[0], t.closeInput[1]);
    t.holdOnceElapsed = 0;
    // This is the way down, and RunArrived adds the way up. Tubing of 7920 feet adds 1.5 miles
    // each way.
    value_.travelMiles += internal_.tubingLength / feetPerMile;
    ++statistics_.cycles;

    // What flowed while the valve was shutting belongs to the cycle that has just ended.
    CountRunVolume();
    // A log that moves on at the close has already begun a new entry, so the cycle that ended is
    // the previous one.
    if (auto* const cycle = EditCycleEntry(option_.cycleStart == CycleStart::AtClose ? previousEntry : currentEntry))
        cycle->volume = value_.runVolume;
}

void CplungerApp::RunClosed()
{
    time_.shown.elapsed = time_.shownCopy.elapsed = ++time_.closed.elapsed;
    RunOpenTimers();
    const auto [hold, opensNow] = JudgeHolds();
    const Reason reason = opensNow ? Reason::Now : ReasonToOpen();

    // A scheduler picks the next well among those that wait for it and are ready, so it must see their reasons.
    option_.holdReason = hold;
    option_.openReason = hold == HoldReason::Schedule ? reason : Reason::None;
    if (hold == HoldReason::None && reason != Reason::None) {
        RecordOpen(reason);
        openRequest_ = 1;
        EnterArriving();
    }
}

// Arriving: the well is open and the plunger on its way up.

void CplungerApp::EnterArriving()
{
    Times& t = time_;
    option_.state = State::Arriving;
    option_.holdReason = HoldReason::None;
    option_.openReason = Reason::None;
    option_.failReason = FailReason::None;
    option_.recovering = option_.highLineTripped = option_.closeInput[0].tripped = option_.closeInput[1].tripped = 0;
    // A latch left from the last trip would count as an arrival in the first second.
    option_.arrived = 0;
    arrivalHold_ = 0;
    failureEntered_ = false;
    restart(t.closed, t.fall, t.openLoadRatio, t.openTubing, t.openStatic, t.closeInput[0], t.closeInput[1], t.flow,
            t.totalCycle, t.blowLowFlow);
    t.arrival = 0;
    StartRunVolume();
}

void CplungerApp::RunArriving()
{
    ++time_.flow.elapsed;
    ShowTimer(++time_.arrival, time_.arrivalMax);
    CountRunVolume();
    RunCloseInputTimers();

    // A reason to close goes before an arrival seen in the same pass. With a maximum of 3600, the
    // trip is missed in second 3601.
    if (const Reason reason = ReasonToCloseEarly(); reason != Reason::None)
        CloseBeforeArrival(reason);
    else if (option_.arrived) {
        if (option_.blowOnTime || option_.blowOnDp || option_.blowOnFlowRate || option_.blowOnCasing)
            option_.blowCloseRequest = 1;
        EnterArrived();
    } else if (time_.arrival > time_.arrivalMax)
        MissArrival();
    else
        AssistArrival();
}

void CplungerApp::CloseBeforeArrival(Reason reason)
{
    // The log entries need the length of the trip, so the times are cleared at the very end.
    RecordArrival();
    CloseWell(reason);
    if (option_.blowOpen == 1)
        PushBlowEntry(time_.arrival);
    time_.flow.elapsed = time_.arrival = 0;
}

// Blow: the well is vented, to bring up a plunger that the line pressure keeps down.

void CplungerApp::RunBlow()
{
    if (!option_.blowOnMissed)
        return FailToArrive();
    // Tested before CurtailBlow and the cushion raise the same flag in this pass, so that their
    // own requests do not end the blow here.
    if (closeRequest_)
        return CloseAfterBlow(Reason::Now);
    CurtailBlow();
    if (option_.curtailed)
        return;

    if (time_.blow.elapsed++ == 0) {
        option_.blowOpenRequest = 1;
        RecordBlow(BlowReason::MissedArrivals);
        if (option_.blowCushion)
            closeRequest_ = 1;
    }
    ++time_.flow.elapsed;
    ++time_.arrival;
    ShowTimer(time_.blow);

    if (time_.blow.expired()) {
        TuneAfterSlowArrival(value_.failFactor);
        CloseAfterBlow(Reason::NoArrival);
    } else if (option_.arrived && time_.blow.elapsed < time_.blow.limit) {
        PushBlowEntry(std::exchange(time_.blow.elapsed, 0));
        if (!option_.blowCushion)
            option_.blowCloseRequest = 1;
        EnterArrived();
    }
}

void CplungerApp::CloseAfterBlow(Reason reason)
{
    PushBlowEntry(std::exchange(time_.blow.elapsed, 0));
    CloseWell(reason);
    // EnterClosing asks for this just when `blowOpen` is already set; after a blow the request is
    // made in any case.
    option_.blowCloseRequest = 1;
    time_.arrival = 0;
}

// Arrived: one second, in which the plunger is caught and its trip is judged.

void CplungerApp::EnterArrived()
{
    option_.state = State::Arrived;
    option_.recovering = 0;
}

void CplungerApp::RunArrived()
{
    option_.catchRequest = 1;
    if (value_.tubingLength > 0) {
        // A trip of 0 seconds counts as 1, which avoids a division by zero. A length of 8000 in
        // 1000 seconds gives 8.
        value_.liftVelocity = value_.tubingLength / static_cast<float>(std::max(time_.arrival, 1u));
        value_.travelMiles += internal_.tubingLength / feetPerMile;
    }
    ClassifyArrival();
    // ClassifyArrival may have failed the well, and going on to EnterAfterFlow would undo that.
    if (option_.state == State::Failed)
        return;
    ++statistics_.today.arrivals;

    const bool dropsAtOnce = TakeSwabRun(option_.swabNow) || TakeFirstRun();
    // TakeFirstRun can still turn the status to Slow, so the trip is recorded after it and before
    // its time is cleared.
    RecordArrival();
    if (dropsAtOnce)
        return CloseWell(Reason::SwabOrFirstRun);
    time_.arrival = 0;
    EnterAfterFlow();
}

// After Flow: the well sells gas, until it shows signs of loading up.

void CplungerApp::EnterAfterFlow()
{
    Times& t = time_;
    option_.state = State::AfterFlow;
    option_.turnerEvaluating = 0;
    value_.lowestCasingAverage = value_.casingAverage;
    // The flow timer is left out, because it goes on counting from the opening while these start
    // here.
    restart(t.afterFlow, t.closeDp, t.closeFlowRate, t.closeLoadRatio, t.turnerLow, t.turnerDelay, t.closeStatic,
            t.closeTubing, t.casingSlope, t.casingRise);
}

void CplungerApp::RunAfterFlow()
{
    if (time_.afterFlow.elapsed++ == 0 && option_.mainOpen != 1)
        openRequest_ = 1;
    ++time_.flow.elapsed;
    if (TakeSwabRun(option_.swabAfterFlow))
        return CloseWell(Reason::SwabOrFirstRun);

    if (!option_.closeOnFlowTimer && option_.closeOnAfterFlowTimer)
        ShowTimer(time_.afterFlow);
    else
        ShowTimer(time_.flow.elapsed, option_.closeOnFlowTimer ? time_.flow.limit : 0);

    // With a cushion the blow valve stays open after the arrival until this timer ends; then it is
    // asked to shut and the main valve to open. Meanwhile no volume is counted and no closing
    // condition is looked at.
    if (option_.blowCushion && option_.blowOpen == 1) {
        ++time_.cushion.elapsed;
        if (time_.cushion.expired() || option_.swabNow) {
            restart(time_.cushion);
            option_.blowCloseRequest = openRequest_ = 1;
        }
        return;
    }

    CountRunVolume();
    RunCloseTimers();
    if (const Reason reason = ReasonToClose(); reason != Reason::None) {
        CloseWell(reason);
        // The cycle that ends here is counted later, in EnterClosed, and is not in the number yet.
        // A limit of 0 turns the notice off.
        const bool wornOut = count_.maintenanceCycles != 0 && statistics_.cycles >= count_.maintenanceCycles;
        option_.cycleStatus = wornOut ? CycleStatus::MaintenanceDue : CycleStatus::Normal;
        // RunClosing raises `closeRequest_` again in its first second, so nothing is lost by
        // clearing it.
        option_.turnerEvaluating = option_.swabNow = closeRequest_ = 0;
    }
}

} // namespace qd
