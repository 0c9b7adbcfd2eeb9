/*
 * Measures and calculates the flow of a differential-pressure run, adding substitution of inputs,
 * the ISO 5167 coefficient and mass amounts to what the base class does. Each second the inputs
 * are replaced where needed before the base class reads them. For a calculation the inputs are
 * copied into calc_, the coefficient and flow are solved there, and ComputeAverages turns the
 * rates into amounts. Most overrides call the base class first and then add to its result, so the
 * order of those calls matters.
 */
#include "measurement/equations/Expansion.h"
#include "measurement/equations/MassFlow.h"
#include "qdCommon/Time.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

ErrorLimits SuDpMeterRun::ErrorLimitsOf(TubeInput input) const
{
    if (input == TubeInput::Primary)
        return su_.dpErrorLimits;
    // Any input besides the primary one and the pressure gets the temperature limits.
    return input == TubeInput::Pressure ? su_.pressureErrorLimits : su_.temperatureErrorLimits;
}

void SuDpMeterRun::SubstituteDpOutOfRange()
{
    // A fixed value that is not finite becomes 0, so it cannot spread through the calculation.
    if (MustSubstitute(TubeInput::Primary, meter_.dpStatus, meter_.dp))
        meter_.dp = finiteOrZero(settings_.fixedDp);
}

/// The energy rate and register 32.0 are worked out when they are read.
void SuDpMeterRun::UpdateDerivedRates()
{
    // The stored rate is taken back to the calculation's own unit before the density is applied;
    // the product then gets the unit of the mass rate.
    const float volumeRate = resultUnits_.rate.back(data_.flow.rate);
    data_.masses.massRate = finiteOrZero(resultUnits_.massRate(volumeRate * units_.density(RateDensity())));
}

void SuDpMeterRun::ReadSecondInputs()
{
    // One value that is not a number would spoil a sum for the rest of its period, so it counts as
    // 0.
    const float barometricPressure = finiteOrZero(config_.calc.barometricPressure);
    Sums().minute.current.barometricPressure += barometricPressure;
    Sums().calcPeriod.current.barometricPressure += barometricPressure;
    StandInForFrozenInputs();
    SuMeterRun::ReadSecondInputs();
}

/// A failure hold measures at the inputs of the second before it. An input that has a fixed value to stand in for
/// it on error is measured at that value instead, which its substitution has given it, so that a transmitter that
/// has gone quiet at a plausible zero does not stop the flow; the flow of the second follows from what is used.
void SuDpMeterRun::StandInForFrozenInputs()
{
    using enum TubeOption;
    const Flags<TubeOption> options = config_.options;
    if (!data_.inputFailureHold || !options.has({FixedDpOnError, FixedPressureOnError, FixedTemperatureOnError}))
        return;

    // The differential pressure as it is now, needed below to take its tap correction out of the
    // pressure.
    const float liveDp = meter_.dp;
    if (options.has(FixedDpOnError))
        meter_.heldDp = meter_.dp;
    // Exchanges the tap correction of the live differential pressure for that of the held one: 100
    // with corrections of 0.4 and 0.1 becomes 99.7. The held differential pressure must therefore
    // be settled first.
    if (options.has(FixedPressureOnError))
        data_.pressure.held = data_.pressure.value - TapCorrection(liveDp) + TapCorrection(meter_.heldDp);
    if (options.has(FixedTemperatureOnError))
        data_.temperature.held = data_.temperature.asRead;

    const float dp = meter_.heldDp, pressure = data_.pressure.held;
    const float temperature = config_.calc.meterOptions.has(MeterOption::UseLiveTemperature)
                                  ? data_.temperature.held
                                  : config_.temperature.fixed;
    // Written as !(x > 0), the tests also catch a value that is not a number, which x <= 0 would
    // let through. A stopped flow has an extension of 0, and that in turn sets the no-flow alarm.
    const bool stopped = dp < settings_.dpZeroCutoff || !(dp > 0) || !(pressure > 0) || IsNoFlowActive();
    const float extension = stopped ? 0 : ExtensionOf(dp, pressure, temperature);
    data_.flow.heldExtension = finiteOrZero(extension);
    data_.alarms.set(TubeAlarm::NoFlow, !(data_.flow.heldExtension > 0));
}

void SuDpMeterRun::UpdateMinuteRates()
{
    const double volume = CloseMinute() * factors_.rateHourToTotal;
    data_.minuteVolumeTotal += volume;
    // Scales the minute to an hour by the seconds it really had: 2 units in 60 seconds give 120.
    data_.flow.lastMinuteRate = static_cast<float>(perSecond(volume * secondsPerHour, data_.minuteSeconds.previous));
}

void SuDpMeterRun::GetCalcInputs()
{
    SuMeterRun::GetCalcInputs();
    calc_.taps = su_.taps;
    calc_.orificeReferenceTemperature = su_.orificeReferenceTemperature;
    calc_.pipeReferenceTemperature = su_.pipeReferenceTemperature;
    // Cleared for each calculation, so one that does not reach the flow equation leaves 0 and not
    // the number of the calculation before.
    results_.reynoldsNumber = 0;
}

void SuDpMeterRun::CalculateAga3Flow(const EquationUnits& units)
{
    SuMeterRun::CalculateAga3Flow(units);
    // Needs the mass rate that the base class has just found.
    results_.reynoldsNumber = finiteOrZero(ReynoldsFactor() * calc_.massRate);
}

FlowingCompressibility SuDpMeterRun::FlowingCompressibility1992(const EquationUnits& units)
{
    return SuMeterRun::FlowingCompressibility1992(units).orIdeal();
}

float SuDpMeterRun::ExpansionFactor(const EquationUnits& units)
{
    if (calc_.method != CalcMethod::Iso5167)
        return SuMeterRun::ExpansionFactor(units);
    // The differential pressure is converted to the unit of the static pressure, since the
    // equation works with their ratio.
    return calcIso5167Expansibility(calc_.beta4, {units.dpToPressure(calc_.dp), calc_.pressure},
                                    calc_.specificHeatRatio, calc_.status);
}

float SuDpMeterRun::DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units)
{
    if (calc_.method != CalcMethod::Iso5167)
        return SuMeterRun::DischargeCoefficient(geometry, units);

    calc_.isoTerms = calcIso5167DischargeCoefficient(geometry, calc_.taps, calc_.status);
    // The mass flow for a coefficient of 1. Flow grows in proportion to the coefficient, so the
    // iteration can scale the Reynolds number: 1,000,000 here means 600,000 at a coefficient of
    // 0.6. The expansion factor must already be in calc_.
    const float atUnitCd =
        massFlowRate(units.constants().flowConstant, 1, geometry, calc_.flowTerm, calc_.expansionFactor);
    const SolvedCoefficient cd = iterateIso5167DischargeCoefficient(
        calc_.isoTerms, geometry.beta, atUnitCd * ReynoldsFactor(), su_.fixedReynoldsNumber, calc_.status);
    calc_.iterations = cd.iterations;
    return cd.value;
}

float SuDpMeterRun::ReynoldsFactor() const
{
    // The Reynolds number for a mass rate of 1. It depends on viscosity and pipe diameter alone,
    // so multiplying by any mass rate gives that rate's number.
    return calcReynoldsPerMass(units_.viscosity(calc_.viscosity), units_.length(calc_.pipeDiameter));
}

PeriodAmounts SuDpMeterRun::ComputeAverages()
{
    // The amounts are worked out while the rates are still in the calculation's unit. The rates
    // are then converted in place, so doing that earlier, or twice, would apply a unit factor
    // twice.
    const double hours = IntegralHours();
    const double volume = hours * calc_.volumeRate * resultUnits_.volume;
    const double mass = hours * calc_.massRate * resultUnits_.mass;
    calc_.volumeRate = resultUnits_.rate(calc_.volumeRate);
    calc_.massRate = resultUnits_.massRate(calc_.massRate);
    UpdateCPrime();
    return {.volume = volume, .mass = mass, .energy = PeriodEnergy(volume, mass)};
}

void SuDpMeterRun::AccumulateRunningTotals(const PeriodAmounts& amounts)
{
    AddAmountsToTotals(amounts, factors_.periodToLongTotal);
}

void SuDpMeterRun::StoreCalcResults(const PeriodAmounts& amounts)
{
    // The settings used are copied beside the results, so a later change of a setting does not
    // alter what the last calculation reports.
    SuMeterRun::StoreCalcResults(amounts);
    results_.heatingValueByMass = su_.heatingValueByMass;
    results_.pipeReferenceTemperature = su_.pipeReferenceTemperature;
    results_.orificeReferenceTemperature = su_.orificeReferenceTemperature;
    results_.baseTemperature = config_.calc.baseTemperature;
    results_.basePressure = config_.calc.basePressure;
    results_.flowingDensity = volumeState_.flowingDensity;
    results_.periodMass = amounts.mass;
}

} // namespace qd
