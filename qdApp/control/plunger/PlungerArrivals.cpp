/*
 * Sorts a trip by its length in `time_.arrival`, counts it and moves the opening and closing
 * limits to suit. RunArrived calls ClassifyArrival for a plunger that came; RunArriving calls
 * AssistArrival while it waits and MissArrival once its time is up. Both verdicts can end in
 * FailToArrive, which changes the state, so RunArrived tests the state before it goes on.
 * TakeSwabRun and TakeFirstRun then decide whether the plunger drops again at once.
 */
#include "control/plunger/PlungerApp.h"
#include "qdCommon/Time.h"

/// \file
/// What is made of a plunger that comes early, late or not at all.

namespace qd {

using namespace plunger;

namespace {

/// A limit that tuning moves. A slow plunger needs more pressure and less liquid, so most limits then rise.
struct TuningRule {
    enum WhenSlow { Rises, Falls };
    enum Step { Scaled, Fixed }; ///< by the fail factor, after a missed arrival

    u8 inUse;
    float& limit;
    float tune, minimum;
    float maximum; ///< 0 for none
    WhenSlow whenSlow = Rises;
    Step step = Scaled;

    // Lowers the limit after a fast arrival and raises it after a slow one, or the reverse for a
    // rule that falls. With a limit of 50, a tune of 5, a factor of 2 and a minimum of 45, a slow
    // trip gives 60 and a fast one 45, since 40 would pass the minimum.
    void apply(bool arrivedFast, float factor) const
    {
        const float change = step == Scaled ? tune * factor : tune;
        if (arrivedFast == (whenSlow == Rises))
            limit = limit - change > minimum ? limit - change : minimum;
        else
            limit = maximum == 0 || limit + change < maximum ? limit + change : maximum;
    }
};

} // namespace

// A limit moves only while its option is in use. `openOnLoadRatio` drives two rules: after a slow
// trip the line multiplier rises and the load ratio limit falls, and both make the well wait
// longer.
void CplungerApp::TuneLimits(bool arrivedFast, float factor)
{
    if (!option_.tunesLimits)
        return;
    using Rule = TuningRule;
    // Takes `tuned` by reference, because the rule keeps a reference to the limit and apply()
    // writes through it into `value_`.
    const auto rule = [](u8 inUse, Tuned& tuned, float maximum, auto... manner) {
        return Rule{inUse, tuned.limit, tuned.tune, tuned.minimum, maximum, manner...};
    };
    const Switches& o = option_;
    Values& v = value_;
    // clang-format off
    const Rule rules[] = {
        rule(o.openOnTubeLine,    v.openTubeLine,       v.openTubeLineMax),
        rule(o.openOnCaseLine,    v.openCaseLine,       v.openCaseLineMax),
        rule(o.openOnCaseTube.on, v.openCaseTube,       v.openCaseTubeMax),
        rule(o.openOnLoadRatio,   v.lineMultiplier,     v.lineMultiplierMax),
        rule(o.openOnTubing.on,   v.openTubing,         v.openTubingMax),
        rule(o.openOnCasing.on,   v.openCasing,         v.openCasingMax),
        rule(o.openOnStatic.on,   v.openStatic,         v.openStaticMax),
        rule(o.closeOnDp,         v.closeDp,            v.closeDpMax),
        rule(o.closeOnFlowRate,   v.closeFlowRate,      v.closeFlowRateMax),
        rule(o.closeOnTubeLine,   v.closeTubeLine,      v.closeTubeLineMax),
        rule(o.closeOnCaseTube,   v.closeCaseTube,      v.closeCaseTubeMax),
        rule(o.closeOnCasing,     v.closeCasing,        v.closeCasingMax),
        rule(o.closeOnTubing.on,  v.closeTubing,        v.closeTubingMax),
        rule(o.closeOnStatic.on,  v.closeStatic,        v.closeStaticMax),
        rule(o.closeOnLoadRatio,  v.closeLoadRatio,     v.closeLoadRatioMax),
        rule(o.closeOnTurner,     v.turnerMultiplier,   v.turnerMultiplierMax,   Rule::Rises, Rule::Fixed),
        rule(o.openOnFossGaul,    v.fossGaulMultiplier, v.fossGaulMultiplierMax, Rule::Falls, Rule::Fixed),
        {o.openOnLoadRatio, v.openLoadRatioLimit, v.openLoadRatioTune, v.openLoadRatioMin, v.openLoadRatioMax, Rule::Falls},
        {o.closeOnCasingSlope, v.casingSlopeLimit, v.casingSlopeTune, v.casingSlopeMin, v.casingSlopeMax, Rule::Rises, Rule::Fixed},
        {o.closeOnCasingRise, v.casingRiseLimit, v.casingRiseTune, v.casingRiseMin, v.casingRiseMax, Rule::Rises, Rule::Fixed},
    };
    // clang-format on
    for (const Rule& each : rules)
        if (each.inUse)
            each.apply(arrivedFast, factor);
}

// Compares the trip with four rising limits. With 300, 600, 1200 and 3600 seconds, a trip of 200
// is too fast, 450 is fast, 900 is normal and 1800 is slow. An intermitter skips the comparison
// and counts as normal.
void CplungerApp::ClassifyArrival()
{
    const u32 trip = time_.arrival;
    const bool timed = option_.detection != Detection::Intermitter;
    if (timed && trip < time_.arrivalMin) {
        option_.arrivalStatus = ArrivalStatus::TooFast;
        ++count_.tooFast;
        count_.extendStreak(count_.tooFastInARow);
        // The streak was extended just above, so with a limit of 3 the third trip in a row that is
        // too fast fails the well. A limit of 0 turns this off.
        if (count_.tooFastLimit != 0 && count_.tooFastInARow >= count_.tooFastLimit) {
            option_.arrivalStatus = ArrivalStatus::Fast;
            FailToArrive();
        }
    } else if (timed && trip > time_.arrivalMin && trip < time_.arrivalFast) {
        option_.arrivalStatus = ArrivalStatus::Fast;
        ++count_.fast;
        count_.endStreaks();
        TuneAfterFastArrival();
    } else if (timed && trip > time_.arrivalSlow && trip < time_.arrivalMax) {
        option_.arrivalStatus = ArrivalStatus::Slow;
        ++count_.slow;
        count_.endStreaks();
        TuneAfterSlowArrival(1);
    } else {
        option_.arrivalStatus = ArrivalStatus::Normal;
        ++count_.normal;
        count_.extendStreak(count_.normalInARow);
    }
}

void CplungerApp::MissArrival()
{
    option_.arrivalStatus = ArrivalStatus::Late;
    ++count_.missed;
    count_.extendStreak(count_.missedInARow);
    TuneAfterSlowArrival(value_.failFactor);
    // HoldOnTimes reads this flag in the coming shut-in and adds the recovery time; EnterArriving
    // clears it.
    if (option_.recovery != HoldLength::Off)
        option_.recovering = 1;
    // With a limit of 3, two misses in a row just close the well and the third goes on to Blow or
    // Failed. With 0, a miss never does more than close it.
    if (count_.missedLimit == 0 || count_.missedInARow < count_.missedLimit)
        return CloseBeforeArrival(Reason::NoArrival);

    option_.arrivalStatus = ArrivalStatus::MissedTooOften;
    if (!option_.blowOnMissed)
        return FailToArrive();
    restart(time_.blow);
    option_.state = State::Blow;
}

/// Opens the blow valve for a plunger that is stalling on its way up.
void CplungerApp::AssistArrival()
{
    time_.blowLowFlow.runWhile(value_.flowRate < value_.blowFlowRateLimit);
    BlowReason reason = BlowReason::None;
    if (option_.blowOnCasing && value_.casing < value_.blowCasingLimit)
        reason = BlowReason::LowCasing;
    else if (option_.blowOnFlowRate && time_.blowLowFlow.expired())
        reason = BlowReason::LowFlowRate;
    else if (option_.blowOnDp && value_.dp < value_.blowDpLimit)
        reason = BlowReason::LowDp;
    else if (option_.blowOnTime && time_.arrival > time_.blowAfter)
        reason = BlowReason::ArrivalTime;

    if (reason != BlowReason::None && !option_.blowOpen) {
        option_.blowOpenRequest = 1;
        RecordBlow(reason);
    }
}

/// During the hours in which venting is not allowed, the well waits with both valves shut.
void CplungerApp::CurtailBlow()
{
    Switches& o = option_;
    const u8 hour = secondsToDate(time_.now).hour;
    // The end hour is not part of the window: with 8 and 17, venting can be curtailed from 8:00 to
    // 16:59 and is allowed again in hour 17.
    if (o.curtailsBlow && !o.curtailed && hour >= o.curtailStartHour && hour < o.curtailEndHour) {
        o.curtailed = closeRequest_ = o.blowCloseRequest = 1;
        o.cycleStatus = CycleStatus::Curtailed;
        restart(time_.blow, time_.shown);
    } else if (o.curtailed && hour == o.curtailEndHour) {
        o.curtailed = 0;
        openRequest_ = 1;
        o.cycleStatus = CycleStatus::Normal;
        restart(time_.blow);
    }
    // Without this, switching the option off during the wait would leave RunBlow returning early
    // until the end hour came.
    if (!o.curtailsBlow)
        o.curtailed = 0;
}

/// Swabbing drops the plunger again without after flow. The option switches itself off after the last run.
bool CplungerApp::TakeSwabRun(u8& option)
{
    if (!option)
        return false;
    // With 3 swabs wanted, three calls return true, and the fourth clears the count and the
    // option. Both swab options share this count.
    if (count_.swabsDone < count_.swabsWanted) {
        ++count_.swabsDone;
        return true;
    }
    count_.swabsDone = option = 0;
    return false;
}

/// A well gets no after flow until the plunger has made that many trips in a row in good time.
bool CplungerApp::TakeFirstRun()
{
    if (count_.firstRuns >= count_.firstRunLimit)
        return false;
    ++count_.firstRuns;
    // A slow trip starts the row again. With a limit of 3, trips that are good, slow, good, good
    // and good drop at once, and the sixth gets its after flow.
    if (time_.arrival > time_.arrivalSlow) {
        option_.arrivalStatus = ArrivalStatus::Slow;
        ++count_.slow;
        count_.firstRuns = 0;
        count_.endStreaks();
    }
    return true;
}

} // namespace qd
