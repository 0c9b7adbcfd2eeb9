/*
 * Fills and queues the log and daily records of a liquid run and rolls its sums. When a log period
 * closes, its sums go into the day and into the record's tail, its averages are added as the
 * record is queued, and the averaging set is then merged into the day's and reset. The day follows
 * the same path with a set and a start mark of its own: marks[0] belongs to the log period,
 * marks[1] to the day. The order matters, because each roll discards what the record before it
 * still needs.
 */
#include "sumeters/liquid/SuLiquidApp.h"

namespace qd {
namespace {

// A reference into the record's own bytes, so writing to it changes the record. The assertion
// refuses a record type whose tail area is too small.
template <class Record>
LiquidRecordTail& tailOf(Record& record)
{
    static_assert(sizeof(record.tail) >= sizeof(LiquidRecordTail));
    return *reinterpret_cast<LiquidRecordTail*>(record.tail);
}

} // namespace

/// The sums of a closed log period, or of the running day, in a record's tail.
LiquidRecordTail CsuAga7LiqApp::RecordTail(const SuPeriodGroup& sums, const LiquidSecondExtension& second,
                                           bool flowed) const
{
    // Starts out as zeros. Without flow the amounts stay that way, but the time of the last
    // calculation and the ticket number are set all the same. Averages and totalizers are not set
    // here; they follow when the record is queued.
    LiquidRecordTail tail{};
    if (flowed) {
        const auto sum = [&second](size_t i) { return static_cast<float>(second.sums[i]); };
        tail.mass = static_cast<float>(sums.mass);
        tail.indicated = sum(LiquidSum::indicated);
        tail.indicatedStandard = sum(LiquidSum::indicatedStandard);
        tail.grossStandard = sum(LiquidSum::grossStandard);
        tail.netStandard = sum(LiquidSum::netStandard);
        tail.sw = sum(LiquidSum::sw);
    }
    tail.lastCalculation = data_.lastCalcEnd;
    tail.ticketNumber = Liquid().ticketNumber;
    return tail;
}

/// The averages of a set in a record's tail, in the units in which records show them.
void CsuAga7LiqApp::FillRecordAverages(LiquidRecordTail& tail, const LiquidAverageSet& set) const
{
    using enum LiquidAverageSet::Item;
    tail.barometricPressure = set.value(BarometricPressure);
    tail.baseDensity = set.value(BaseDensity);
    tail.flowingDensity = set.value(FlowingDensity);
    tail.calcPeriodAverage = set.value(CalcPeriodAverage);
    tail.swFactor = set.value(SwFactor);
    tail.ctl = set.value(Ctl);
    tail.cpl = set.value(Cpl);
    // The set holds the density used in kg/m3, the pressure in psi and the temperature in degrees
    // F, so these three are converted. The other values are copied as they are.
    tail.densityUsed = DensityInRow(set.value(DensityUsed), inputDensityRow);
    tail.pressureUsed = liquidFactors_.psiToPressure(set.value(PressureUsed));
    tail.temperatureUsed = liquidFactors_.degFToTemperature(set.value(TemperatureUsed));
    tail.meterFactor = set.value(MeterFactor);
}

void CsuAga7LiqApp::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer&)
{
    // Looks at the period just closed, hence previous and not current.
    const bool flowed = data_.logPeriod.previous.flowSeconds != 0;
    AddLogPeriodSumsToDay();
    if (flowed) {
        // The closed log period goes into the running day once. A second call for the same period
        // would count it twice in the day's amounts.
        const LiquidSecondExtension& logSums = state_.second.logPeriod.previous;
        LiquidSecondExtension& daySums = state_.second.day.current;
        for (size_t i = 0; i < std::size(daySums.sums); ++i)
            daySums.sums[i] += logSums.sums[i];
    }
    // Replaces the whole tail, so it has to come before the averages and totalizers are filled in
    // by QueueLogRecord.
    tailOf(log) = RecordTail(Sums().logPeriod.previous, state_.second.logPeriod.previous, flowed);
}

// Completes a copy of the closed record and hands it on. It has to run before BuildLogRecord,
// which empties the averaging set and moves the start mark that are read here.
bool CsuAga7LiqApp::QueueLogRecord(const LogRecordBuffer& closed)
{
    LogRecordBuffer log = closed;
    LiquidAverageSet& set = volume_.logSet;
    // Finalized in place, unlike the day's set, because this one is not continued: BuildLogRecord
    // merges it into the day and resets it.
    set.finalize();
    LiquidRecordTail& tail = tailOf(log);
    FillRecordAverages(tail, set);
    tail.totalizerStart = static_cast<float>(volume_.indicatedTotalizer.marks[0]);
    tail.totalizer = static_cast<float>(volume_.indicatedTotalizer.value);
    log.base.pressure = liquidFactors_.psiToPressure(set.value(LiquidAverageSet::Pressure));
    log.base.temperature = liquidFactors_.degFToTemperature(set.value(LiquidAverageSet::Temperature));
    // Sealed only once pressure and temperature are in place; a change to the base after this
    // would not be covered.
    seal(log.base);
    return SuMeterRun::QueueLogRecord(log);
}

/// The open period's record shows no amounts, and the index where it began.
void CsuAga7LiqApp::BuildLogRecord(LogRecordBuffer& log)
{
    // Merged before it is reset, otherwise the day's averages would lose this log period.
    volume_.daySet.merge(volume_.logSet);
    volume_.logSet.reset();
    // The end of one period is the start of the next: a period that ran from 1000 to 1250 leaves
    // the mark at 1250.
    volume_.indicatedTotalizer.marks[0] = volume_.indicatedTotalizer.value;
    massTotalizer_.marks[0] = massTotalizer_.value;
    tailOf(log) = {};
    SuMeterRun::BuildLogRecord(log);
}

// Energy and barometric pressure are averaged over all seconds of the day, the densities over
// those with flow only. With 6 hours of flow in a full day the divisors are 86400 and 21600.
void CsuAga7LiqApp::FillDailyAverages(float, DailyRecordBuffer& daily)
{
    const u32 flowSeconds = data_.day.current.flowSeconds;
    const u32 seconds = data_.daySeconds.current;
    const SuPeriodGroup& day = Sums().day.current;
    results_.dayAverages[0] = perSecond(data_.day.current.energy, seconds);
    results_.dayAverages[1] = perSecond(day.baseDensity, flowSeconds);
    results_.dayAverages[2] = perSecond(day.flowingDensity, flowSeconds);
    results_.dayAverages[3] = perSecond(day.barometricPressure, seconds);
    // Passes true whatever the flow was: a day without flow has sums of zero and shows them as
    // such.
    tailOf(daily) = RecordTail(day, state_.second.day.current, true);
}

bool CsuAga7LiqApp::QueueDailyRecord(const DailyRecordBuffer& filled)
{
    DailyRecordBuffer daily = filled;
    // A copy: the day goes on from the sums, not from the averages of its record.
    LiquidAverageSet set = volume_.daySet;
    set.finalize();
    LiquidRecordTail& tail = tailOf(daily);
    FillRecordAverages(tail, set);
    // The day's start mark, set by RollCounters. The record therefore has to be queued before the
    // counters roll, or start and end would be equal.
    tail.totalizerStart = static_cast<float>(volume_.indicatedTotalizer.marks[1]);
    tail.totalizer = static_cast<float>(volume_.indicatedTotalizer.value);
    daily.base.pressure.average = liquidFactors_.psiToPressure(set.value(LiquidAverageSet::Pressure));
    daily.base.temperature.average = liquidFactors_.degFToTemperature(set.value(LiquidAverageSet::Temperature));
    // The average barometric pressure comes from the tail, so this has to follow
    // FillRecordAverages. A minimum of 114.7 with 14.7 barometric is recorded as 100.
    if (config_.calc.logGaugePressure) {
        daily.base.pressure.min -= tail.barometricPressure;
        daily.base.pressure.max -= tail.barometricPressure;
    }
    seal(daily.base);
    return SuMeterRun::QueueDailyRecord(daily);
}

bool CsuAga7LiqApp::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    const LiquidUnitFactors& to = liquidFactors_;
    // The closed log period is added before the base's check, so that a day that closes in that
    // call includes it. The sums are in log units and the totals in their own, hence a factor for
    // mass, one for indicated and one for standard volumes.
    if (!noAccumulate) {
        data_.calc.closedVolume.uncorrected += data_.logPeriod.previous.meterSum * to.logToTotalIndicated;
        const LiquidSecondExtension& log = state_.second.logPeriod.previous;
        LiquidAmounts& closed = results_.sinceReset;
        closed.mass += Sums().logPeriod.previous.mass * to.logToTotalMass;
        closed.indicated += log.sums[LiquidSum::indicated] * to.logToTotalIndicated;
        closed.indicatedStandard += log.sums[LiquidSum::indicatedStandard] * to.logToTotalStandard;
        closed.grossStandard += log.sums[LiquidSum::grossStandard] * to.logToTotalStandard;
        closed.netStandard += log.sums[LiquidSum::netStandard] * to.logToTotalStandard;
        closed.sw += log.sums[LiquidSum::sw] * to.logToTotalStandard;
    }
    // The result decides what follows: only when the day has closed does the base hold new
    // last-day totals to copy.
    const bool dayClosed = SuMeterRun::CheckContractDay(daily, percentFactor, noAccumulate);
    if (dayEnd_.volumeReset)
        volume_.logSet.reset();
    if (dayClosed) {
        results_.lastDayEnergy = Totals().lastDayEnergy;
        results_.lastDayMass = Totals().lastDayMass;
    }
    return dayClosed;
}

// Clears the amounts since the reset and the accumulated ones along with the base's. Today's and
// yesterday's amounts and the totalizer with its marks are not touched here.
void CsuAga7LiqApp::ClearAccumulatedTotals()
{
    SuMeterRun::ClearAccumulatedTotals();
    data_.calc.closedVolume.uncorrected = data_.calc.accumulatedVolume.uncorrected = 0;
    results_.sinceReset = results_.accumulated = {};
    std::ranges::fill(results_.dayAverages, 0.0);
}

void CsuAga7LiqApp::RollCounters()
{
    SuMeterRun::RollCounters();
    // Moves today's amounts to yesterday and leaves today at zero in one step.
    results_.yesterday = std::exchange(results_.today, {});
    volume_.daySet.reset();
    // The new day starts at the present index, which the next daily record shows as its start.
    volume_.indicatedTotalizer.marks[1] = volume_.indicatedTotalizer.value;
    massTotalizer_.marks[1] = massTotalizer_.value;
}

/// Where the volume file was lost, the records of the running day and of the open log period give back the index
/// and the averages so far. A volume file that loaded holds them already, and newer.
void CsuAga7LiqApp::RestoreFromOpenRecords()
{
    // Does the same for both kinds of record. They differ in their size, in where the tail begins
    // behind the base record, and in the set and the mark that they restore.
    const auto restore = [this](TubeFile file, u16 sequence, size_t size, size_t tailAt, LiquidAverageSet& set,
                                size_t mark) {
        std::vector<u8> record(size);
        // A record that cannot be read in full changes nothing: the set, the totalizer and its
        // mark stay as they are.
        if (ReadRecordPart(file, sequence, record) != size)
            return;
        const auto tail = load<LiquidRecordTail>(record, tailAt);
        using enum LiquidAverageSet::Item;
        // Pairs each average of the tail with its item in the set. An average added to the tail
        // needs a line here too, or it is lost on a restore.
        const std::pair<LiquidAverageSet::Item, float> values[] = {{BarometricPressure, tail.barometricPressure},
                                                                   {BaseDensity, tail.baseDensity},
                                                                   {FlowingDensity, tail.flowingDensity},
                                                                   {CalcPeriodAverage, tail.calcPeriodAverage},
                                                                   {Ctl, tail.ctl},
                                                                   {Cpl, tail.cpl},
                                                                   {SwFactor, tail.swFactor},
                                                                   {DensityUsed, tail.densityUsed},
                                                                   {PressureUsed, tail.pressureUsed},
                                                                   {TemperatureUsed, tail.temperatureUsed},
                                                                   {MeterFactor, tail.meterFactor}};
        for (const auto& [item, value] : values)
            set.items[item].SetValue(value);
        set.addAll(tail.indicated);
        volume_.indicatedTotalizer.value = tail.totalizerStart;
        volume_.indicatedTotalizer.marks[mark] = tail.totalizerStart;
        volume_.indicatedTotalizer.value = tail.totalizer;
    };
    // The two marks stay apart, but both records set the totalizer, and the log record, read
    // second, has the last word. A day from 5000 and a log period from 5200 to 5260 give marks[1]
    // 5000, marks[0] 5200 and a value of 5260.
    restore(TubeFile::DailyRecords, SequenceByAge(TubeFile::DailyRecords, 0), liquidDailyRecordSize,
            sizeof(TubeDailyRecord), volume_.daySet, 1);
    restore(TubeFile::LogRecords, data_.logSequence, liquidLogRecordSize, sizeof(TubeLogRecord), volume_.logSet, 0);
}

} // namespace qd
