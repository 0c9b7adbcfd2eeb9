/*
 * Carries the uncorrected volume and pulses of a linear meter from the log period into the day,
 * and fills the meter fields of the log and daily records. The overrides call CtubeApp first where
 * they need the totals it has closed, which they then read from previous. The uncorrected total
 * has its own rollover, apart from what the base does.
 */
#include "measurement/linear/Aga7App.h"

namespace qd {
namespace {

template <class Record>
void setPulseRate(RecordBuffer<Record>& record, double pulses, u32 seconds)
{
    auto extension = record.template tailAs<RecordExtension>();
    // Whether there was flow decides between a rate and 0, but the rate is over all seconds: 1200
    // pulses in an hour with 600 s of flow give 1200 / 3600 = 0.33, not 2.
    extension.pulseRate = record.base.flowSeconds ? static_cast<float>(perSecond(pulses, seconds)) : 0;
    record.setTail(extension);
}

} // namespace

void Caga7App::FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily)
{
    const LongPeriodTotals& period = data_.logPeriod.current;
    LongPeriodTotals& day = data_.day.current;
    // Stands outside the test for flow below, so the limit times of a period without flow reach
    // the day as well.
    day.addMeterLimits(period);
    const u32 daySeconds = data_.daySeconds.current += data_.logSeconds.current;

    Rolling<float>& minutes = data_.flowTimes.logPeriodMinutes;
    minutes.restart();
    // The whole minutes go to the record and the fraction opens the next period, so none is lost:
    // 12.75 leaves 12 in previous and 0.75 in current.
    if (config_.wholeVolumes)
        minutes.current = std::modf(std::max(minutes.previous, 0.0f), &minutes.previous);

    if (period.flowSeconds) {
        day.flowSeconds += period.flowSeconds;
        day.meterSum += period.meterSum;
        day.meterRootSum += period.meterRootSum;
        data_.flowTimes.dayMinutes.current += minutes.previous;
        log.meterAverage = static_cast<float>(period.meterRootSum);
        log.meterValue = static_cast<float>(period.meterSum) * GetRecordVolumeScale();
    }
    daily.meterValue = static_cast<float>(day.meterSum) * GetRecordVolumeScale();
    daily.meter = meterStatistics(static_cast<float>(day.meterRootSum), day, daySeconds);
}

void Caga7App::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily)
{
    // Has to come first: the pulse rate below is taken from the log period once it has moved to
    // previous.
    CtubeApp::AccumulateDaily(log, daily);
    if (config_.extendedRecords)
        setPulseRate(log, data_.logPeriod.previous.meterRootSum, data_.logSeconds.previous);
}

void Caga7App::FillDailyAverages(float percentFactor, DailyRecordBuffer& daily)
{
    CtubeApp::FillDailyAverages(percentFactor, daily);
    if (config_.extendedRecords)
        setPulseRate(daily, data_.day.previous.meterRootSum, data_.daySeconds.previous);
}

bool Caga7App::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    TubeCalcState& totals = data_.calc;
    double& closed = totals.closedVolume.uncorrected;
    if (!noAccumulate)
        closed += data_.logPeriod.previous.meterSum;
    // Both totals restart from 0, and what exceeds the limit is not carried over. The events are
    // logged before the reset because they report the old value.
    if (closed >= config_.uncorrectedRolloverLimit) {
        LogRegisterChange(TubeEvent::AccumulatedUncorrectedVolume, static_cast<float>(closed), 0.0f);
        LogRegisterChange(TubeEvent::UncorrectedVolumeRollover, static_cast<float>(closed), 0.0f);
        closed = totals.accumulatedVolume.uncorrected = 0;
    }
    // Everything below belongs to a contract day that has closed; on false the day is still open
    // and its previous totals are those of an earlier day.
    if (!CtubeApp::CheckContractDay(daily, percentFactor, noAccumulate))
        return false;

    const LongPeriodTotals& day = data_.day.previous;
    totals.lastRecordUncorrectedVolume = day.meterSum;
    data_.flowTimes.dayMinutes.restart();
    meter_.percentLow = static_cast<float>(day.meterLowSeconds) * percentFactor;
    meter_.percentHigh = static_cast<float>(day.meterHighSeconds) * percentFactor;
    if (dayEnd_.dayRolled)
        totals.yesterdayVolume.uncorrected = std::exchange(totals.todayVolume.uncorrected, 0);
    return true;
}

void Caga7App::ClearAccumulatedTotals()
{
    CtubeApp::ClearAccumulatedTotals();
    data_.calc.closedVolume.uncorrected = data_.calc.accumulatedVolume.uncorrected = 0;
}

} // namespace qd
