/*
 * Runs a cone meter on top of the shared differential-pressure run. CalculateAga3Flow has the gas
 * factors and properties worked out, converts settings and measured values through EquationUnits,
 * makes one call to coneFlow and spreads the answer over calc_ and results_. Both methods pass
 * through that call and read the same settings, so the method code alone picks the equation.
 */
#include "sumeters/cone/SuConeApp.h"

#include "framework/AppCatalog.h"

namespace qd {
namespace {

/// Hosts of the cone find it in the calculation block, whatever the units: deg C.
constexpr float metricReferenceTemperature = 20;

} // namespace

void addConeApps(AppCatalog& catalog)
{
    catalog.add<CsuConeApp>(AppType::ConeRun);
}

CsuConeApp::CsuConeApp(const AppSetup& setup)
    : SuDpMeterRun(setup, AppType::ConeRun, fileVersion, "SuVCone", UnitSystem::Us)
{
}

void CsuConeApp::SetDefaultSettings()
{
    // The base goes first, so that its own defaults cannot replace the two values set below.
    SuDpMeterRun::SetDefaultSettings();
    config_.calc.meterKind = MeterKind::Cone;
    config_.calc.fixedCd = 0.8f;
}

AllowedValueMasks CsuConeApp::OfferedValues() const
{
    return offeredMasks(offeredFpvMethods, offering(CalcMethod::Aga3_1992, CalcMethod::Iso5167), UnitSystem::Us,
                        MeterKind::Cone);
}

/// Whatever kind a file gave the run.
void CsuConeApp::StartMeter(bool configured)
{
    SuDpMeterRun::StartMeter(configured);
    config_.calc.meterKind = MeterKind::Cone;
}

std::string CsuConeApp::GetPartNumber() const
{
    const AppLock lock(*this);
    return config_.calc.method == CalcMethod::Aga3_1992 ? PartNumberEdition(0) : std::string{};
}

float CsuConeApp::ShownReferenceTemperature() const
{
    return metricReferenceTemperature;
}

void CsuConeApp::ClearCalcData()
{
    SuDpMeterRun::ClearCalcData();
    // AccumulatorArea saves both of these, so left alone they would go back into the data file
    // after a clear.
    kept_ = {};
    lastDay_ = {};
}

bool CsuConeApp::Calculates(CalcMethod method) const
{
    return method == CalcMethod::Aga3_1992 || method == CalcMethod::Iso5167;
}

/// The two methods share their settings: nothing to convert.
bool CsuConeApp::ChangeCalcMethod(CalcMethod from, CalcMethod to)
{
    // A refused method leaves the setting untouched. False also comes back when from equals to, so
    // the result tells whether the method changed, not whether it was accepted.
    if (!Calculates(to))
        return false;
    config_.calc.method = to;
    return from != to;
}

float CsuConeApp::ConeFlowTerm(const EquationUnits& units) const
{
    if (config_.density.flowingSource != DensitySource::RelativeDensity)
        return coneDensityFlowTerm(units.density(volumeState_.flowingDensity), units.dp(calc_.dp));
    // With the factor switched off a neutral 1 goes in, whatever calc_.fpv holds.
    const float fpv = calc_.factors.has(Factor1992::UseFpv) ? calc_.fpv : 1;
    return coneGasFlowTerm(calc_.extension, calc_.relativeDensity, config_.calc.airCompressibility, fpv);
}

/// The table was drawn up for the gas of the relative density at the period's conditions, whatever the density
/// sources say; without a compressibility the gas is taken as ideal.
float CsuConeApp::GasDensityOfTable(const EquationUnits& units) const
{
    // Zero, a negative number and NaN all fail the comparison and give 1; 0.9 is passed on as it
    // is.
    const float z = calc_.flowingZ > 0 ? calc_.flowingZ : 1;
    return calcGasFlowingDensity(calc_.relativeDensity, units.psia(calc_.pressure),
                                 units.absoluteTemperature(calc_.temperature), z);
}

void CsuConeApp::CalculateAga3Flow(const EquationUnits& units)
{
    ComputeGasFactors();
    CalculateGasProperties(units);
    calc_.baseDensity = volumeState_.baseDensity;
    calc_.expansionTerm = 1;
    calc_.flowTerm = ConeFlowTerm(units);
    calc_.fw = calc_.factors.has(Factor1992::UseFw) ? WaterVapourFactor(units) : 1;

    const TubeCalcSettings& settings = config_.calc;
    // The orifice's diameter, expansion and reference temperature describe the cone here. The
    // auxiliary and water vapour factors go in as 1 when they are switched off.
    const ConeFlow flow =
        coneFlow({.method = calc_.method == CalcMethod::Iso5167 ? ConeMethod::Iso5167Orifice : ConeMethod::Cone,
                  .cone = {units.length(settings.orificeDiameter), units.expansion(settings.orificeExpansion),
                           units.orificeReferenceTemperature(calc_.orificeReferenceTemperature)},
                  .pipe = {units.length(settings.pipeDiameter), units.expansion(settings.pipeExpansion),
                           units.pipeReferenceTemperature(calc_.pipeReferenceTemperature)},
                  .flowingDegF = units.degF(calc_.temperature),
                  .psia = units.psia(calc_.pressure),
                  .inchesOfWater = units.dp(calc_.dp),
                  .isentropicExponent = calc_.specificHeatRatio,
                  .viscosityCp = units.viscosity(calc_.viscosity),
                  .flowingLbmPerFt3 = GasDensityOfTable(units),
                  .flowTerm = calc_.flowTerm,
                  .table = &cone_.table,
                  .calculateCoefficient = calc_.options.has(Option1992::UseCalculatedCd),
                  .fixedCoefficient = settings.fixedCd,
                  .taps = calc_.taps,
                  .fixedReynolds = su_.fixedReynoldsNumber,
                  .useExpansion = calc_.factors.has(Factor1992::UseY),
                  .auxiliaryFactor = calc_.options.has(Option1992::UseFaux) ? settings.faux : 1,
                  .waterVapourFactor = calc_.fw});

    calc_.status.set(flow.status);
    KeepGeometry(flow.geometry, units);
    calc_.expansionFactor = flow.expansion;
    calc_.dischargeCoefficient = flow.coefficient.value;
    calc_.iterations = flow.coefficient.iterations;
    calc_.massRate = flow.massLbmPerHour;
    const float baseDensity = units.density(calc_.baseDensity);
    // Dividing lbm/h by lbm/ft3 gives ft3/h: 4500 at a base density of 0.045 is 100000. Without a
    // positive base density the volume rate is 0, while the mass rate stands.
    calc_.volumeRate = baseDensity > 0 ? flow.massLbmPerHour / baseDensity : 0;
    // CalcExtension saves this number, so an infinite or NaN result is kept as 0.
    results_.reynoldsNumber = finiteOrZero(flow.reynoldsNumber);
}

} // namespace qd
