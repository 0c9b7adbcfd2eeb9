/*
 * Turns the input of a liquid run into amounts per second and the last flow period into rates.
 * ReadPulseInput and VolumePerPulse switch on the same kind of input and belong together: one
 * gives the reading, the other the factor for it. SamplePulses derives the five rates from the
 * closed flow period, and the mass and energy rates build on those, so they are valid only after
 * it has run. The density conversions at the end of that path go through kg/m3.
 */
#include "framework/Registers.h"
#include "measurement/equations/LiquidNumbers.h"
#include "sumeters/liquid/SuLiquidApp.h"

/// \file
/// The second of a liquid run: its pulses and their rates, and densities in the units of their rows.

namespace qd {

// Rate inputs are passed on as read, negative values included; a pulse reading below zero counts
// as 0.
float CsuAga7LiqApp::ReadPulseInput()
{
    switch (FlowInput()) {
    case LiquidFlowInput::VolumeRate: return ReadMeterRegister(Liquid().volumeFlowRateInput);
    case LiquidFlowInput::MassRate: return ReadMeterRegister(Liquid().massFlowRateInput);
    default: return std::max(ReadMeterRegister(settings_.pulseSource), 0.0f);
    }
}

// For a rate input the factor brings the rate to an amount per second and no K factor takes part.
// For pulses it is the constant per pulse times the K factor selected for this reading, with the
// configured one handed in.
float CsuAga7LiqApp::VolumePerPulse(float reading)
{
    switch (FlowInput()) {
    case LiquidFlowInput::VolumeRate: return static_cast<float>(liquidFactors_.rateInputToSecond);
    case LiquidFlowInput::MassRate: return static_cast<float>(liquidFactors_.massRateToKgPerSecond);
    default:
        return static_cast<float>(liquidFactors_.perPulse * su_.kFactors.SelectKFactor(reading, settings_.kFactor));
    }
}

/// A mass input is held to the mass limits, which are in the units of row 11; a rate input to none.
Extremes CsuAga7LiqApp::FlowPeriodLimits() const
{
    switch (FlowInput()) {
    case LiquidFlowInput::PulseVolume: return Caga7App::FlowPeriodLimits();
    case LiquidFlowInput::PulseMass: {
        // Flow periods of a mass input are summed in kg, so the limits are brought to kg as well.
        // With a kgToMass of 0.001, a limit of 5 becomes 5000 kg.
        const auto kg = [this](float mass) { return static_cast<float>(mass / liquidFactors_.kgToMass); };
        return {kg(Liquid().periodMassLowLimit), kg(Liquid().periodMassHighLimit)};
    }
    default: return {-INFINITY, INFINITY};
    }
}

void CsuAga7LiqApp::AccumulateSecond()
{
    // Set before the base runs its second, so that whatever the base calls in that second finds
    // the current barometric pressure.
    barometricPsia_ = roundFloatDigits(liquidFactors_.barometricToPsi(config_.calc.barometricPressure));
    SuLinearRun::AccumulateSecond();
}

/// The five rates of the last flow period. A mass input's volume follows from the flow period's own mass at the last
/// flowing density, so that the rates do not depend on how many flow periods a calculation period holds.
void CsuAga7LiqApp::SamplePulses()
{
    const PeriodTotals& period = data_.flowPeriod.previous;
    LiquidCorrectionState& correction = Correction();
    correction.meterCorrectionFactor =
        config_.calc.staticFactors.has(StaticFactor::LinearUseFaux) ? Liquid().userMeterCorrectionFactor : 1.0f;
    // Cleared ahead of the early return, so a period without flow leaves these rates at zero.
    // Clearing data_.flow also drops its limit flags, so a run at rest does not report a rate
    // below the low limit.
    std::ranges::fill(results_.rates, 0.0);
    data_.flow = {};
    data_.calc.uncorrectedRate = data_.calc.correctedRate = 0;
    if (period.alarms.has(TubeAlarm::NoFlow) || period.flowSeconds == 0)
        return;

    // Spreads the sum over the seconds that had flow: a sum of 50 in 5 seconds gives 0.2 * 50 = 10
    // per second.
    const double k = period.flowSeconds < 2 ? 1.0 : 1.0 / period.flowSeconds;
    double quantity = period.meterSum;
    if (isMassInput(FlowInput())) {
        // The sum is in kg here: 1700 kg at 850 kg/m3 are 2 m3, which then go into the indicated
        // unit. A density that is not above zero gives no volume instead of a division by zero.
        const double flowingKg = DensityToKgPerM3(results_.flowingDensityOut, outputDensityRow);
        quantity = flowingKg > 0 ? period.meterSum / flowingKg * liquidFactors_.cubicMetresToIndicated : 0;
    }
    double* rates = results_.rates;
    // Each rate builds on the one before. With 100 indicated, a unit factor of 1, a ctpl of 0.98,
    // a meter factor of 1 and an S&W factor of 0.995, they are 100, 98, 98, 97.51 and 0.49. Net
    // and S&W add up to gross.
    rates[0] = liquidFactors_.indicatedRate * quantity * k;
    rates[1] = rates[0] * liquidFactors_.indicatedToStandardRate * correction.ctpl;
    rates[2] = correction.meterCorrectionFactor * rates[1];
    rates[3] = rates[2] * results_.swFactor;
    rates[4] = rates[2] - rates[3];
    // Each rate is checked by itself, so a bad ctpl zeroes the rates that depend on it and leaves
    // the indicated one.
    for (double& rate : results_.rates)
        rate = finiteOrZero(rate);

    data_.calc.uncorrectedRate = static_cast<float>(rates[0]);
    data_.flow.rate = data_.calc.correctedRate = static_cast<float>(rates[2]);
    const double shown = factors_.rateToShown(static_cast<float>(rates[2]));
    // The limits are compared with the rate as shown, after conversion. Both comparisons are
    // strict, so a rate equal to a limit sets neither flag.
    data_.flow.status.set(InputStatus::AboveHighLimit, shown > Liquid().grossFlowRateHighLimit);
    data_.flow.status.set(InputStatus::BelowLowLimit, shown < Liquid().grossFlowRateLowLimit);
    // Has to follow the rates, since the mass rate is calculated from results_.rates[2].
    data_.masses.massRate = CalcMassFlowRate();
}

// API gravity falls as density rises, so no single factor can convert it, and it gets a formula of
// its own. For plain units there are two factors only: any row but the input one is taken as the
// output row.
double CsuAga7LiqApp::DensityToKgPerM3(double density, u32 row) const
{
    switch (GetUnitsRow(row).unitCode) {
    case UnitCode::apiGravity: return kgPerM3FromApiGravity(density);
    case UnitCode::relativeDensity: return kgPerM3FromRelativeDensity(density);
    default:
        return density * (row == inputDensityRow ? liquidFactors_.inputDensityToKg : liquidFactors_.outputDensityToKg);
    }
}

float CsuAga7LiqApp::DensityInRow(double kgPerM3, u32 row) const
{
    switch (GetUnitsRow(row).unitCode) {
    case UnitCode::apiGravity: return static_cast<float>(apiGravityFromKgPerM3(kgPerM3));
    case UnitCode::relativeDensity: return static_cast<float>(relativeDensityFromKgPerM3(kgPerM3));
    default:
        // The inverse of DensityToKgPerM3, with the same choice of factor; a factor that is not
        // above zero yields 0.
        const double toKg = row == inputDensityRow ? liquidFactors_.inputDensityToKg : liquidFactors_.outputDensityToKg;
        return static_cast<float>(toKg > 0 ? kgPerM3 / toKg : 0);
    }
}

// Gross standard volume times base density, both at base conditions: 10 m3/h at 850 kg/m3 are 8500
// kg/h, which then go into the unit of the shown mass rate.
float CsuAga7LiqApp::CalcMassFlowRate() const
{
    const double kgPerM3 = DensityToKgPerM3(results_.baseDensityOut, outputDensityRow);
    const float cubicMetresPerHour = ConvertFromRow(static_cast<float>(results_.rates[2]), SuRow::rate,
                                                    {UnitCode::cubicMetre, UnitFlag::ones | UnitFlag::perHour});
    const auto kgPerHour = static_cast<float>(cubicMetresPerHour * kgPerM3);
    return finiteOrZero(
        ConvertToRowEntry(kgPerHour, {UnitCode::kg, UnitFlag::perHour}, GetUnitsRow(SuRow::shownMassRate)));
}

// Gives the energy rate in the units of its row. A heating value by volume is applied to the net
// rate; one by mass to the mass rate, which is gross and so is first reduced by the S&W factor.
float CsuAga7LiqApp::ReadU32()
{
    const UnitsRow to = GetUnitsRow(SuRow::shownEnergyRate);
    const auto heatingValue = static_cast<float>(calc_.heatingValue);
    if (!Liquid().heatingValueByMass)
        return ConvertEnergyRateFromVolume(heatingValue, static_cast<float>(results_.rates[3]), SuRow::rate, to);
    return ConvertEnergyRateFromMass(heatingValue, static_cast<float>(results_.swFactor) * CalcMassFlowRate(),
                                     SuRow::shownMassRate, to);
}

} // namespace qd
