/*
 * Tells the state machine whether a closed well may open and whether an open one must close.
 * RunClosed calls RunOpenTimers, JudgeHolds and ReasonToOpen; RunArriving and RunAfterFlow run
 * their closing timers and then ask ReasonToCloseEarly or ReasonToClose. The timers must run
 * first, because the reason methods are const and just read what has been counted. JudgeHolds does
 * change state: it uses up trips and one-time holds, so it may run just once a second. NoteTrip
 * sets the flags at a close that the holds of the next shut-in look for.
 */
#include "control/plunger/PlungerApp.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

/// \file
/// When a well opens, is held shut, and closes. In every list the first condition that is met gives the reason.

namespace qd {

using namespace plunger;

namespace {

struct Condition {
    Reason reason;
    u8 inUse;
    bool met;
};

// The values of `met` are worked out before the call, even for options that are off, so the order
// of the list sets priority, not what gets evaluated. If Timer and TubeLine are both met, Timer is
// the reason.
Reason firstMet(std::initializer_list<Condition> conditions)
{
    const auto found = std::ranges::find_if(conditions, [](const Condition& c) { return c.inUse && c.met; });
    return found == conditions.end() ? Reason::None : found->reason;
}

} // namespace

// Opening.

void CplungerApp::RunOpenTimers()
{
    const Switches& o = option_;
    Values& v = value_;
    Times& t = time_;
    t.openLoadRatio.runWhile(v.loadRatio < v.openLoadRatioLimit);
    if (t.openLoadRatio.elapsed > 0)
        v.lastLoadRatio = v.loadRatio;
    t.openTubing.runWhile(isBeyond(v.tubing, o.openOnTubing.side, v.openTubing.limit));
    t.openCasing.runWhile(isBeyond(v.casing, o.openOnCasing.side, v.openCasing.limit));
    t.openStatic.runWhile(isBeyond(v.staticPressure, o.openOnStatic.side, v.openStatic.limit));
    t.openInput1.runWhile(isBeyond(v.openInput1, o.openOnInput1.side, v.openInput1Limit));
    t.openInput2.runWhile(isBeyond(v.openInput2, o.openOnInput2.side, v.openInput2Limit));
    t.fossGaul.runWhile(v.caseLine < v.fossGaulThreshold);
    // The same timers watch the closing side while the well is open. EnterClosed and EnterArriving
    // restart them, so seconds counted for one side are not taken for the other.
    for (size_t i = 0; i < closeInputCount; ++i)
        t.closeInput[i].runWhile(isBeyond(v.closeInput[i], o.closeInputOpenSide[i], v.closeInputOpenLimit[i]));
}

// A load ratio at or below the trip value opens at once, while one that is merely under the limit
// has to last until its timer expires; both also need enough casing pressure. The combined
// conditions want both of their limits reached in the same pass.
Reason CplungerApp::ReasonToOpen() const
{
    const Switches& o = option_;
    const Values& v = value_;
    const Times& t = time_;
    const bool tubeLineIsUp = v.tubeLine >= v.openTubeLine.limit;
    const bool caseLineIsUp = v.caseLine >= v.openCaseLine.limit;
    // With a multiplier of 1.5 and a line pressure of 100, the casing must hold at least 150.
    const bool casingCanLift = v.casing >= v.lineMultiplier.limit * v.line;
    using enum Reason;
    // clang-format off
    return firstMet({
        {Timer,               o.openOnTimer,               t.closed.expired()},
        {TubeLine,            o.openOnTubeLine,            tubeLineIsUp},
        {CaseLine,            o.openOnCaseLine,            caseLineIsUp},
        {CaseTube,            o.openOnCaseTube.on,         isBeyond(v.caseTube, o.openOnCaseTube.side, v.openCaseTube.limit)},
        {CaseTubeAndTubeLine, o.openOnCaseTubeAndTubeLine, v.caseTube >= v.openCaseTube.limit && tubeLineIsUp},
        {CaseLineAndTubeLine, o.openOnCaseLineAndTubeLine, caseLineIsUp && tubeLineIsUp},
        {LoadRatioOverTime,   o.openOnLoadRatio,           t.openLoadRatio.expired() && casingCanLift},
        {LoadRatio,           o.openOnLoadRatio,           v.loadRatio <= v.openLoadRatioTrip && casingCanLift},
        {FossGaul,            o.openOnFossGaul,            t.fossGaul.expired()},
        {StaticPressure,      o.openOnStatic.on,           t.openStatic.expired()},
        {Tubing,              o.openOnTubing.on,           t.openTubing.expired()},
        {Casing,              o.openOnCasing.on,           t.openCasing.expired()},
        {OpenInput1,          o.openOnInput1.on,           t.openInput1.expired()},
        {OpenInput2,          o.openOnInput2.on,           t.openInput2.expired()},
    });
    // clang-format on
}

// Holding. A hold that has nothing to say leaves the verdict to those after it.

CplungerApp::Verdict CplungerApp::JudgeHolds()
{
    const Switches& o = option_;
    // The first verdict ends the search, and one that opens the well now also passes over the
    // holds below it, the drop timer included.
    if (const auto verdict = HoldAfterHighLine())
        return *verdict;
    if (const auto verdict = HoldAfterCloseInput())
        return *verdict;
    if (o.holdOnExternal && o.externalInput == o.externalHoldLevel)
        return {HoldReason::ExternalInput};
    if (o.holdOnPressure.on && isBeyond(value_.holdPressure, o.holdOnPressure.side, value_.holdPressureLimit))
        return {HoldReason::HoldPressure};
    ShowTimer(time_.closed);
    if (const auto verdict = HoldOnce())
        return *verdict;
    return {HoldOnTimes()};
}

// With a hold of 60 the well is held through second 60; at 61 the trip is cleared, so it cannot
// hold the well again in this shut-in.
std::optional<CplungerApp::Verdict> CplungerApp::HoldAfterHighLine()
{
    if (!option_.closeOnHighLine || !option_.highLineTripped)
        return std::nullopt;
    if (time_.closed.elapsed <= time_.highLineHold) {
        ShowTimer(time_.closed.elapsed, time_.highLineHold);
        return Verdict{HoldReason::HighLine};
    }
    option_.highLineTripped = 0;
    return option_.openAfterHighLine ? std::optional(Verdict{.opensNow = true}) : std::nullopt;
}

/// Only the first close input that is in use can hold the well.
std::optional<CplungerApp::Verdict> CplungerApp::HoldAfterCloseInput()
{
    const size_t i = option_.closeInput[0].on ? 0 : 1;
    CloseInput& input = option_.closeInput[i];
    const CloseInputHold kind = option_.closeInputHold[i];
    // A delay needs a trip and counts how long the well has been shut. UntilValueReturns counts
    // how long the value has been back on its open side and needs no trip, so it also holds a well
    // that closed for another reason.
    const bool delays = input.tripped && (kind == CloseInputHold::Delay || kind == CloseInputHold::DelayThenOpen);
    if (!input.on || !(delays || kind == CloseInputHold::UntilValueReturns))
        return std::nullopt;

    const u32 elapsed = delays ? time_.closed.elapsed : time_.closeInput[i].elapsed;
    if (elapsed <= time_.closeInputHold[i]) {
        ShowTimer(elapsed, time_.closeInputHold[i]);
        return Verdict{i == 0 ? HoldReason::CloseInput1 : HoldReason::CloseInput2};
    }
    if (delays)
        input.tripped = 0;
    return kind == CloseInputHold::DelayThenOpen ? std::optional(Verdict{.opensNow = true}) : std::nullopt;
}

// Counts its own seconds, and just on passes where no earlier hold applied, so those holds come on
// top of it. With a limit of 100 it holds for 100 passes, and the next one switches the option
// off.
std::optional<CplungerApp::Verdict> CplungerApp::HoldOnce()
{
    if (option_.holdOnce == HoldLength::Off || time_.holdOnceLimit == 0)
        return std::nullopt;
    if (++time_.holdOnceElapsed <= time_.holdOnceLimit) {
        ShowTimer(time_.holdOnceElapsed, time_.holdOnceLimit);
        return Verdict{HoldReason::HoldOnce};
    }
    option_.holdOnce = HoldLength::Off;
    return option_.openAfterHoldOnce ? std::optional(Verdict{.opensNow = true}) : std::nullopt;
}

HoldReason CplungerApp::HoldOnTimes()
{
    Switches& o = option_;
    Times& t = time_;
    if (o.holdForDrop && t.closed.elapsed < t.dropHold) {
        ShowTimer(t.closed.elapsed, t.dropHold);
        return HoldReason::DropTimer;
    }
    // CycleStep takes this status back once `holdCaught` is cleared.
    if (o.holdCaught) {
        o.cycleStatus = CycleStatus::CatchHold;
        return HoldReason::Catch;
    }
    if (o.recovering && t.closed.elapsed <= t.recoveryLimit) {
        ShowTimer(t.closed.elapsed, t.recoveryLimit);
        return HoldReason::CloseRecovery;
    }
    o.recovering = 0;
    if (o.totalCycle != TotalCycle::Off && t.totalCycle.elapsed < t.totalCycle.limit) {
        ShowTimer(t.totalCycle);
        // The copy shows the cycle less its flow and fall: 7200 less 3000 and 600 leaves 3600. The
        // sum is taken in 64 bits so that it cannot wrap, and std::min stops at 0 when flow and
        // fall exceed the cycle.
        t.shownCopy.limit -= std::min<u64>(t.totalCycle.limit, u64{t.flow.limit} + t.fall.limit);
        return HoldReason::TotalCycle;
    }
    if (o.holdOnTimeOfDay) {
        o.timeOfDayHolds =
            std::ranges::any_of(t.holdWindow, [&](Window w) { return inTimeWindow(w.start, w.end, t.now); });
        if (o.timeOfDayHolds) {
            ShowTimer(t.closed.elapsed, 0);
            return HoldReason::TimeOfDay;
        }
    }
    // This hold comes last, so Schedule means that nothing else is holding the well. RunClosed
    // relies on that when it shows the scheduler a reason to open.
    return o.holdBySchedule && o.scheduleHolds ? HoldReason::Schedule : HoldReason::None;
}

// Closing.

void CplungerApp::RunCloseInputTimers()
{
    for (size_t i = 0; i < closeInputCount; ++i)
        time_.closeInput[i].runWhile(
            isBeyond(value_.closeInput[i], option_.closeInput[i].side, value_.closeInputLimit[i]));
}

void CplungerApp::RunCloseTimers()
{
    Switches& o = option_;
    const Values& v = value_;
    Times& t = time_;
    if (o.closeOnTurner) {
        // The delay is counted from the start of After Flow. Once it has expired,
        // `turnerEvaluating` stays set until the well closes or After Flow is entered anew.
        t.turnerDelay.elapsed = t.afterFlow.elapsed;
        if (t.turnerDelay.expired()) {
            o.turnerEvaluating = 1;
            restart(t.turnerDelay);
        }
    }
    // On a packer well the casing is sealed off from the tubing, so its pressure over the line has
    // no say here.
    const bool casingAgrees = o.packerWell || std::abs(v.caseLine) < v.turnerCaseLineLimit;
    t.turnerLow.runWhile(o.closeOnTurner && o.turnerEvaluating && v.flowRate < v.turnerRateMultiplied && casingAgrees);

    t.closeDp.runWhile(v.dp < v.closeDp.limit);
    t.closeFlowRate.runWhile(v.flowRate < v.closeFlowRate.limit);
    t.closeLoadRatio.runWhile(v.loadRatio < v.closeLoadRatio.limit);
    t.closeStatic.runWhile(isBeyond(v.staticPressure, o.closeOnStatic.side, v.closeStatic.limit));
    t.closeTubing.runWhile(isBeyond(v.tubing, o.closeOnTubing.side, v.closeTubing.limit));
    RunCloseInputTimers();
    // Until the delay has passed, these two timers stay as EnterAfterFlow left them. With a delay
    // of 300 they first count in second 301.
    if (t.afterFlow.elapsed > t.casingDelay) {
        t.casingSlope.runWhile(v.casingSlope > v.casingSlopeLimit);
        t.casingRise.runWhile(v.casingRise > v.casingRiseLimit);
    }
}

/// While the plunger is on its way up.
Reason CplungerApp::ReasonToCloseEarly() const
{
    const Switches& o = option_;
    // RunArriving adds one second a pass, so the line pressure is checked on a single pass. A
    // check time of 0 never matches, since the first pass is already second 1.
    const Times& t = time_;
    using enum Reason;
    // clang-format off
    return firstMet({
        {HighLine,    o.closeOnHighLine,  t.arrival == t.highLineCheckAt && value_.line > value_.highLineLimit},
        {CloseInput1, o.closeInput[0].on, t.closeInput[0].expired()},
        {CloseInput2, o.closeInput[1].on, t.closeInput[1].expired()},
        {Timer,       o.closeOnFlowTimer, t.flow.expired()},
    });
    // clang-format on
}

// A pending swab stands last in the list, so it gives the reason just when nothing else does.
// RunAfterFlow clears `swabNow` after any close decided here.
Reason CplungerApp::ReasonToClose() const
{
    const Switches& o = option_;
    const Values& v = value_;
    const Times& t = time_;
    using enum Reason;
    // clang-format off
    return firstMet({
        {Timer,                o.closeOnFlowTimer,      t.flow.expired()},
        {AfterFlow,            o.closeOnAfterFlowTimer, t.afterFlow.expired()},
        {DifferentialPressure, o.closeOnDp,             t.closeDp.expired()},
        {FlowRate,             o.closeOnFlowRate,       t.closeFlowRate.expired()},
        {TubeLine,             o.closeOnTubeLine,       v.tubeLine < v.closeTubeLine.limit},
        {CaseTube,             o.closeOnCaseTube,       v.caseTube < v.closeCaseTube.limit},
        {Casing,               o.closeOnCasing,         v.casing < v.closeCasing.limit},
        {Turner,               o.closeOnTurner,         t.turnerLow.expired()},
        {StaticPressure,       o.closeOnStatic.on,      t.closeStatic.expired()},
        {Tubing,               o.closeOnTubing.on,      t.closeTubing.expired()},
        {CloseInput1,          o.closeInput[0].on,      t.closeInput[0].expired()},
        {CloseInput2,          o.closeInput[1].on,      t.closeInput[1].expired()},
        {CasingSlope,          o.closeOnCasingSlope,    t.casingSlope.expired()},
        {CasingRise,           o.closeOnCasingRise,     t.casingRise.expired()},
        {LoadRatio,            o.closeOnLoadRatio,      t.closeLoadRatio.expired()},
        {SwabOrFirstRun,       o.swabNow,               true},
    });
    // clang-format on
}

/// Three of the reasons to close are followed by a hold of their own.
void CplungerApp::NoteTrip(Reason reason)
{
    // RunClosing cuts the fall short for a high line trip, and HoldAfterHighLine and
    // HoldAfterCloseInput read the flags in the shut-in. EnterArriving clears all three.
    if (reason == Reason::HighLine)
        option_.highLineTripped = 1;
    else if (reason == Reason::CloseInput1)
        option_.closeInput[0].tripped = 1;
    else if (reason == Reason::CloseInput2)
        option_.closeInput[1].tripped = 1;
}

} // namespace qd
