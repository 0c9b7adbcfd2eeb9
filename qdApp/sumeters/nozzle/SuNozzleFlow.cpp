/*
 * Calculates the flow of the nozzle run for gas and for water or steam. CalculateAga3Flow leads:
 * on water it first fills water_, then runs the base's sequence, and last turns the mass rate into
 * a volume rate. The other overrides replace single terms of the equation and hand the cases that
 * are not the nozzle's own back to SuDpMeterRun. Densities pass between them in water_, in kg/m3,
 * and in volumeState_, in the run's own unit.
 */
#include "gasprops/steam/WaterProperties.h"
#include "measurement/equations/MassFlow.h"
#include "measurement/equations/Nozzle.h"
#include "measurement/equations/OrificeFactors.h"
#include "sumeters/nozzle/SuNozzleApp.h"

#include <cmath>

namespace qd {

// False on water as well as for a gas without the calculation, so CalculateAga3Flow has to test
// for water before it falls back on the ideal gas density.
bool CsuNozzleApp::UsesCompressibility() const
{
    return !OnWater() && SuDpMeterRun::UsesCompressibility();
}

/// Water's flow follows the root of the differential alone, in mbar.
float CsuNozzleApp::ExtensionOf(float dp, float pressure, float temperature) const
{
    if (!OnWater())
        return SuDpMeterRun::ExtensionOf(dp, pressure, temperature);
    // The pressure and temperature play no part: 25 mbar gives 5 whatever they are.
    return std::sqrt(units_.dp(dp));
}

/// The orifice family's sequence, with the densities of water or steam from the table; the volume is that at base or
/// at flowing conditions, as the run is set.
void CsuNozzleApp::CalculateAga3Flow(const EquationUnits& units)
{
    // FlowTerm reads water_.flowing, so the densities of this period must be in place before the
    // sequence runs; otherwise it would use those of the period before.
    if (OnWater())
        TakeWaterProperties(units);
    SuDpMeterRun::CalculateAga3Flow(units);
    // A nozzle on gas measured without its expansion factor is flagged as one whose factor could not be formed.
    if (calc_.method == CalcMethod::Aga3_1992 && !OnWater() && !calc_.factors.has(Factor1992::UseY))
        calc_.status.set(CalcStatusBit::InvalidExpansionInputs);
    if (OnWater()) {
        // Set after the base's sequence, so that the table's densities stand whatever it left
        // here. VolumeDensity below reads them.
        volumeState_.baseDensity = units.density.back(water_.base);
        volumeState_.flowingDensity = units.density.back(water_.flowing);
        calc_.baseDensity = volumeState_.baseDensity;
        // The gas corrections are neutral for water, so they are reported as 1.
        calc_.fpv = calc_.flowingZ = 1;
        calc_.fw = 1;
    } else if (!nozzle_.volumeAtBase && !UsesCompressibility())
        volumeState_.flowingDensity = IdealGasFlowingDensity(units);
    const float density = units.density(VolumeDensity());
    // A density of zero gives a volume rate of 0 instead of a division by zero. A mass rate of 500
    // at a density of 1000 gives 0.5.
    calc_.volumeRate = density > 0 ? static_cast<float>(calc_.massRate / density) : 0;
}

void CsuNozzleApp::TakeWaterProperties(const EquationUnits& units)
{
    const TubeCalcSettings& settings = config_.calc;
    const UnitScale& lbm = units.poundsPerCubicFoot;
    const steam::WaterDensity base =
        steam::lookupWaterDensity(units.degF(settings.baseTemperature), units.psia(settings.basePressure));
    const steam::WaterDensityChoice choice{.useFixed = nozzle_.useFixedWaterDensity != 0,
                                           .useFixedOnError = nozzle_.fixedWaterDensityOnError != 0,
                                           .fixedLbmPerFt3 = lbm(nozzle_.fixedWaterDensity)};
    const steam::FlowingWaterDensity flowing =
        steam::flowingWaterDensity(units.degF(calc_.temperature), units.psia(calc_.pressure), choice);
    // One bit tells of the table and of the viscosity: each may only set it.
    if (flowing.outOfTable)
        calc_.status.set(CalcStatusBit::CoefficientNotSettled);
    // The table answers in lb/ft3. Each density goes back to the run's own unit and from there to
    // kg/m3: 62.4 lb/ft3 becomes about 1000 kg/m3.
    water_ = {.base = units.density(lbm.back(base.lbmPerFt3)), .flowing = units.density(lbm.back(flowing.lbmPerFt3))};

    // Cleared before the return below, so both flags drop whether or not the viscosity is
    // calculated.
    calc_.settingsChanged = calc_.analysisChanged = false;
    // Without the calculation calc_.viscosity keeps the value it had.
    if (!nozzle_.calculateWaterViscosity)
        return;
    constexpr float kelvinAtZeroDegC = 273.15f;
    const float kelvin = units.temperature(calc_.temperature) + kelvinAtZeroDegC;
    const float bar = units.extensionPressure(calc_.pressure);
    // Takes the flowing density in kg/m3, so water_ must be assigned first.
    const steam::WaterViscosity viscosity = steam::waterViscosity(kelvin, bar, water_.flowing);
    if (!viscosity.inRange)
        calc_.status.set(CalcStatusBit::CoefficientNotSettled);
    calc_.viscosity = units.viscosity.back(viscosity.centipoise);
}

/// The nozzle's own form under method 2, where water and steam do not expand.
float CsuNozzleApp::ExpansionFactor(const EquationUnits& units)
{
    if (calc_.method != CalcMethod::Aga3_1992)
        return SuDpMeterRun::ExpansionFactor(units);
    if (OnWater())
        return 1;
    // The differential is brought to the pressure's unit, since the two are compared as a ratio.
    return nozzleExpansibility(calc_.beta4, {units.dpToPressure(calc_.dp), calc_.pressure}, calc_.specificHeatRatio,
                               calc_.status);
}

float CsuNozzleApp::FlowTerm(const EquationUnits& units) const
{
    if (!OnWater())
        return SuDpMeterRun::FlowTerm(units);
    return units.flowTermFactor * waterNozzleFlowTerm(units.dp(calc_.dp), water_.flowing);
}

float CsuNozzleApp::DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units)
{
    if (calc_.method != CalcMethod::Aga3_1992)
        return SuDpMeterRun::DischargeCoefficient(geometry, units);

    // Needs calc_.expansionFactor and calc_.flowTerm of this period already in place.
    calc_.reynoldsTerm =
        reynoldsFlowTerm(calc_.expansionFactor, units.viscosity(calc_.viscosity),
                         reynoldsNumberFactor(geometry, metricReynoldsConstant), calc_.flowTerm, calc_.status);
    // The mass flow as if the coefficient were 1. Flow and Reynolds number both grow in proportion
    // to the coefficient, so the solver can scale this one figure: 1,000,000 at a coefficient of 1
    // means 990,000 at 0.99.
    const float atUnitCd =
        massFlowRate(units.constants().flowConstant, 1, geometry, calc_.flowTerm, calc_.expansionFactor);
    const SolvedCoefficient cd = solveNozzleCoefficient(geometry.beta, atUnitCd * ReynoldsFactor(), calc_.status);
    calc_.iterations = cd.iterations;
    return cd.value;
}

float CsuNozzleApp::IdealGasFlowingDensity(const EquationUnits& units) const
{
    const float offset = unitSystemConstants(units.system).absoluteZeroOffset;
    const TubeCalcSettings& settings = config_.calc;
    // Scales the base density by the ratios of absolute temperature and of pressure, so the result
    // stays in the base density's unit. With 0.8 at base, 288 K at base against 320 K flowing, and
    // ten times the base pressure, it is 0.8 * 0.9 * 10 = 7.2.
    return volumeState_.baseDensity * (units.temperature(settings.baseTemperature) + offset) *
           units.pressure(calc_.pressure) /
           ((units.temperature(calc_.temperature) + offset) * units.pressure(settings.basePressure));
}

float CsuNozzleApp::VolumeDensity() const
{
    return nozzle_.volumeAtBase ? volumeState_.baseDensity : volumeState_.flowingDensity;
}

} // namespace qd
