#include "measurement/equations/Expansion.h"
#include "measurement/equations/MassFlow.h"
#include "qdCommon/Time.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

ErrorLimits SuDpMeterRun::ErrorLimitsOf(TubeInput input) const
{
    if (input == TubeInput::Primary)
        return su_.dpErrorLimits;
    return input == TubeInput::Pressure ? su_.pressureErrorLimits : su_.temperatureErrorLimits;
}

void SuDpMeterRun::SubstituteDpOutOfRange()
{
    if (MustSubstitute(TubeInput::Primary, meter_.dpStatus, meter_.dp))
        meter_.dp = finiteOrZero(settings_.fixedDp);
}

/// The energy rate and register 32.0 are worked out when they are read.
void SuDpMeterRun::UpdateDerivedRates()
{
    const float volumeRate = resultUnits_.rate.back(data_.flow.rate);
    data_.masses.massRate = finiteOrZero(resultUnits_.massRate(volumeRate * units_.density(volumeState_.baseDensity)));
}

void SuDpMeterRun::ReadSecondInputs()
{
    const float barometricPressure = finiteOrZero(config_.calc.barometricPressure);
    Sums().minute.current.barometricPressure += barometricPressure;
    Sums().calcPeriod.current.barometricPressure += barometricPressure;
    SuMeterRun::ReadSecondInputs();
}

void SuDpMeterRun::UpdateMinuteRates()
{
    const double volume = CloseMinute() * factors_.rateHourToTotal;
    data_.minuteVolumeTotal += volume;
    data_.flow.lastMinuteRate = static_cast<float>(perSecond(volume * secondsPerHour, data_.minuteSeconds.previous));
}

void SuDpMeterRun::GetCalcInputs()
{
    SuMeterRun::GetCalcInputs();
    calc_.taps = su_.taps;
    calc_.orificeReferenceTemperature = su_.orificeReferenceTemperature;
    calc_.pipeReferenceTemperature = su_.pipeReferenceTemperature;
    results_.reynoldsNumber = 0;
}

void SuDpMeterRun::UpdateRunningTotal()
{
    SuMeterRun::UpdateRunningTotal();
    AddBarometricPressureToLogPeriod();
}

void SuDpMeterRun::CalculateAga3Flow(const EquationUnits& units)
{
    SuMeterRun::CalculateAga3Flow(units);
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
    return calcIso5167Expansibility(calc_.beta4, {units.dpToPressure(calc_.dp), calc_.pressure},
                                    calc_.specificHeatRatio, calc_.status);
}

float SuDpMeterRun::DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units)
{
    if (calc_.method != CalcMethod::Iso5167)
        return SuMeterRun::DischargeCoefficient(geometry, units);

    calc_.isoTerms = calcIso5167DischargeCoefficient(geometry, calc_.taps, calc_.status);
    const float atUnitCd =
        massFlowRate(units.constants().flowConstant, 1, geometry, calc_.flowTerm, calc_.expansionFactor);
    const SolvedCoefficient cd = iterateIso5167DischargeCoefficient(
        calc_.isoTerms, geometry.beta, atUnitCd * ReynoldsFactor(), su_.fixedReynoldsNumber, calc_.status);
    calc_.iterations = cd.iterations;
    return cd.value;
}

float SuDpMeterRun::ReynoldsFactor() const
{
    return calcReynoldsPerMass(units_.viscosity(calc_.viscosity), units_.length(calc_.pipeDiameter));
}

PeriodAmounts SuDpMeterRun::ComputeAverages()
{
    const double volume = FlowHours() * calc_.volumeRate * resultUnits_.volume;
    const double mass = FlowHours() * calc_.massRate * resultUnits_.mass;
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
    results_.heatingValueByMass = su_.heatingValueByMass;
    results_.pipeReferenceTemperature = su_.pipeReferenceTemperature;
    results_.orificeReferenceTemperature = su_.orificeReferenceTemperature;
    results_.baseTemperature = config_.calc.baseTemperature;
    results_.basePressure = config_.calc.basePressure;
    results_.flowingDensity = volumeState_.flowingDensity;
    results_.periodMass = amounts.mass;
}

} // namespace qd
