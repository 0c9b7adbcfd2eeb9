/*
 * Closes the contract day of a run. CheckContractDay adds the log period just closed to the
 * running totals, resets them or rolls them over, decides whether the day has ended, and starts a
 * new daily record if it has or if a close is forced. The steps share data_, dayEnd_ and testLog_,
 * and their order matters, because each works on the totals and flags that the one before has
 * left.
 */
#include "measurement/TubeApp.h"

#include "qdCommon/Time.h"

namespace qd {
namespace {

constexpr u32 periodsOfTestDay = 24;

/// True when the clock went back, or the contract hour of any date lies after `last` and not after `now`.
bool crossedContractHour(LocalSeconds now, LocalSeconds last, u8 contractHour)
{
    const auto contractDayOf = [&](u64 time) {
        // Shifts the clock so that the day number changes at the contract hour. Adding a day first
        // keeps the difference from going below zero, and the remainder makes hour 24 equal to
        // hour 0. With hour 9, 08:59:59 still has the number of the day before and 09:00:00 the
        // next.
        return (time + secondsPerDay - contractHour * secondsPerHour % secondsPerDay) / secondsPerDay;
    };
    return now < last || contractDayOf(now) > contractDayOf(last);
}

/// The month, counted from the year 0, of the contract day in which `time` lies.
u32 contractMonthOf(LocalSeconds time, u8 contractHour)
{
    const u32 dayBegins = contractHour * secondsPerHour;
    // With contract hour 9, 08:00 on the first of a month still belongs to the month before. Times
    // smaller than the shift are held at 0 instead of wrapping around.
    const DateRecord date = secondsToDate(time > dayBegins ? time - dayBegins : 0);
    // Rises by one over the turn of the year too: month 12 of year 5 gives 72, month 1 of year 6
    // gives 73.
    return date.fullYear() * 12 + date.month;
}

} // namespace

// Returns true when a new daily record was started in `daily`. A forced close does this without
// rolling the day, so today's totals run on.
bool CtubeApp::CheckContractDay(DailyRecordBuffer& daily, float, bool noAccumulate)
{
    if (!noAccumulate)
        AccumulateClosedPeriod();
    if (const u8 request = data_.requests.resetLog)
        LogRegisterChange(TubeEvent::LogReset, request, request);
    // Comes after the closed period was added, so that its volume counts towards the rollover
    // limit.
    ResetOrRollOverTotals();

    testLog_.dayDue = testLog_.on && testLog_.periods >= periodsOfTestDay;
    dayEnd_.dayRolled =
        testLog_.dayDue || crossedContractHour(data_.lastCalcEnd, data_.lastDayRoll, config_.contractHour);
    // May switch the test log off; `dayDue` and `dayRolled` are already fixed, so the day still
    // rolls.
    if (testLog_.dayDue)
        CountTestDay();
    if (dayEnd_.dayRolled)
        RollDay();
    if (!dayEnd_.dayRolled && !data_.requests.forceClose)
        return false;

    StartDailyRecord(daily);
    return true;
}

void CtubeApp::AccumulateClosedPeriod()
{
    // Volume and energy are brought to the scale of the records here, while mass is added as it
    // is.
    data_.calc.closedVolume.corrected += data_.logPeriod.previous.volume * GetRecordVolumeScale();
    data_.calc.closedEnergy += data_.logPeriod.previous.energy * GetRecordVolumeScale();
    data_.masses.closedMass += data_.logPeriodExtra.previous.mass;
}

void CtubeApp::ResetOrRollOverTotals()
{
    TubeCalcState& calc = data_.calc;
    const auto volume = static_cast<float>(calc.closedVolume.corrected);

    // A rollover does not carry the excess: with a limit of 1,000,000, a total of 1,000,002
    // becomes 0, and volumeBeforeReset keeps the old value.
    dayEnd_.rolledOver = calc.closedVolume.corrected >= config_.rolloverLimit;
    if (dayEnd_.rolledOver) {
        LogRegisterChange(TubeEvent::AccumulatedVolume, volume, 0.0f);
        LogRegisterChange(TubeEvent::VolumeRollover, volume, 0.0f);
    }
    dayEnd_.volumeReset = data_.requests.resetVolume;
    // Only a requested reset also clears the months' totals since the reset; a rollover leaves
    // them.
    if (dayEnd_.volumeReset) {
        LogRegisterChange(TubeEvent::VolumeReset, volume, 0.0f);
        for (auto* const month : {&data_.monthVolume, &data_.monthEnergy, &data_.monthMass})
            month->current.sinceReset = month->previous.sinceReset = 0;
    }
    if (dayEnd_.rolledOver || dayEnd_.volumeReset) {
        data_.volumeBeforeReset = calc.closedVolume.corrected;
        calc.closedVolume.corrected = calc.accumulatedVolume.corrected = 0;
        calc.closedEnergy = calc.accumulatedEnergy = 0;
        ClearAccumulatedTotals();
    }
}

void CtubeApp::ClearAccumulatedTotals()
{
    data_.masses.closedMass = data_.masses.accumulatedMass = 0;
}

void CtubeApp::CountTestDay()
{
    testLog_.periods = 0;
    // With three days to run, the first two return here and the third ends the test.
    if (++testLog_.days < testLog_.daysToRun)
        return;
    testLog_.days = 0;
    ChangeSetting(testLog_.on, u32{0}, TubeEvent::TestLog);
    // Periods under a minute are allowed only during the test, so 10 seconds becomes 60, while
    // 3600 stays.
    ChangeSetting(config_.logPeriod, std::max(config_.logPeriod, shortestLogPeriod), TubeEvent::TestLog);
}

/// A month ends with the first contract day of a later month: once, even when the clock is set back on the first, and
/// also when the device was off over the first.
void CtubeApp::RollDay()
{
    // A lastDayRoll of 0 means that no day has rolled yet, so there is no month to end.
    const bool monthEnded = data_.lastDayRoll != 0 && contractMonthOf(data_.lastCalcEnd, config_.contractHour) >
                                                          contractMonthOf(data_.lastDayRoll, config_.contractHour);
    if (monthEnded)
        for (auto* const month : {&data_.monthVolume, &data_.monthEnergy, &data_.monthMass})
            month->restart();

    TubeCalcState& calc = data_.calc;
    calc.yesterdayVolume.corrected = std::exchange(calc.todayVolume.corrected, 0);
    calc.yesterdayEnergy = std::exchange(calc.todayEnergy, 0);
    // Set only after the month test above, which needs the previous roll. After the clock went
    // back, this also keeps the next check from rolling again for the same step.
    data_.lastDayRoll = data_.lastCalcEnd;
    RollCounters();
}

void CtubeApp::RollCounters()
{
    data_.masses.yesterdayMass = std::exchange(data_.masses.todayMass, 0);
}

void CtubeApp::StartDailyRecord(DailyRecordBuffer& daily)
{
    // The finished record is set aside and handed to OnDailyRecord before the buffer is emptied
    // for the new one.
    data_.lastDailyRecord = daily.base;
    OnDailyRecord(daily);

    data_.dailySequence = Ring(TubeFile::DailyRecords).numbers().next(data_.dailySequence);
    data_.dayContractHour = config_.contractHour;
    data_.firstLogOfDay = data_.logSequence;
    data_.dayStart = data_.lastCalcEnd;
    daily = {};
    FillDailyHeader(daily.base, data_.firstLogOfDay);
    seal(daily.base);
    QueueDailyRecord(daily);

    data_.daySeconds.restart();
    // The roll must come before the reset, which would otherwise clear the day's totals before
    // they reach `previous`, from which the last record's values are taken below.
    RollTotals(TotalsGroup::Day);
    ResetTotals(TotalsGroup::Day);
    data_.calc.lastRecordVolume = data_.day.previous.volume * GetRecordVolumeScale();
    data_.masses.lastRecordEnergy = data_.day.previous.energy * GetRecordVolumeScale();
    data_.masses.lastRecordMass = data_.dayExtra.previous.mass;
    data_.dayStarted = 1;
}

} // namespace qd
