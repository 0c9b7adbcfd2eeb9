/*
 * Turns a period's averages in `calc_` into mass and volume rates by the orifice equation. The
 * steps pass their results on through `calc_` and `volumeState_`, so their order matters: gas
 * properties, then geometry, expansion factor, flow term and discharge coefficient. Kept values
 * are mostly in the run's units; `units` converts them for the equations and its `back` functions
 * convert results for keeping. The base properties of the gas are worked out only when it has
 * changed, the flowing ones in each calculation.
 */
#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/equations/MassFlow.h"
#include "measurement/equations/OrificeFactors.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {
namespace {

// The compressibility given here is that of air, not of the gas; the gas's own base value,
// `calc_.baseZ`, is passed separately where a density needs it.
GasConditions baseConditions(const TubeCalcSettings& settings, const EquationUnits& units)
{
    return {units.temperature(settings.baseTemperature), units.pressure(settings.basePressure),
            settings.airCompressibility};
}

} // namespace

void Caga3App::CalculateAga3Flow(const EquationUnits& units)
{
    ComputeGasFactors();
    CalculateGasProperties(units);
    // Copied only now, as the gas properties may have renewed it. With an unchanged gas it is
    // still the value of an earlier period.
    calc_.baseDensity = volumeState_.baseDensity;

    const MeterGeometry geometry = GeometryAndCoefficients1992(units);
    // ExpansionFactor writes this term for some methods only, so without the reset a term from an
    // earlier period could stay.
    calc_.expansionTerm = 1;
    calc_.expansionFactor = calc_.factors.has(Factor1992::UseY) ? ExpansionFactor(units) : 1;
    // Must precede the discharge coefficient, which reads both this term and the expansion factor
    // from `calc_`.
    calc_.flowTerm = FlowTerm(units);
    calc_.dischargeCoefficient =
        calc_.options.has(Option1992::UseCalculatedCd) ? DischargeCoefficient(geometry, units) : config_.calc.fixedCd;
    calc_.fw = calc_.factors.has(Factor1992::UseFw) ? WaterVapourFactor(units) : 1;
    const OrificeRates rates =
        orificeRates(geometry, {.flowConstant = units.constants().flowConstant,
                                .coefficient = calc_.dischargeCoefficient,
                                .flowTerm = calc_.flowTerm,
                                .expansionFactor = calc_.expansionFactor,
                                .faux = calc_.options.has(Option1992::UseFaux) ? config_.calc.faux : 1,
                                .fw = calc_.fw,
                                .baseDensity = units.density(calc_.baseDensity)});
    // Both rates are still in the units of the equations. They have to be converted to the run's
    // unit before UpdateCPrime uses the volume rate.
    calc_.massRate = rates.massPerHour;
    calc_.volumeRate = rates.volumePerHour;
}

void Caga3App::ComputeGasFactors()
{
    if (!gasFactors_ || !gasFactors_->CalculationEnabled())
        return;
    // The result is merged in, so that a change noted earlier is not lost. A new analysis from
    // here has the gas characterised again in this same calculation.
    calc_.analysisChanged |= UpdateGasFactors(calc_.analysis, calc_.pressure, calc_.temperature, calc_.gasChanged());
    // Where the gas factors have no value to offer, the one already in `calc_` stays in force.
    calc_.heatingValue = gasFactors_->HeatingValueForMeterRun().value_or(calc_.heatingValue);
    SetRelativeDensity(gasFactors_->RelativeDensityForMeterRun().value_or(calc_.relativeDensity));
}

// The root is kept beside the value because FlowTerm reads only the root: 0.64 is stored with 0.8.
// Setting the relative density without it would leave the flow at the old gas.
void Caga3App::SetRelativeDensity(float relativeDensity)
{
    calc_.relativeDensity = relativeDensity;
    calc_.rootRelativeDensity = std::sqrt(relativeDensity);
}

void Caga3App::CalculateGasProperties(const EquationUnits& units)
{
    if (calc_.gasChanged())
        BaseCompressibility1992(units);
    // Here the relative density follows from the base density, the reverse of the usual direction,
    // and replaces what ComputeGasFactors set. It is done even for an unchanged gas, since `calc_`
    // may have received another relative density meanwhile.
    if (config_.density.baseSource == DensitySource::Aga8Detail)
        SetRelativeDensity(relativeDensityFromDensity(units.system, baseConditions(config_.calc, units),
                                                      units.density(volumeState_.baseDensity)));

    const bool used = UsesCompressibility();
    const FlowingCompressibility flowing = used ? FlowingCompressibility1992(units) : FlowingCompressibility{};
    calc_.fpv = flowing.fpv;
    calc_.flowingZ = flowing.z;
    // Only some results bring a base value of their own; otherwise the one from the last
    // characterisation stays.
    calc_.baseZ = flowing.nx19BaseZ.value_or(calc_.baseZ);
    calc_.status.set(CalcStatusBit::FlowingCompressibilityFailed, flowing.failed);
    // Comes last, as the density is computed from the two compressibilities just stored.
    UpdateFlowingDensity(units, used && isCompressibilityMethod(calc_.fpvMethod));
}

bool Caga3App::UsesCompressibility() const
{
    const bool useFpv =
        Uses1985() ? config_.calc.factors1985.has(Factor1985::UseFpv) : calc_.factors.has(Factor1992::UseFpv);
    // Densities by the detail method are read from `calc_.detail`, so the calculation has to run
    // for them even with the Fpv factor off. FlowTerm then still takes 1 for the factor.
    return useFpv || config_.density.needsAga8Detail();
}

float Caga3App::HeatingValueBtuPerScf() const
{
    return calc_.heatingValue * unitSystemConstants(calc_.unitSystem).heatingValueFactor;
}

// Built afresh for each use, so it sees the current relative density and the method that the
// characterisation settled on. Its temperatures and pressures are in degrees Fahrenheit and psia
// whatever the run's units are.
Compressibility Caga3App::Gas(const EquationUnits& units)
{
    return {.method = calc_.fpvMethod,
            .composition = compositionOf(calc_.analysis),
            .relativeDensity = calc_.relativeDensity,
            .btuPerScf = HeatingValueBtuPerScf(),
            .baseDegF = units.degF(config_.calc.baseTemperature),
            .basePsia = units.psia(config_.calc.basePressure),
            .ft = calc_.ft,
            .fp = calc_.fp,
            .gross = gross_,
            .detail = calc_.detail,
            .sgerg = fpv_};
}

void Caga3App::BaseCompressibility1992(const EquationUnits& units)
{
    // A heating value per mass needs the base density first, and the detail method gives it afterwards.
    UpdateBaseDensity(units);
    // With compressibility unused, the result carries the present method, so that storing it below
    // leaves the method as it was.
    const BaseCompressibility base =
        UsesCompressibility() ? Gas(units).characterize(calc_.meterOptions.has(MeterOption::AttachedToStream))
                              : BaseCompressibility{.method = calc_.fpvMethod};
    UpdateBaseDensity(units);

    calc_.baseZ = base.z;
    // The characterisation may have picked another method than the one set; the flowing
    // calculation must go on with that one.
    calc_.fpvMethod = base.method;
    calc_.status.set(CalcStatusBit::Nx19ChoseGcnm, base.choseGcnm);
    calc_.status.set(CalcStatusBit::BaseCompressibilityFailed, base.failed);
    // Cleared after a failed characterisation too, so it is not repeated until the gas or the
    // settings change again.
    calc_.settingsChanged = calc_.analysisChanged = false;
}

FlowingCompressibility Caga3App::FlowingCompressibility1992(const EquationUnits& units)
{
    return Gas(units).at(units.degF(calc_.temperature), units.psia(calc_.pressure));
}

void Caga3App::UpdateBaseDensity(const EquationUnits& units)
{
    const DensityChoices choices{.source = config_.density.baseSource,
                                 .aga8Detail = units.density(units.poundsPerCubicFoot.back(calc_.detail.massB)),
                                 .user = units.density(config_.density.userBaseDensity)};
    // A result that is not finite is kept as zero, so neither NaN nor infinity reaches the later
    // steps as a base density.
    volumeState_.baseDensity = finiteOrZero(units.density.back(
        baseDensity(units.system, baseConditions(config_.calc, units), calc_.relativeDensity, choices)));
}

void Caga3App::UpdateFlowingDensity(const EquationUnits& units, bool compressibilityUsed)
{
    // The detail method gives pounds per cubic foot, hence two conversions: first to the run's
    // unit, then to that of the equations. The source decides which of the candidates counts.
    const DensityChoices choices{.source = config_.density.flowingSource,
                                 .aga8Detail = units.density(units.poundsPerCubicFoot.back(calc_.detail.mass)),
                                 .user = units.density(config_.density.userFlowingDensity),
                                 .live = units.density(volumeState_.liveFlowingDensity)};
    const GasConditions flowing{units.temperature(calc_.temperature), units.pressure(calc_.pressure), calc_.flowingZ};
    volumeState_.flowingDensity =
        units.density.back(flowingDensity(units.system, baseConditions(config_.calc, units), calc_.relativeDensity,
                                          calc_.baseZ, flowing, choices, compressibilityUsed));
}

MeterGeometry Caga3App::GeometryAndCoefficients1992(const EquationUnits& units)
{
    const TubeCalcSettings& settings = config_.calc;
    // The diameters come from the settings and not from `calc_`, where KeepGeometry puts the
    // corrected ones: starting from those would add the thermal expansion again in every period.
    // Bore and pipe each have their own reference temperature.
    const FlowingGeometry flowing =
        orificeGeometryAt({units.length(settings.orificeDiameter), units.expansion(settings.orificeExpansion),
                           units.orificeReferenceTemperature(calc_.orificeReferenceTemperature)},
                          {units.length(settings.pipeDiameter), units.expansion(settings.pipeExpansion),
                           units.pipeReferenceTemperature(calc_.pipeReferenceTemperature)},
                          units.temperature(calc_.temperature), units.constants().lengthFactor);
    calc_.status.set(flowing.status);
    KeepGeometry(flowing.geometry, units);
    return flowing.geometry;
}

void Caga3App::KeepGeometry(const MeterGeometry& geometry, const EquationUnits& units)
{
    // The diameters go back to the run's units, but the squared bore stays in those of the
    // equations. The ratios have no unit: a bore of 2 in a pipe of 4 gives beta 0.5, beta2 0.25,
    // beta4 0.0625 and a velocity of approach factor of about 1.033.
    calc_.orificeDiameter = units.length.back(geometry.element);
    calc_.pipeDiameter = units.length.back(geometry.pipe);
    calc_.boreSquared = geometry.elementSquared;
    calc_.beta = geometry.beta;
    calc_.beta2 = geometry.beta2;
    calc_.beta4 = geometry.beta4;
    calc_.velocityOfApproach = geometry.velocityOfApproach;
}

float Caga3App::ExpansionFactor(const EquationUnits& units)
{
    if (calc_.method == CalcMethod::Iso5167)
        return calc_.expansionFactor; // left to the classes that offer the method
    // Needs `beta4` from this period's geometry. The differential is brought to the unit of the
    // static pressure, as the two are compared: 100 inches of water are about 3.61 psi, which is
    // 0.01 of 361 psia.
    const Aga3Expansion y =
        aga3Expansion(is2012Method(calc_.method) ? Aga3Edition::Of2012 : Aga3Edition::Of1992, calc_.beta4,
                      {units.dpToPressure(calc_.dp), calc_.pressure}, calc_.specificHeatRatio);
    calc_.status.set(y.status);
    if (!is2012Method(calc_.method))
        calc_.expansionTerm = y.term;
    return y.factor;
}

float Caga3App::FlowTerm(const EquationUnits& units) const
{
    // With a density from another source, the term comes from the averaged differential and that
    // density, and the extension plays no part. A differential of 50 and a density of 4 give the
    // root of 400, 20, before the unit factor.
    if (config_.density.flowingSource != DensitySource::RelativeDensity)
        return units.flowTermFactor * sqrtTwiceProduct(units.dp(calc_.dp), units.density(volumeState_.flowingDensity));
    return units.flowTermFactor * flowEquationFactor(units.constants().airMolarMass, units.constants().gasConstant,
                                                     config_.calc.airCompressibility, calc_.extension,
                                                     calc_.rootRelativeDensity,
                                                     calc_.factors.has(Factor1992::UseFpv) ? calc_.fpv : 1);
}

float Caga3App::DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units)
{
    // The coefficient depends on the Reynolds number and so on the flow itself, which is why it is
    // found by iteration. The flow term and expansion factor are read from `calc_` and must belong
    // to this period.
    const Aga3Coefficient cd = aga3Coefficient(geometry, {.inch = units.constants().lengthFactor,
                                                          .reynoldsConstant = units.constants().reynoldsConstant,
                                                          .viscosity = units.viscosity(calc_.viscosity),
                                                          .expansionFactor = calc_.expansionFactor,
                                                          .flowTerm = calc_.flowTerm});
    // These terms share their storage with those of ISO 5167, so they are meaningful only after
    // this coefficient was calculated.
    calc_.aga3Terms = cd.terms;
    calc_.reynoldsFactor = cd.reynoldsFactor;
    calc_.reynoldsTerm = cd.reynoldsTerm;
    calc_.status.set(cd.status);
    calc_.iterations = cd.cd.iterations;
    return cd.cd.value;
}

float Caga3App::WaterVapourFactor(const EquationUnits& units) const
{
    // Without a fixed content the gas is taken as saturated with water at the period's average
    // pressure and temperature.
    const float content = calc_.useFixedWaterContent
                              ? units.poundsPerMmscf(calc_.analysis[AnalysisItem::WaterContent])
                              : calcSaturatedWaterContent(units.psia(calc_.pressure), units.degF(calc_.temperature));
    return waterVapourFactor(content, units.poundsPerMmscf(calc_.analysis[AnalysisItem::WaterContentBias]),
                             units.psia(config_.calc.basePressure));
}

double Caga3App::ComputeSpeedOfSound()
{
    // Uses the composition that the last calculation left in `calc_`, which the detail method may
    // have scaled.
    return SpeedOfSoundIn(calc_.analysis);
}

} // namespace qd
