/*
 * Turns one finished calculation period of a linear meter into corrected volume, mass and energy,
 * and adds them to the log, day and month totals. CalculatePeriod fetches the inputs, averages
 * them and then runs the gas law, each step leaving its results in calc_ and volumeState_ for the
 * next. The two change marks in data_.calc decide whether the gas is characterised again;
 * otherwise the static factor, base density and base compressibility of an earlier period are used
 * on. AddFlowingPeriod and StoreCalcResults read calc_ as well, so they belong after
 * CalculatePeriod for the same period.
 */
#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/linear/Aga7App.h"
#include "qdCommon/Time.h"

#include <algorithm>

namespace qd {
namespace {

// Makes a Fahrenheit temperature absolute, which the temperature ratio in CalculateAga7Volume
// needs on both sides.
constexpr float rankineAtZeroDegF = 459.67f;
/// The densities are worked out in psia, deg F and pounds per cubic foot.
constexpr UnitSystem gasLawUnits = UnitSystem::Us;

} // namespace

void Caga7App::FlushOpenSamples()
{
    if (!meter_.periodComplete)
        RecalculateVolume();
}

// A period without flow still refreshes pressure and temperature but gives empty amounts. As
// CharacterizeGas is then not reached, a pending settings or analysis change waits for the next
// period with flow.
PeriodAmounts Caga7App::CalculatePeriod()
{
    // Must come first: it puts the fixed pressure and temperature in place, which AverageInputs
    // then replaces where live values apply.
    GetCalcInputs();
    AverageInputs();
    return data_.calcPeriod.previous.flowSeconds ? CalculateAmounts() : PeriodAmounts{};
}

// The uncorrected volume is not part of the amounts but is taken from calc_, so the amounts passed
// must be those of the period calculated last.
void Caga7App::AddFlowingPeriod(const PeriodAmounts& amounts)
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    LongPeriodTotals& log = data_.logPeriod.current;
    log.flowSeconds += period.flowSeconds;
    log.meterRootSum += period.meterRootSum;
    AccumulateTotals(amounts, calc_.uncorrectedVolume);
    data_.flowTimes.logPeriodMinutes.current += data_.flowTimes.calcPeriodSeconds.previous / secondsPerMinute;
}

void Caga7App::StoreCalcResults(const PeriodAmounts& amounts)
{
    data_.calc.periodVolume = amounts.volume;
    data_.calc.periodUncorrectedVolume = calc_.uncorrectedVolume;
    // For a linear meter meterRootSum carries the pulse count, whatever the field's name suggests.
    data_.calc.periodPulses = data_.calcPeriod.previous.meterRootSum;
}

void Caga7App::GetCalcInputs()
{
    calc_.pressure = config_.pressure.fixed;
    calc_.temperature = config_.temperature.fixed;
    volumeState_.barometricPressure = config_.calc.barometricPressure;

    // The two marks stay until a period with flow has characterised the gas.
    TubeCalcState& state = data_.calc;
    const bool live = config_.calc.meterOptions.has(MeterOption::AttachedToStream);
    // With a stream attached the composition may differ each time, so the mark is raised at every
    // call and each period with flow characterises the gas anew.
    state.settingsChanged |= live;
    // Nothing has changed: the analysis, relative density, heating value, ft and fp in calc_ stay
    // as the last pass left them.
    if (!state.settingsChanged && !state.analysisChanged)
        return;

    // Start again from the configured analysis; the live values are merged into this working one,
    // not into the configuration.
    calc_.analysis = config_.analysis;
    if (live && MergeLiveAnalysis(calc_.analysis))
        data_.calcPeriod.previous.alarms.set(TubeAlarm::AnalysisError);
    AnalysisTotalIsOutside(calc_.analysis); // a linear record has no bit left to tell it: the event alone does
    calc_.relativeDensity = calc_.analysis[AnalysisItem::RelativeDensity];
    calc_.heatingValue = calc_.analysis[AnalysisItem::HeatingValue];
    calc_.ft = calc_.analysis[AnalysisItem::Ft];
    calc_.fp = calc_.analysis[AnalysisItem::Fp];
}

void Caga7App::AverageInputs()
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    const Flags<MeterOption> options = config_.calc.meterOptions;
    const PeriodSums& sums = sums_.calcPeriod.previous;
    const u32 seconds = data_.calcSeconds.previous;
    const float pressure = sums.pressure.average(period.flowSeconds, seconds, false);
    const float temperature = sums.temperature.average(period.flowSeconds, seconds, false);

    // Without flow the average replaces even a fixed pressure. Temperature has no such exception
    // and follows its option alone.
    if (options.has(MeterOption::LinearUseLivePressure) || period.flowSeconds == 0)
        calc_.pressure = pressure;
    if (options.has(MeterOption::UseLiveTemperature))
        calc_.temperature = temperature;
    calc_.uncorrectedVolume = finiteOrZero(period.meterSum);
    // The averages and the live density below keep the values of the last period that had flow.
    if (period.flowSeconds == 0)
        return;

    calc_.averagePressure = pressure;
    calc_.averageTemperature = temperature;
    volumeState_.liveFlowingDensity =
        static_cast<float>(perSecond(data_.calcPeriodExtra.previous.liveDensity, seconds));
}

PeriodAmounts Caga7App::CalculateAmounts()
{
    TubeCalcState& state = data_.calc;
    // Only Error is cleared for each period. The NX-19 and base compressibility bits belong to the
    // last characterisation and go on raising their alarms until CharacterizeGas sets them afresh.
    state.status.clear(CalcStateBit::Error);
    const PeriodAmounts amounts = CalculateAga7Volume();

    // The amounts stand or fall together: if one of the four values is rejected, volume, mass and
    // energy are all dropped, so the totals never take in a volume without its energy.
    const bool usable = std::ranges::all_of(
        std::array<double, 4>{amounts.volume, amounts.mass, amounts.energy, state.cPrime}, isQuantity);
    if (!isQuantity(state.cPrime))
        state.cPrime = 0;
    Flags<TubeAlarm>& alarms = data_.calcPeriod.previous.alarms;
    if (state.status.has(CalcStateBit::Nx19Gcnm))
        alarms.set(TubeAlarm::Nx19Gcnm);
    // A status error alone raises the alarm but keeps the amounts; only an unusable value discards
    // them.
    if (!usable || state.status.has({CalcStateBit::Error, CalcStateBit::BaseCompressibilityError}))
        alarms.set(TubeAlarm::CalculationError);
    return usable ? amounts : PeriodAmounts{};
}

/// AGA Report No. 7: Vb = Vf (Pf / Pb) (Tb / Tf) (Zb / Zf), with each factor that is switched on.
PeriodAmounts Caga7App::CalculateAga7Volume()
{
    const TubeCalcSettings& settings = config_.calc;
    const Aga7Units& units = Units();
    TubeCalcState& state = data_.calc;

    // Has to run before the marks are tested, because new gas factors can raise analysisChanged
    // themselves.
    ComputeGasFactors();
    if (state.settingsChanged || state.analysisChanged)
        CharacterizeGas();
    const GasConditions base = BaseConditions();
    // With base density from the detail method, relative density is derived back from it so that
    // the two agree. This is repeated each period, as the gas factors may have just put in another
    // value.
    if (config_.density.baseSource == DensitySource::Aga8Detail)
        calc_.relativeDensity =
            relativeDensityFromDensity(gasLawUnits, base, units.poundsPerCubicFoot(volumeState_.baseDensity));
    calc_.gaugePressure = calc_.pressure - GaugeOffset();
    // The argument is evaluated first and sets flowingZ, and at times baseZ, which
    // UpdateFlowingDensity then reads.
    UpdateFlowingDensity(ComputeFpvSquared());

    const Flags<StaticFactor> use = settings.staticFactors;
    // A ratio of absolute pressures: 114.73 psia flowing over a base of 14.73 psia gives about
    // 7.79. A factor that is switched off is 1 and so leaves the product alone.
    calc_.pressureFactor = use.has(StaticFactor::LinearUseFpc) ? units.psia(calc_.pressure) / base.pressure : 1;
    // Base over flowing, the reverse of the pressure ratio: 60 deg F base and 90 deg F flowing
    // give 519.67 / 549.67, about 0.945.
    calc_.temperatureFactor =
        use.has(StaticFactor::LinearUseFtc)
            ? (base.temperature + rankineAtZeroDegF) / (units.degF(calc_.temperature) + rankineAtZeroDegF)
            : 1;
    state.cPrime = calc_.staticFactor * calc_.temperatureFactor * calc_.pressureFactor;
    // The compressibility may have been worked out for a density alone, so it enters the volume
    // only when its own factor is chosen.
    if (use.has(StaticFactor::LinearUseFs))
        state.cPrime *= calc_.fpvSquared;

    const double volume = state.cPrime * units.correctedVolume * calc_.uncorrectedVolume;
    // The volume is already at base conditions, so base density belongs here and not the flowing
    // one.
    const double mass = volumeState_.baseDensity * units.mass * volume;
    return {.volume = volume, .mass = mass, .energy = EnergyOf(volume, mass)};
}

// The heating value counts per volume here, which is why the mass goes unused. A volume of 2000 at
// a heating value of 1050 gives 2100, in thousands of the heating value's energy unit.
double Caga7App::EnergyOf(double volume, double) const
{
    return volume * calc_.heatingValue * perThousand;
}

void Caga7App::ComputeGasFactors()
{
    if (!gasFactors_ || !gasFactors_->CalculationEnabled())
        return;
    TubeCalcState& state = data_.calc;
    // Or-ed in, so that a mark raised earlier survives an update that reports no change.
    state.analysisChanged |= UpdateGasFactors(calc_.analysis, calc_.pressure, calc_.temperature,
                                              state.settingsChanged || state.analysisChanged);
    // A value that the gas factors do not supply leaves the one in calc_ standing.
    if (const std::optional<float> heatingValue = gasFactors_->HeatingValueForMeterRun())
        calc_.heatingValue = *heatingValue;
    calc_.relativeDensity = gasFactors_->RelativeDensityForMeterRun().value_or(calc_.relativeDensity);
}

// With a method refused here, UsesCompressibility is false and the gas is treated as ideal.
bool Caga7App::Offers(FpvMethod method) const
{
    return isCompressibilityMethod(method) && method != FpvMethod::Aga8GrossByHeatingValue;
}

// Detail-method densities need the compressibility run even when the volume does not use its
// factor.
bool Caga7App::UsesCompressibility() const
{
    const TubeCalcSettings& settings = config_.calc;
    return (settings.staticFactors.has(StaticFactor::LinearUseFs) || config_.density.needsAga8Detail()) &&
           Offers(settings.fpvMethod);
}

// The third member is the compressibility of air here, while UpdateFlowingDensity fills the same
// place with that of the gas.
GasConditions Caga7App::BaseConditions() const
{
    const TubeCalcSettings& settings = config_.calc;
    return {Units().degF(settings.baseTemperature), Units().psia(settings.basePressure), settings.airCompressibility};
}

// Built anew for each use, since relative density can change between characterising the gas and
// the flowing calculation.
Compressibility Caga7App::Gas()
{
    const GasConditions base = BaseConditions();
    return {.method = config_.calc.fpvMethod,
            .composition = compositionOf(calc_.analysis),
            .relativeDensity = calc_.relativeDensity,
            .btuPerScf = HeatingValueBtuPerScf(),
            .baseDegF = base.temperature,
            .basePsia = base.pressure,
            .ft = calc_.ft,
            .fp = calc_.fp,
            .gross = gross_,
            .detail = calc_.detail,
            .sgerg = fpv_};
}

void Caga7App::CharacterizeGas()
{
    const TubeCalcSettings& settings = config_.calc;
    calc_.staticFactor = settings.staticFactors.has(StaticFactor::LinearUseFaux) ? settings.faux : 1;

    // A heating value per mass needs the base density first, and the detail method gives it afterwards.
    UpdateBaseDensity();
    const BaseCompressibility base = UsesCompressibility()
                                         ? Gas().characterize(settings.meterOptions.has(MeterOption::AttachedToStream))
                                         : BaseCompressibility{};
    // Repeated because the detail result may only now be available; this is the density that later
    // steps use.
    UpdateBaseDensity();

    TubeCalcState& state = data_.calc;
    calc_.baseZ = base.z;
    state.status.set(CalcStateBit::Nx19Gcnm, base.choseGcnm);
    state.status.set(CalcStateBit::BaseCompressibilityError, base.failed);
    state.settingsChanged = state.analysisChanged = false;
}

void Caga7App::UpdateBaseDensity()
{
    const UnitScale& density = Units().poundsPerCubicFoot;
    const DensityChoices choices{.source = config_.density.baseSource,
                                 .aga8Detail = calc_.detail.massB,
                                 .user = density(config_.density.userBaseDensity)};
    volumeState_.baseDensity = density.back(baseDensity(gasLawUnits, BaseConditions(), calc_.relativeDensity, choices));
}

/// A method that has broken down entirely leaves the factor of an ideal gas.
bool Caga7App::AcceptsFailed(const FlowingCompressibility& result)
{
    return result.fpv != 1;
}

/// False when the gas counts as ideal.
bool Caga7App::ComputeFpvSquared()
{
    // The ideal values go in first, so that both early returns leave a valid factor behind.
    calc_.fpvSquared = calc_.flowingZ = 1;
    if (!UsesCompressibility())
        return false;
    const FlowingCompressibility flowing = Gas().at(Units().degF(calc_.temperature), Units().psia(calc_.pressure));
    if (flowing.failed && !AcceptsFailed(flowing))
        return false;

    // Fpv is the square root of Zb / Zf, and a linear meter's volume follows the ratio itself: an
    // fpv of 1.02 gives 1.0404.
    calc_.fpvSquared = flowing.fpv * flowing.fpv;
    calc_.flowingZ = flowing.z;
    calc_.baseZ = flowing.nx19BaseZ.value_or(calc_.baseZ);
    return true;
}

void Caga7App::UpdateFlowingDensity(bool compressibilityUsed)
{
    const Aga7Units& units = Units();
    const DensityChoices choices{.source = config_.density.flowingSource,
                                 .aga8Detail = calc_.detail.mass,
                                 .user = units.poundsPerCubicFoot(config_.density.userFlowingDensity),
                                 .live = units.poundsPerCubicFoot(volumeState_.liveFlowingDensity)};
    const GasConditions flowing{units.degF(calc_.temperature), units.psia(calc_.pressure), calc_.flowingZ};
    volumeState_.flowingDensity = units.poundsPerCubicFoot.back(flowingDensity(
        gasLawUnits, BaseConditions(), calc_.relativeDensity, calc_.baseZ, flowing, choices, compressibilityUsed));
}

void Caga7App::AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume)
{
    LongPeriodTotals& log = data_.logPeriod.current;
    log.volume += amounts.volume;
    log.energy += amounts.energy;
    log.meterSum += uncorrectedVolume;

    TubeCalcState& totals = data_.calc;
    // Accumulated figures are rebuilt from the closed total plus the open log period, not added
    // to: 12 closed and 2500 in the log give 14.5. Whoever closes a log period must move its sum
    // into the closed totals, or these figures fall back.
    totals.accumulatedVolume.corrected = totals.closedVolume.corrected + log.volume * perThousand;
    totals.accumulatedVolume.uncorrected = totals.closedVolume.uncorrected + log.meterSum;
    totals.accumulatedEnergy = totals.closedEnergy + log.energy * perThousand;
    // Today's totals take the amounts unscaled, whereas the accumulated and monthly corrected
    // volumes are in thousands.
    totals.todayVolume.corrected += amounts.volume;
    totals.todayVolume.uncorrected += uncorrectedVolume;
    totals.todayEnergy += amounts.energy;
    data_.monthVolume.current.add(amounts.volume * perThousand);
    data_.monthEnergy.current.add(amounts.energy);
}

} // namespace qd
