/*
 * Turns the mass measured in a calculation period into corrected mass, volume and energy, then
 * books them as totals, results and rates. CalculateAga7Volume comes first, because StoreRates
 * later uses the base density, the factor C and the uncorrected quantity it leaves in the run. The
 * member named uncorrectedVolume holds kilograms here. Arithmetic is done in kilograms and cubic
 * metres, and the configured units are applied at the end of each step.
 */
#include "measurement/equations/Coriolis.h"
#include "qdCommon/Time.h"
#include "sumeters/coriolis/SuCoriolisApp.h"

namespace qd {
namespace {

// Added to degrees Fahrenheit it gives the absolute temperature: 60 becomes 519.67.
constexpr float rankineAtZeroDegF = 459.67f;

} // namespace

/// Under any other method the gas counts as ideal.
bool CsuCoriolisApp::Offers(FpvMethod method) const
{
    using enum FpvMethod;
    return method == Aga8GrossByHeatingValue || method == Aga8Gross || method == Aga8Detail;
}

/// The linear run characterises the gas and works out Zf and Fpv squared. The factor C is reported only: the volume
/// follows from the mass, corrected for the pressure on the tubes, over the base density.
PeriodAmounts CsuCoriolisApp::CalculateAga7Volume()
{
    // Runs first for the compressibilities and Fpv squared that the lines below need. The amounts
    // it returns are dropped, since they are worked out from the mass further down.
    Caga7App::CalculateAga7Volume();
    const TubeCalcSettings& settings = config_.calc;
    const Aga7Units& units = Units();
    TubeCalcState& state = data_.calc;

    const float basePsia = units.psia(settings.basePressure);
    const float baseRankine = units.degF(settings.baseTemperature) + rankineAtZeroDegF;
    // Flowing over base pressure, both absolute: 147.3 over 14.73 gives 10. A base pressure of 0
    // gives a factor of 0 instead of a division by zero, and C then becomes 0 too.
    calc_.pressureFactor = basePsia > 0 ? units.psia(calc_.pressure) / basePsia : 0;
    // Base over flowing temperature, the other way round from the pressures: 60 °F base and 100 °F
    // flowing give 519.67 / 559.67, or about 0.929.
    calc_.temperatureFactor = baseRankine / (units.degF(calc_.temperature) + rankineAtZeroDegF);
    state.cPrime = calc_.temperatureFactor * calc_.pressureFactor * calc_.staticFactor * calc_.fpvSquared;

    // The base temperature and pressure go in as configured, together with the codes of their
    // units, so they must not be converted beforehand. The result stays in kg/m3 for the division
    // below, while the stored densities are converted.
    const float kgPerM3 = ConvertDensity(settings.baseTemperature, GetUnitsRow(SuRow::temperature).unitCode,
                                         settings.basePressure, GetUnitsRow(SuRow::staticPressure).unitCode,
                                         UnitCode::kgPerM3, calc_.relativeDensity, settings.airCompressibility);
    volumeState_.baseDensity = coriolisFactors_.toDensity(kgPerM3);
    volumeState_.flowingDensity = coriolisFactors_.toDensity(static_cast<float>(
        flowingDensityFromBase(kgPerM3, calc_.baseZ, calc_.flowingZ, calc_.temperatureFactor, calc_.pressureFactor)));

    // The two device values are read afresh for each calculation and kept with the results, so
    // these show what the correction was made with.
    const CoriolisDevice device = Device();
    results_.pressureEffect = device.value(CoriolisRegister::pressureEffect);
    results_.calibrationPressure = device.value(CoriolisRegister::calibrationPressure);
    const double kilograms =
        calc_.staticFactor * pressureEffectCorrectedMass(calc_.uncorrectedVolume, units.psia(calc_.gaugePressure),
                                                         results_.calibrationPressure, results_.pressureEffect);

    // Without a base density the mass still counts; the volume, and an energy by volume, are none.
    double volume = 0;
    // With 100 kg at 0.8 kg/m3 the volume is 125 m3 before the unit factor. A density of 0, or one
    // that is not finite, sets the error bit instead.
    if (kgPerM3 > 0 && std::isfinite(kgPerM3))
        volume = kilograms / kgPerM3 * coriolisFactors_.toPeriodVolume;
    else
        state.status.set(CalcStateBit::Error);
    const double mass = coriolisFactors_.toPeriodMass(static_cast<float>(kilograms));
    return {.volume = volume, .mass = mass, .energy = EnergyOf(volume, mass)};
}

/// The limits are of a whole flow period, so they are scaled to the seconds that brought the mass.
void CsuCoriolisApp::CheckPeriodMassLimits(double measuredKg)
{
    // With a flow period of 60 seconds and 30 seconds of flow the share is 0.5, so a high limit of
    // 100 kg is checked as 50.
    const float share = perSecond(static_cast<float>(data_.calcPeriod.previous.flowSeconds), settings_.flowPeriod);
    const float high = settings_.volumeHighLimit, low = settings_.volumeLowLimit;
    Flags<InputStatus>& status = meter_.status.measured;
    Flags<TubeAlarm>& alarms = data_.flowPeriod.previous.alarms;
    // A high limit of 0 switches the check off. The low limit needs no such test, for no mass from
    // 0 up lies below 0. A mass equal to a limit raises nothing.
    if (high > 0 && measuredKg > high * share) {
        status.set(InputStatus::AboveHighLimit);
        alarms.set(TubeAlarm::MeterHigh);
    }
    if (measuredKg < low * share) {
        status.set(InputStatus::BelowLowLimit);
        alarms.set(TubeAlarm::MeterLow);
    }
}

void CsuCoriolisApp::AccumulateTotals(const PeriodAmounts& amounts, double measuredKg)
{
    // The limits are held against the mass as measured, before the correction for pressure.
    CheckPeriodMassLimits(measuredKg);
    AddAmountsToLogPeriod(amounts);
    AddAmountsToTotals(amounts, factors_.periodToTotal);

    // The uncorrected mass takes the same unit factors as the corrected one, so the two sets of
    // totals can be compared directly.
    const double measured = coriolisFactors_.toPeriodMass(static_cast<float>(measuredKg));
    coriolis_.logUncorrectedMass.current += measured * factors_.periodToLog.mass;
    coriolis_.accumulatedUncorrectedMass += measured * factors_.periodToTotal.mass;
    coriolis_.todayUncorrectedMass += measured * factors_.periodToTotal.mass;
}

void CsuCoriolisApp::StoreCalcResults(const PeriodAmounts& amounts)
{
    // The base class stores first, so that the values set below are the ones that remain. The
    // uncorrected volume is 0 because the uncorrected quantity of this run is a mass, which
    // StoreRates keeps.
    SuMeterRun::StoreCalcResults(amounts);
    data_.calc.periodUncorrectedVolume = 0;
    results_.heatingValueByMass = su_.heatingValueByMass;
    results_.periodVolume = amounts.volume;
    results_.periodEnergy = amounts.energy;
    results_.periodMass = results_.totals.periodMass = amounts.mass;
    StoreRates(amounts, data_.calcPeriod.previous.flowSeconds);
    LatchDeviceWords();
}

void CsuCoriolisApp::StoreRates(const PeriodAmounts& amounts, u32 flowSeconds)
{
    // 60 seconds of flow give 60, and none give 0, which makes the rates 0. The cast keeps the
    // fraction: 7 seconds give 514.29, not 514.
    const double perHour = flowSeconds ? static_cast<double>(secondsPerHour) / flowSeconds : 0;
    const double measured =
        flowSeconds ? coriolisFactors_.toPeriodMass(static_cast<float>(calc_.uncorrectedVolume)) : 0;
    coriolis_.periodUncorrectedMass = static_cast<float>(measured);
    coriolis_.periodUncorrectedMassDouble = measured;
    coriolis_.massRate = static_cast<float>(amounts.mass * perHour);
    coriolis_.uncorrectedMassRate = static_cast<float>(measured * perHour);

    // Dividing by the period factor undoes the unit that CalculateAga7Volume applied, so the rate
    // can take its own.
    const double cubicMetresPerHour = amounts.volume / coriolisFactors_.toPeriodVolume * perHour;
    data_.flow.rate = data_.calc.correctedRate = static_cast<float>(cubicMetresPerHour * coriolisFactors_.toRate);
    data_.flow.thousandsPerDay = data_.flow.rate * thousandsPerDayPerHourly;
    data_.flow.energyRate = ReadU32();

    // The minute's volume is its mass at this period's base density.
    const double kgPerM3 = coriolisFactors_.toDensity.back(volumeState_.baseDensity);
    // C is in the divisor so that it cancels when the result is multiplied by C: at 0.8 kg/m3 and
    // a C of 10 the divisor is 8, and 10 / 8 equals 1 / 0.8.
    const double factor = kgPerM3 * data_.calc.cPrime;
    units_.correctedVolume = factor > 0 ? coriolisFactors_.toPeriodVolume / factor : 0;
}

void CsuCoriolisApp::LatchDeviceWords()
{
    const CoriolisDevice device = Device();
    if (!device.present())
        return;
    // The bits are gathered over the log period: 1 in one calculation and 4 in the next leave 5.
    // They must be read before the device's words are cleared below, or they would be lost.
    coriolis_.interfaceStatus.logPeriod |= device.counter(CoriolisRegister::deviceStatus);
    coriolis_.deviceAlarms.logPeriod |= device.word(CoriolisRegister::deviceAlarms);
    coriolis_.diagnostics.logPeriod |= device.word(CoriolisRegister::diagnostics);
    device.setCounter(CoriolisRegister::deviceStatus, 0);
    device.setWord(CoriolisRegister::deviceAlarms, 0);
    device.setWord(CoriolisRegister::diagnostics, 0);
}

} // namespace qd
