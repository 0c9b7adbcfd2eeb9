/*
 * Builds two of the plunger lift's register tables: array 2 from the counters in count_ and array
 * 4 from the timers in time_. Each row ties a register number and a label to one field, so the
 * control code and whoever uses the register work on the same storage, with no copy to keep in
 * step. The exceptions are two rows of array 2 that supply their own reader. The row numbers are
 * the addresses by which others reach the values, so a changed number moves the value for them.
 * Four rows of array 4 take theirs from PlungerRegisters.h, which the following apps use too.
 */
#include "control/plunger/PlungerApp.h"
#include "control/plunger/PlungerRegisters.h"
#include "framework/RegisterTable.h"

namespace qd {

using namespace plunger;

// Rows 0 and 19 are log sizes, and each names the method that allocates its log, so a size row
// needs that hook beside its field. Row 11 is tied to Counts::late, but its own reader stores
// Counts::missed: with late at 4 and missed at 2, a read of register 11 gives 2, the same as
// register 12. Row 99 has no field and is worked out at each read: a cycle log size of 500 reads
// as 499. Row 0 is also PlungerRegister::statisticsLog, {2, 0}, but is written here as a plain
// number, so a change of one must be made in both.
RegisterArray CplungerApp::CountArray()
{
    using App = CplungerApp;
    // The record is named once, and each row then picks a field of it by member pointer:
    // count[&Counts::fast] stands for count_.fast. &App::count_ names the member and not one app's
    // copy of it, which is why the rows with their own reader take the app as a parameter instead
    // of capturing this. The type RegTypeUINT is given once for the whole array. A field added to
    // Counts does not show up by itself: it needs a row here, with a number not yet used. The
    // numbers need not run on, as the step from 23 to 99 shows.
    const auto count = place(&App::count_);
    // clang-format off
    return SettingsArray(2, "Counts and sizes", RegTypeUINT, {
        reg(0, "Plunger Log Size", count[&Counts::cycleLogSize]).described()
            .thenBeforeLog(&App::AllocCycleLog),
        reg(1, "Plunger Valve Time Limit", count[&Counts::pulseSeconds]).unit("s").described(),
        reg(2, "Plunger VC Open Valve Method", count[&Counts::openMethod]).described(),
        reg(3, "Feature word of the valve control app", count[&Counts::valveFeatures]),
        reg(4, "Mode word of the valve control app", count[&Counts::valveMode]),
        reg(5, "Plunger First Run Limit", count[&Counts::firstRunLimit]).described(),
        reg(6, "Plunger First Run Count", count[&Counts::firstRuns]).described(),
        reg(7, "Plunger Arrivals Max Limit", count[&Counts::missedLimit]).described(),
        reg(8, "Plunger Arrivals Fast Count", count[&Counts::fast]).described(),
        reg(9, "Plunger Arrivals Slow Count", count[&Counts::slow]).described(),
        reg(10, "Plunger Arrivals Normal Count", count[&Counts::normal]).described(),
        reg(11, "Plunger Arrivals Late Count", count[&Counts::late]).described()
            .readsBytes([](App& app, Bytes to) { return store(to, app.count_.missed); }),
        reg(12, "Plunger Arrivals Max Count", count[&Counts::missed]).described(),
        reg(13, "Plunger Arrivals Con Normal", count[&Counts::normalInARow]).described(),
        reg(14, "Plunger Swab Runs Count", count[&Counts::swabCount]).described(),
        reg(15, "Plunger Swab Runs Setpoint", count[&Counts::swabsWanted]).described(),
        reg(16, "Plunger Swab Runs Completed", count[&Counts::swabsDone]).described(),
        reg(17, "Plunger Maint Cycles", count[&Counts::maintenanceCycles]).described(),
        reg(18, "Blow count (not used)", count[&Counts::blows]),
        reg(19, "Event log size", count[&Counts::eventLogSize]).thenBeforeLog(&App::AllocEventLog),
        reg(20, "Too fast arrivals in a row that fail the well (0: never)", count[&Counts::tooFastLimit]),
        reg(21, "Consecutive too-fast arrivals", count[&Counts::tooFastInARow]),
        reg(22, "Consecutive missed arrivals", count[&Counts::missedInARow]),
        reg(23, "Too-fast arrivals", count[&Counts::tooFast]),
        reg(99, "Cycle log size less one").reads([](App& app) { return app.count_.cycleLogSize - 1; }),
    });
    // clang-format on
}

// NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
RegisterArray CplungerApp::TimeArray()
{
    // Selectors chain down the record: time[&Times::closeInput][1][elapsed] is
    // time_.closeInput[1].elapsed, register 50, and register 88 is the start of holdWindow[3].
    // Where two rows share one Timer, the limit comes first and the timer next, but odd or even
    // tells nothing: 3 is a limit and 9 a timer. Other limits and timers are separate fields, such
    // as 7 and 0 for hold-once, or 43 and 44. The units differ as well: 70, 71, 73 and 74 count
    // from 1970, and 82 to 89 from midnight, so 06:00 is 21600 there.
    const auto time = place(&CplungerApp::time_);
    constexpr auto limit = &Timer::limit, elapsed = &Timer::elapsed;
    // clang-format off
    return SettingsArray(4, "Timers and time limits", RegTypeULONG, {
        reg(0, "Hold-once timer", time[&Times::holdOnceElapsed]).unit("s"),
        reg(PlungerRegister::runningLimit.index, "Limit of the running timer", time[&Times::shown][limit]).unit("s"),
        reg(PlungerRegister::runningTimer.index, "Running timer", time[&Times::shown][elapsed]).unit("s"),
        reg(3, "Plunger Fall Time Limit", time[&Times::fall][limit]).unit("s").described(),
        reg(4, "Plunger Fall Timer", time[&Times::fall][elapsed]).unit("s").described(),
        reg(5, "Plunger Verify Valve Closed Time Limit", time[&Times::verify][limit]).unit("s").described(),
        reg(6, "Plunger Verify Valve Closed Timer", time[&Times::verify][elapsed]).unit("s").described(),
        reg(7, "Plunger Hold Once Time Limit", time[&Times::holdOnceLimit]).unit("s").described(),
        reg(8, "Plunger Close Time Limit", time[&Times::closed][limit]).unit("s").described(),
        reg(9, "Plunger Close Timer", time[&Times::closed][elapsed]).unit("s").described(),
        reg(10, "Plunger Open SP Time Limit", time[&Times::openStatic][limit]).unit("s").described(),
        reg(11, "Plunger Open SP Timer", time[&Times::openStatic][elapsed]).unit("s").described(),
        reg(12, "Plunger Close Recovery Time Limit", time[&Times::recoveryLimit]).unit("s").described(),
        reg(13, "Spare", time[&Times::spare13]).unit("s"),
        reg(14, "Plunger Open LR Time Limit", time[&Times::openLoadRatio][limit]).unit("s").described(),
        reg(15, "Plunger Open LR Timer", time[&Times::openLoadRatio][elapsed]).unit("s").described(),
        reg(16, "Plunger Open Tube Time Limit", time[&Times::openTubing][limit]).unit("s").described(),
        reg(17, "Plunger Open Tube Timer", time[&Times::openTubing][elapsed]).unit("s").described(),
        reg(18, "Plunger Open Open1 Time Limit", time[&Times::openInput1][limit]).unit("s").described(),
        reg(19, "Plunger Open Open1 Timer", time[&Times::openInput1][elapsed]).unit("s").described(),
        reg(20, "Plunger Open Open2 Time Limit", time[&Times::openInput2][limit]).unit("s").described(),
        reg(21, "Plunger Open Open2 Timer", time[&Times::openInput2][elapsed]).unit("s").described(),
        reg(22, "Plunger Total Cycle Time Limit", time[&Times::totalCycle][limit]).unit("s").described(),
        reg(23, "Plunger Total Timer", time[&Times::totalCycle][elapsed]).unit("s").described(),
        reg(PlungerRegister::arrivalTimer.index, "Plunger Arrival Timer", time[&Times::arrival]).unit("s").described(),
        reg(25, "Plunger Arrival Time Max", time[&Times::arrivalMax]).unit("s").described(),
        reg(PlungerRegister::arrivalSlow.index, "Plunger Arrival Time Slow", time[&Times::arrivalSlow]).unit("s").described(),
        reg(27, "Plunger Arrival Time Fast", time[&Times::arrivalFast]).unit("s").described(),
        reg(28, "Plunger Arrival Time Min", time[&Times::arrivalMin]).unit("s").described(),
        reg(29, "Plunger Flow Cycle Time Limit", time[&Times::flow][limit]).unit("s").described(),
        reg(30, "Plunger Flow Cycle Timer", time[&Times::flow][elapsed]).unit("s").described(),
        reg(31, "Plunger After Flow Time Limit", time[&Times::afterFlow][limit]).unit("s").described(),
        reg(32, "Plunger After Flow Timer", time[&Times::afterFlow][elapsed]).unit("s").described(),
        reg(33, "Plunger Close LR Time Limit", time[&Times::closeLoadRatio][limit]).unit("s").described(),
        reg(34, "Plunger Close LR Timer", time[&Times::closeLoadRatio][elapsed]).unit("s").described(),
        reg(35, "Plunger Close SP Time Limit", time[&Times::closeStatic][limit]).unit("s").described(),
        reg(36, "Plunger Close SP Timer", time[&Times::closeStatic][elapsed]).unit("s").described(),
        reg(37, "Plunger Close DP Time Limit", time[&Times::closeDp][limit]).unit("s").described(),
        reg(38, "Plunger Close DP Timer", time[&Times::closeDp][elapsed]).unit("s").described(),
        reg(39, "Plunger Close Tube Time Limit", time[&Times::closeTubing][limit]).unit("s").described(),
        reg(40, "Plunger Close Tube Timer", time[&Times::closeTubing][elapsed]).unit("s").described(),
        reg(41, "Plunger Close FR Time Limit", time[&Times::closeFlowRate][limit]).unit("s").described(),
        reg(42, "Plunger Close FR Timer", time[&Times::closeFlowRate][elapsed]).unit("s").described(),
        reg(43, "Plunger Close Line Time Limit", time[&Times::highLineCheckAt]).unit("s").described(),
        reg(44, "Plunger Close Line Timer", time[&Times::highLineHold]).unit("s").described(),
        reg(45, "Plunger Open Case Time Limit", time[&Times::openCasing][limit]).unit("s").described(),
        reg(46, "Plunger Open Case Timer", time[&Times::openCasing][elapsed]).unit("s").described(),
        reg(47, "Plunger Close Close1 Time Limit", time[&Times::closeInput][0][limit]).unit("s").described(),
        reg(48, "Plunger Close Close1 Timer", time[&Times::closeInput][0][elapsed]).unit("s").described(),
        reg(49, "Plunger Close Close2 Time Limit", time[&Times::closeInput][1][limit]).unit("s").described(),
        reg(50, "Plunger Close Close2 Timer", time[&Times::closeInput][1][elapsed]).unit("s").described(),
        reg(51, "Plunger Close Turner Eval Time Limit", time[&Times::turnerDelay][limit]).unit("s").described(),
        reg(52, "Plunger Close Turner Eval Timer", time[&Times::turnerDelay][elapsed]).unit("s").described(),
        reg(53, "Plunger Close Turner Time Limit", time[&Times::turnerLow][limit]).unit("s").described(),
        reg(54, "Plunger Close Turner Timer", time[&Times::turnerLow][elapsed]).unit("s").described(),
        reg(55, "Plunger BV Cushion Time Limit", time[&Times::cushion][limit]).unit("s").described(),
        reg(56, "Plunger BV Cushion Timer", time[&Times::cushion][elapsed]).unit("s").described(),
        reg(57, "Plunger BV FR Low Time Limit", time[&Times::blowLowFlow][limit]).unit("s").described(),
        reg(58, "Plunger BV FR Low Timer", time[&Times::blowLowFlow][elapsed]).unit("s").described(),
        reg(59, "Plunger BV Max Time Limit", time[&Times::blow][limit]).unit("s").described(),
        reg(60, "Plunger BV Timer", time[&Times::blow][elapsed]).unit("s").described(),
        reg(61, "Plunger BV Arrival Time Limit", time[&Times::blowAfter]).unit("s").described(),
        reg(62, "Plunger Timer Max OC", time[&Times::shownCopy][limit]).unit("s").described(),
        reg(63, "Plunger Timer OC", time[&Times::shownCopy][elapsed]).unit("s").described(),
        reg(64, "Casing evaluation delay", time[&Times::casingDelay]).unit("s"),
        reg(65, "Casing slope time limit", time[&Times::casingSlope][limit]).unit("s"),
        reg(66, "Casing slope timer", time[&Times::casingSlope][elapsed]).unit("s"),
        reg(67, "Plunger Hold Drop Time Limit", time[&Times::dropHold]).unit("s").described(),
        reg(68, "Plunger Hold Close1 Time Limit", time[&Times::closeInputHold][0]).unit("s").described(),
        reg(69, "Plunger Hold Close2 Time Limit", time[&Times::closeInputHold][1]).unit("s").described(),
        reg(70, "Plunger Date Time Fail", time[&Times::failedAt]).unit("s since 1970").described(),
        reg(71, "Plunger Last Contract Hour Update", time[&Times::contractHourSeen]).unit("s since 1970").described(),
        reg(72, "Plunger In Plunger Arrival", time[&Times::arrivalInput]).described(),
        reg(73, "Plunger TOD", time[&Times::now]).unit("s since 1970").described(),
        reg(74, "Plunger Tube Last Log", time[&Times::contractHour]).unit("s since 1970").described(),
        reg(75, "Plunger Hold Log Time", time[&Times::secondsToday]).unit("s").described(),
        reg(76, "Plunger Loop Top", time[&Times::loopTop]).unit("s").described(),
        reg(77, "Plunger Missed Tics", time[&Times::missedTicks]).unit("s").described(),
        reg(78, "Plunger Loop Prev", time[&Times::loopPrevious]).unit("s").described(),
        reg(79, "Spare", time[&Times::spare79]).unit("s"),
        reg(80, "Plunger Loop Min", time[&Times::loopMin]).unit("s").described(),
        reg(81, "Plunger Loop Max", time[&Times::loopMax]).unit("s").described(),
        reg(82, "Plunger Hold TOD Start1", time[&Times::holdWindow][0][&Window::start]).unit("s after midnight").described(),
        reg(83, "Plunger Hold TOD End1", time[&Times::holdWindow][0][&Window::end]).unit("s after midnight").described(),
        reg(84, "Plunger Hold TOD Start2", time[&Times::holdWindow][1][&Window::start]).unit("s after midnight").described(),
        reg(85, "Plunger Hold TOD End2", time[&Times::holdWindow][1][&Window::end]).unit("s after midnight").described(),
        reg(86, "Plunger Hold TOD Start3", time[&Times::holdWindow][2][&Window::start]).unit("s after midnight").described(),
        reg(87, "Plunger Hold TOD End3", time[&Times::holdWindow][2][&Window::end]).unit("s after midnight").described(),
        reg(88, "Plunger Hold TOD Start", time[&Times::holdWindow][3][&Window::start]).unit("s after midnight").described(),
        reg(89, "Plunger Hold TOD End4", time[&Times::holdWindow][3][&Window::end]).unit("s after midnight").described(),
        reg(90, "Plunger Foss Gaul Time Limit", time[&Times::fossGaul][limit]).unit("s").described(),
        reg(91, "Foss and Gaul timer", time[&Times::fossGaul][elapsed]).unit("s"),
        reg(92, "Plunger Casing Rise Time Limit", time[&Times::casingRise][limit]).unit("s").described(),
        reg(93, "Casing rise timer", time[&Times::casingRise][elapsed]).unit("s"),
    });
    // clang-format on
}

} // namespace qd
