/*
 * Turns the sums of a closed calculation period into volume, mass and energy, and carries these
 * into the log period, the day and the running totals. CalculatePeriod loads settings, gas and
 * averages into calc_; CalculateAmounts then runs the method of 1985 or a later one and replaces
 * unusable results by an alarm and zeros. AddToLogPeriod must precede AccumulateRunningTotals,
 * which reads the open log period, and StoreCalcResults follows both, because it copies the totals
 * they produced.
 */
#include "measurement/orifice/Aga3App.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

Flags<TubeAlarm> alarmsOf(CalcStatus status)
{
    Flags<TubeAlarm> alarms{};
    alarms.set(TubeAlarm::Nx19Gcnm, status.has(CalcStatusBit::Nx19ChoseGcnm));
    // This bit tells which variant was chosen, not that something failed, so it is dropped before
    // the remaining bits count as an error. The status is a copy, and the caller's keeps the bit.
    status.clear(CalcStatusBit::Nx19ChoseGcnm);
    alarms.set(TubeAlarm::CalculationError, status.any());
    return alarms;
}

/// The sums of the seconds with flow that belong to the meter, and the number of those seconds.
template <class Shorter>
void addMeterSums(LongPeriodTotals& totals, PeriodSums& sums, const Shorter& part, const PeriodSums& partSums)
{
    // Serves two steps of the same chain: a calculation period is added to the log period, and
    // later a log period to the day.
    totals.flowSeconds += part.flowSeconds;
    sums.extension += partSums.extension;
    totals.meterSum += part.meterSum;
    totals.meterRootSum += part.meterRootSum;
}

template <class Totals>
float averageDp(const Totals& totals, bool squareRootAverages)
{
    return static_cast<float>(
        periodAverage(totals.meterSum, totals.meterRootSum, totals.flowSeconds, squareRootAverages));
}

} // namespace

PeriodAmounts Caga3App::CalculatePeriod()
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    // The order counts, since AverageInputs consults the meter options that GetCalcInputs has just
    // copied.
    GetCalcInputs();
    AverageInputs();
    // Inputs are averaged even for a period without flow, but the equation is then not run and the
    // amounts are zero.
    const PeriodAmounts amounts = period.flowSeconds ? CalculateAmounts() : PeriodAmounts{};
    // Otherwise the rates of an earlier period would remain in calc_ and reach the host. The
    // record of 1985 derives its rate from the period's volume instead.
    if (amounts.volume == 0 && !Uses1985())
        calc_.volumeRate = calc_.massRate = 0;
    if (!period.flowSeconds && !Uses1985())
        calc_.flowTerm = 0;
    return amounts;
}

void Caga3App::AddFlowingPeriod(const PeriodAmounts& amounts)
{
    addMeterSums(data_.logPeriod.current, sums_.logPeriod.current, data_.calcPeriod.previous,
                 sums_.calcPeriod.previous);
    AddToLogPeriod(amounts);
}

void Caga3App::GetCalcInputs()
{
    const TubeCalcSettings& settings = config_.calc;
    calc_.method = settings.method;
    calc_.unitSystem = settings.unitSystem;
    calc_.fpvMethod = settings.fpvMethod;
    calc_.options = settings.options1992;
    calc_.factors = settings.factors1992;
    calc_.meterOptions = settings.meterOptions;
    calc_.useFixedWaterContent = settings.useFixedWaterContent;
    calc_.pipeReferenceTemperature = settings_.pipeReferenceTemperature;
    calc_.orificeReferenceTemperature = settings_.orificeReferenceTemperature;
    volumeState_.barometricPressure = settings.barometricPressure;
    TakeAnalysis();
}

/// Characterising a gas costs twenty times the rest of a second, so a live analysis counts as changed only when it is.
void Caga3App::TakeAnalysis()
{
    // A copy, so merging the live analysis leaves the configured one untouched.
    GasAnalysis analysis = config_.analysis;
    Flags<TubeAlarm>& alarms = data_.calcPeriod.previous.alarms;
    if (calc_.meterOptions.has(MeterOption::AttachedToStream) && MergeLiveAnalysis(analysis))
        alarms.set(TubeAlarm::AnalysisError);
    alarms.set(TubeAlarm::AnalysisTotal, AnalysisTotalIsOutside(analysis));
    calc_.settingsChanged |= std::exchange(data_.calc.settingsChanged, 0);
    // The exchange stands first so that the pending flag is cleared even when the analyses differ
    // as well. Both flags are added to those in calc_ rather than assigned, so a change not yet
    // acted on is kept.
    calc_.analysisChanged |= std::exchange(data_.calc.analysisChanged, 0) || analysis != analysisTaken_;
    if (!calc_.gasChanged())
        return;

    // analysisTaken_ is what the next call compares with, so it must hold the analysis after
    // merging, not the configured one.
    calc_.analysis = analysisTaken_ = analysis;
    SetRelativeDensity(analysis[AnalysisItem::RelativeDensity]);
    calc_.heatingValue = analysis[AnalysisItem::HeatingValue];
    calc_.specificHeatRatio = analysis[AnalysisItem::SpecificHeatRatio];
    calc_.viscosity = analysis[AnalysisItem::Viscosity];
    calc_.ft = analysis[AnalysisItem::Ft];
    calc_.fp = analysis[AnalysisItem::Fp];
}

void Caga3App::AverageInputs()
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    const PeriodSums& sums = sums_.calcPeriod.previous;
    const u32 seconds = data_.calcSeconds.previous;
    const bool roots = config_.options.has(TubeOption::SquareRootAverages);

    calc_.pressure = sums.pressure.average(period.flowSeconds, seconds, roots);
    calc_.temperature = calc_.meterOptions.has(MeterOption::UseLiveTemperature)
                            ? sums.temperature.average(period.flowSeconds, seconds, roots)
                            : config_.temperature.fixed;
    calc_.dp = averageDp(period, roots);
    // The mean over the single seconds. It stays in use for the method of 1985, for periods of one
    // second, and where the extension at the averages is not a positive finite number.
    calc_.extension = static_cast<float>(perSecond(sums.extension, period.flowSeconds));
    if (config_.calcPeriod > 1 && !Uses1985()) {
        const float atAverages = ExtensionOf(calc_.dp, calc_.pressure, calc_.temperature);
        if (atAverages > 0 && std::isfinite(atAverages))
            calc_.extension = atAverages;
    }
    volumeState_.liveFlowingDensity =
        static_cast<float>(perSecond(data_.calcPeriodExtra.previous.liveDensity, seconds));
}

PeriodAmounts Caga3App::CalculateAmounts()
{
    // Bits in baseConditionStatus carry over from earlier calculations. The others start clear, so
    // that an old error raises no alarm for this period.
    calc_.status = calc_.status & baseConditionStatus;
    PeriodAmounts amounts = Uses1985() ? EndCalcPeriod1985() : EndCalcPeriodAga3();

    Flags<TubeAlarm>& alarms = data_.calcPeriod.previous.alarms;
    alarms.set(alarmsOf(calc_.status));
    // One unusable figure voids all the amounts. C' is tested and zeroed with them, because
    // StoreCalcResults passes it on to the host's record.
    if (!std::ranges::all_of(std::array<double, 4>{amounts.volume, amounts.mass, amounts.energy, calc_.cPrime},
                             isQuantity)) {
        alarms.set(TubeAlarm::CalculationError);
        amounts = {};
        calc_.cPrime = 0;
    }
    return amounts;
}

PeriodAmounts Caga3App::EndCalcPeriodAga3()
{
    CalculateAga3Flow(Units());
    return ComputeAverages();
}

double Caga3App::FlowHours() const
{
    // Missed seconds count as flowing: 3540 with flow and 60 missed make one hour. The divisor is
    // a double so that the fraction is kept.
    return (data_.calcPeriod.previous.flowSeconds + data_.missed.lastPeriod) / double{secondsPerHour};
}

/// A rate worked out at the averages of a period holds for the gas of the period only while the inputs stand still:
/// by the root in the flow equation, the rate at an average differential is more than the average rate. So a period
/// longer than a second is worked out at the extension of its averages, and its amounts are that rate per unit of
/// extension (the integral multiplier, which C' keeps) times the extension that its seconds integrated, made up for
/// the seconds that were missed. A period of one second keeps the rate times its hours: the two are the same figure.
double Caga3App::IntegralHours() const
{
    const u16 flowSeconds = data_.calcPeriod.previous.flowSeconds;
    // The negated comparison also catches a NaN, which a test for <= 0 would let through to the
    // division.
    if (config_.calcPeriod <= 1 || flowSeconds == 0 || !(calc_.extension > 0))
        return FlowHours();
    // For 3600 flowing seconds, a mean extension of 19 against 20 at the averages gives 0.95
    // hours.
    return FlowHours() * perSecond(sums_.calcPeriod.previous.extension, flowSeconds) / calc_.extension;
}

PeriodAmounts Caga3App::ComputeAverages()
{
    const double hours = IntegralHours();
    const double volume = hours * calc_.volumeRate;
    UpdateCPrime();
    return {.volume = volume, .mass = hours * calc_.massRate, .energy = calc_.heatingValue * volume * perThousand};
}

void Caga3App::UpdateCPrime()
{
    // Without extension the former C' stays, as there is nothing to divide by.
    if (calc_.extension > 0)
        calc_.cPrime = calc_.volumeRate / calc_.extension;
    calc_.staticFactor = config_.calc.faux;
    // A Cd that is not calculated is a constant of the run, so it joins Faux in the static factor.
    if (!calc_.options.has(Option1992::UseCalculatedCd))
        calc_.staticFactor *= calc_.dischargeCoefficient;
}

void Caga3App::AddToLogPeriod(const PeriodAmounts& amounts)
{
    data_.logPeriod.current.volume += amounts.volume;
    data_.logPeriod.current.energy += amounts.energy;
}

void Caga3App::AccumulateRunningTotals(const PeriodAmounts& amounts)
{
    TubeCalcState& totals = data_.calc;
    // The accumulated totals are rebuilt from the closed total and the open log period, in
    // thousands: 12.5 closed and 1500 since then make 14. Those of today and of the month grow
    // with each call instead, so this must run once per period.
    totals.accumulatedVolume.corrected = totals.closedVolume.corrected + data_.logPeriod.current.volume * perThousand;
    totals.accumulatedEnergy = totals.closedEnergy + data_.logPeriod.current.energy * perThousand;
    totals.todayVolume.corrected += amounts.volume;
    totals.todayEnergy += amounts.energy;
    data_.monthVolume.current.add(amounts.volume * perThousand);
    data_.monthEnergy.current.add(amounts.energy * perThousand);
}

void Caga3App::StoreCalcResults(const PeriodAmounts& amounts)
{
    TubeCalcState& state = data_.calc;
    // The cast keeps only the low 16 bits of the status.
    state.status.word = static_cast<u16>(calc_.status.word);
    state.cPrime = calc_.cPrime;
    state.periodVolume = amounts.volume;
    calc_.totals = {.periodVolume = amounts.volume,
                    .periodEnergy = amounts.energy,
                    .accumulatedVolume = state.accumulatedVolume.corrected,
                    .accumulatedEnergy = state.accumulatedEnergy,
                    .todayVolume = state.todayVolume.corrected,
                    .todayEnergy = state.todayEnergy};
}

void Caga3App::FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily)
{
    const LongPeriodTotals& period = data_.logPeriod.current;
    const PeriodSums& periodSums = sums_.logPeriod.current;
    LongPeriodTotals& day = data_.day.current;
    // The log period is added to the day first, so that the daily values below include it. A
    // second call for the same log period would count it twice.
    day.addMeterLimits(period);
    addMeterSums(day, sums_.day.current, period, periodSums);
    const u32 daySeconds = data_.daySeconds.current += data_.logSeconds.current;

    const bool roots = config_.options.has(TubeOption::SquareRootAverages);
    log.meterAverage = averageDp(period, roots);
    // Extension hours: a sum of 7200 gives 2, whatever the length of the period.
    log.meterValue = static_cast<float>(periodSums.extension * hoursPerSecond);
    daily.meterValue = static_cast<float>(sums_.day.current.extension * hoursPerSecond);
    daily.meter = meterStatistics(averageDp(day, roots), day, daySeconds);
}

bool Caga3App::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    // The percentages come from the previous day's totals, so they are renewed only when the base
    // class reports true; otherwise the former ones stand.
    if (!CtubeApp::CheckContractDay(daily, percentFactor, noAccumulate))
        return false;
    meter_.percentDpHigh = static_cast<float>(data_.day.previous.meterHighSeconds) * percentFactor;
    meter_.percentDpLow = static_cast<float>(data_.day.previous.meterLowSeconds) * percentFactor;
    return true;
}

} // namespace qd
