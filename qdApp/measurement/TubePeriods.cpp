/*
 * Turns the log period that has just ended into a finished log record, and brings the running
 * day's record up to date. `CompletePeriodRecords` is the path: it rolls the running totals into
 * `previous`, adds them to the day, fills and queues both records, then checks the contract day.
 * The log record is filled from `previous` and the daily record from `current`, since the day is
 * still open. The steps share state in `data_` and `sums_`, so their order matters. After a sleep
 * the gathered totals are dropped instead.
 */
#include "measurement/TubeApp.h"

#include <algorithm>

/// \file
/// The end of a log period: its record, and the running day's.

namespace qd {
namespace {

void clearAtPeriodEnd(PeriodRequests& requests)
{
    // Both ways out of `CompletePeriodRecords` come here; a `forceClose` left set would make
    // `TestPeriods` close a period each second.
    requests.resetLog = requests.resetVolume = requests.forceClose = requests.contractHourChanged = 0;
    requests.request19 = requests.request24 = requests.request29 = 0;
}

DailyStatistics dailyStatistics(float average, Extremes range, u32 lowSeconds, u32 highSeconds, float percentFactor)
{
    // With a factor of 100 / 7200, for a day of 7200 seconds, 360 seconds below the low limit give
    // 5 percent.
    return {average, range.lowest(), range.highest(), static_cast<float>(lowSeconds) * percentFactor,
            static_cast<float>(highSeconds) * percentFactor};
}

/// Fills the extension of a record. Returns what to take from its average pressure to make that a gauge pressure.
template <class Record>
float extendRecord(RecordBuffer<Record>& record, const TubeConfig& config, const LongPeriodTotals& totals,
                   const LongPeriodExtra& extra, u32 seconds)
{
    if (!config.extendedRecords)
        return 0;
    // Loaded first and stored back whole, so that a `pulseRate` already in the tail survives.
    auto extension = record.template tailAs<RecordExtension>();
    extension.volume = totals.flowSeconds ? static_cast<float>(totals.volume) : 0;
    extension.barometricPressure = static_cast<float>(perSecond(extra.barometricPressure, seconds));
    extension.baseDensity = static_cast<float>(perSecond(extra.baseDensity, totals.flowSeconds));
    extension.flowingDensity = static_cast<float>(perSecond(extra.flowingDensity, totals.flowSeconds));
    record.setTail(extension);

    const bool logGauge = config.calc.logGaugePressure && config.options.has(TubeOption::GaugePressure);
    return logGauge ? extension.barometricPressure : 0;
}

} // namespace

bool CtubeApp::CompletePeriodRecords(LogRecordBuffer& log, DailyRecordBuffer& daily)
{
    if (data_.holdEnded) {
        DiscardSleep(daily);
        return false;
    }

    data_.logSeconds.restart();
    RollTotals(TotalsGroup::LogPeriod);
    ResetTotals(TotalsGroup::LogPeriod);
    // After the reset, which would clear the remainder put into `current`, and before the day is
    // added to, or the remainder would count in both periods.
    if (config_.wholeVolumes)
        CarryVolumeRemainder();
    AddLogPeriodToDay();

    FillLogRecord(log.base);
    AccumulateDaily(log, daily);
    seal(log.base);
    QueueLogRecord(log);
    if (testLog_.on)
        ++testLog_.periods;
    // Kept before `BuildLogRecord` empties the buffer; the daily record takes its last log number
    // from here.
    data_.lastLogRecord = log.base;
    OnLogRecord(log);

    data_.logSequence = Ring(TubeFile::LogRecords).numbers().next(data_.logSequence);
    data_.logStart = data_.lastCalcEnd;
    BuildLogRecord(log);

    const float percentFactor = perSecond(100.0f, data_.daySeconds.current);
    FillDailyRecord(daily.base, percentFactor);
    FillDailyAverages(percentFactor, daily);
    seal(daily.base);
    QueueDailyRecord(daily);

    if (data_.sleepHold == SleepHold::Measuring)
        CheckContractDay(daily, percentFactor, false);
    else {
        // The last period before a sleep is now closed. `Held` stops further period tests in
        // `OnSecond`, and the contract day is checked on waking.
        LogRegisterChange(TubeEvent::Sleep);
        data_.sleepHold = SleepHold::Held;
    }
    clearAtPeriodEnd(data_.requests);
    return true;
}

/// The time asleep is neither measured nor logged. The period that closed before it joins the totals only now.
void CtubeApp::DiscardSleep(DailyRecordBuffer& daily)
{
    // What the period closed at the start of the hold carried over, it carries on.
    const LongPeriodTotals carried = data_.logPeriod.current;
    // The reset clears `current`, where `CarryVolumeRemainder` left its remainder, so volume and
    // energy are put back after it.
    for (const TotalsGroup group : {TotalsGroup::CalcPeriod, TotalsGroup::Minute, TotalsGroup::LogPeriod})
        ResetTotals(group);
    data_.logPeriod.current.volume = carried.volume;
    data_.logPeriod.current.energy = carried.energy;
    LogRegisterChange(TubeEvent::WakeUp);
    daily.base = {};
    CheckContractDay(daily, 0, false);
    // While this is set, `TestPeriods` forces a close each second and the log period is discarded
    // again.
    data_.holdEnded = 0;
    clearAtPeriodEnd(data_.requests);
}

void CtubeApp::CarryVolumeRemainder()
{
    constexpr double thousand = 1000;

    auto& [next, closed] = data_.logPeriod;
    next.volume = static_cast<float>(std::fmod(closed.volume, thousand));
    next.energy = std::min(config_.analysis[AnalysisItem::HeatingValue] * next.volume / thousand, closed.energy);
    // The remainder was rounded to a float and can be a little more than the volume itself, hence
    // the floor at 0.
    closed.volume = std::max(closed.volume - next.volume, 0.0);
    closed.energy -= next.energy;
}

void CtubeApp::AddLogPeriodToDay()
{
    const LongPeriodTotals& period = data_.logPeriod.previous;
    LongPeriodTotals& day = data_.day.current;
    const PeriodSums& periodSums = sums_.logPeriod.previous;
    PeriodSums& daySums = sums_.day.current;
    day.addAllSeconds(period);
    daySums.addAllSeconds(periodSums);
    day.alarms.set(period.alarms);

    const LongPeriodExtra& periodExtra = data_.logPeriodExtra.previous;
    LongPeriodExtra& dayExtra = data_.dayExtra.current;
    dayExtra.barometricPressure += periodExtra.barometricPressure;
    // A period without flow adds its seconds, alarms and barometric pressure, but no amounts or
    // flowing conditions.
    if (period.flowSeconds == 0)
        return;

    daySums.addFlowingConditions(periodSums);
    day.volume += period.volume;
    day.energy += period.energy;
    dayExtra.mass += periodExtra.mass;
    dayExtra.baseDensity += periodExtra.baseDensity;
    dayExtra.flowingDensity += periodExtra.flowingDensity;
}

void CtubeApp::FillLogRecord(TubeLogRecord& record) const
{
    const LongPeriodTotals& period = data_.logPeriod.previous;
    const PeriodSums& sums = sums_.logPeriod.previous;
    const u32 seconds = data_.logSeconds.previous;
    const bool roots = config_.options.has(TubeOption::SquareRootAverages);

    record.time = data_.logStart;
    record.sequence = data_.logSequence;
    record.pressure = sums.pressure.average(period.flowSeconds, seconds, roots);
    record.temperature = sums.temperature.average(period.flowSeconds, seconds, roots);
    record.volume = static_cast<float>(period.volume * GetRecordVolumeScale());
    record.energy = static_cast<float>(period.energy * GetRecordVolumeScale());
    record.flowSeconds = logRecordSeconds(period.flowSeconds);
    record.periodSeconds = logRecordSeconds(seconds);
    record.alarms = AlarmBytes::of(period.alarms);
}

float CtubeApp::GetRecordVolumeScale() const
{
    // A volume of 12000 is recorded as 12; the one in the extension does not pass through here.
    return 0.001f;
}

void CtubeApp::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer&)
{
    // Only the log record is touched here. Its pressure must be filled before this and sealed
    // after it, as gauge logging takes the barometric average off.
    log.base.pressure -=
        extendRecord(log, config_, data_.logPeriod.previous, data_.logPeriodExtra.previous, data_.logSeconds.previous);
}

/// The running period's record: its time and number, and zeros in every field, the meter class's too.
void CtubeApp::BuildLogRecord(LogRecordBuffer& log)
{
    // The zero seconds mark the period as open: `RecoverLogPeriods` stops at such a record. The
    // finished record has the same number and so takes the same slot.
    log = {};
    log.base.time = data_.logStart;
    log.base.sequence = data_.logSequence;
    seal(log.base);
    QueueLogRecord(log);
}

void CtubeApp::FillDailyHeader(TubeDailyRecord& record, u16 lastLog) const
{
    record.time = data_.dayStart;
    record.sequence = data_.dailySequence;
    record.newestEvent = data_.eventSequence;
    record.firstLog = data_.firstLogOfDay;
    record.lastLog = lastLog;
    record.contractHour = data_.dayContractHour;
}

void CtubeApp::FillDailyRecord(TubeDailyRecord& record, float percentFactor) const
{
    const LongPeriodTotals& day = data_.day.current;
    const PeriodSums& sums = sums_.day.current;
    const u32 seconds = data_.daySeconds.current;
    const bool roots = config_.options.has(TubeOption::SquareRootAverages);

    // By now `logSequence` is that of the new period: if record 41 has just closed, it is 42, and
    // the day's last log is 41.
    FillDailyHeader(record, data_.lastLogRecord.sequence);
    if (day.flowSeconds) {
        record.volume = static_cast<float>(day.volume * GetRecordVolumeScale());
        record.energy = static_cast<float>(day.energy * GetRecordVolumeScale());
    }
    record.flowSeconds = day.flowSeconds;
    record.backFlowSeconds = day.backFlowSeconds;
    record.periodSeconds = seconds;
    record.alarms = AlarmBytes::of(day.alarms);
    record.pressure = dailyStatistics(sums.pressure.average(day.flowSeconds, seconds, roots), day.pressureRange,
                                      day.pressureLowSeconds, day.pressureHighSeconds, percentFactor);
    record.temperature =
        dailyStatistics(sums.temperature.average(day.flowSeconds, seconds, roots), day.temperatureRange,
                        day.temperatureLowSeconds, day.temperatureHighSeconds, percentFactor);
}

void CtubeApp::FillDailyAverages(float, DailyRecordBuffer& daily)
{
    daily.base.pressure.average -=
        extendRecord(daily, config_, data_.day.current, data_.dayExtra.current, data_.daySeconds.current);
}

bool CtubeApp::QueueLogRecord(const LogRecordBuffer& log)
{
    return QueueRecord(logQueue_, TubeFile::LogRecords, bytesOf(log).first(logFormat_.size));
}

bool CtubeApp::QueueDailyRecord(const DailyRecordBuffer& daily)
{
    return QueueRecord(dailyQueue_, TubeFile::DailyRecords, bytesOf(daily).first(dailyFormat_.size));
}

/// The battery store keeps the record too, until it is on the flash.
bool CtubeApp::QueueRecord(CFileQue& queue, TubeFile log, ConstBytes record)
{
    // A record that the queue refuses is not given to the battery store either.
    if (!queue.Add(record))
        return false;
    const RecordRing ring = Ring(log);
    battery_.addRecord({log, ring.offsetOf(ring.sequenceOf(record)), {record.begin(), record.end()}});
    return true;
}

} // namespace qd
