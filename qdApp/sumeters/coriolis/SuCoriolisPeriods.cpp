/*
 * Carries the uncorrected mass and the latched words of the interface app through the ends of log
 * periods and days. Most steps let SuMeterRun do its part and then add this run's. AccumulateDaily
 * moves a closed log period into its record and the day, FillDailyAverages shows the day, and
 * RollCounters starts it anew.
 */
#include "sumeters/coriolis/SuCoriolisApp.h"

namespace qd {
namespace {

/// What the records hold in place of the uncorrected volume of a linear meter.
constexpr float noUncorrectedVolume = -1;

} // namespace

// The day is still running when its record is filled, so it uses the current sums; a log period is
// already closed and uses the previous ones.
float CsuCoriolisApp::RecordMeterValue(TotalsGroup group) const
{
    return static_cast<float>(group == TotalsGroup::Day
                                  ? perSecond(data_.day.current.meterRootSum, data_.daySeconds.current)
                                  : perSecond(data_.logPeriod.previous.meterRootSum, data_.logSeconds.previous));
}

void CsuCoriolisApp::FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily)
{
    Caga7App::FillPeriodRecords(log, daily);
    // A log period without flow records 0, one with flow records -1.
    log.meterValue = data_.logPeriod.current.flowSeconds ? noUncorrectedVolume : 0;
    daily.meterValue = noUncorrectedVolume;
}

/// The words of the interface app reach the first record with flow, and the day's with them.
void CsuCoriolisApp::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily)
{
    SuMeterRun::AccumulateDaily(log, daily);
    // The base's values move into this run's longer tail, whose other fields start at zero.
    // Without flow they stay zero and the latches are kept: bits 1 and 4 from two such periods
    // show as 5 in the next record with flow.
    SuCoriolisLogTail tail{.values = log.tailAs<SuLogTail>().values};
    if (data_.logPeriod.previous.flowSeconds) {
        const double uncorrected = coriolis_.logUncorrectedMass.previous;
        coriolis_.dayUncorrectedMass += uncorrected;
        tail.uncorrectedMass = static_cast<float>(uncorrected);
        const auto take = [](auto& latched) {
            latched.day |= latched.logPeriod;
            return std::exchange(latched.logPeriod, 0);
        };
        tail.interfaceStatus = take(coriolis_.interfaceStatus);
        tail.deviceAlarms = take(coriolis_.deviceAlarms);
        tail.diagnostics = take(coriolis_.diagnostics);
    }
    log.setTail(tail);
}

void CsuCoriolisApp::FillDailyAverages(float percentFactor, DailyRecordBuffer& daily)
{
    SuMeterRun::FillDailyAverages(percentFactor, daily);
    SuCoriolisDailyTail tail{.values = daily.tailAs<SuDailyTail>().values};
    if (data_.day.current.flowSeconds) {
        tail.interfaceStatus = coriolis_.interfaceStatus.day;
        tail.deviceAlarms = coriolis_.deviceAlarms.day;
        tail.diagnostics = coriolis_.diagnostics.day;
        tail.uncorrectedMass = static_cast<float>(coriolis_.dayUncorrectedMass);
        // Keeps the mass as shown; a day without flow leaves the former value.
        coriolis_.recordDayUncorrectedMass = coriolis_.dayUncorrectedMass;
    }
    daily.setTail(tail);
}

bool CsuCoriolisApp::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    if (!noAccumulate)
        coriolis_.closedUncorrectedMass += coriolis_.logUncorrectedMass.previous * factors_.logToTotal.mass;
    return SuMeterRun::CheckContractDay(daily, percentFactor, noAccumulate);
}

void CsuCoriolisApp::ClearAccumulatedTotals()
{
    SuMeterRun::ClearAccumulatedTotals();
    // Both go together; today's and yesterday's masses stay.
    coriolis_.accumulatedUncorrectedMass = coriolis_.closedUncorrectedMass = 0;
}

/// The day's words start again once its record has taken them.
void CsuCoriolisApp::RollCounters()
{
    SuMeterRun::RollCounters();
    coriolis_.yesterdayUncorrectedMass = std::exchange(coriolis_.todayUncorrectedMass, 0);
    coriolis_.dayUncorrectedMass = 0;
    coriolis_.interfaceStatus.day = 0;
    coriolis_.deviceAlarms.day = coriolis_.diagnostics.day = 0;
}

void CsuCoriolisApp::RollTotals(TotalsGroup group)
{
    SuMeterRun::RollTotals(group);
    if (group == TotalsGroup::LogPeriod)
        coriolis_.logUncorrectedMass.restart();
}

void CsuCoriolisApp::ResetTotals(TotalsGroup group)
{
    SuMeterRun::ResetTotals(group);
    // Clears only the running period, as AccumulateDaily and CheckContractDay still read the
    // previous one.
    if (group == TotalsGroup::LogPeriod)
        coriolis_.logUncorrectedMass.current = 0;
}

} // namespace qd
