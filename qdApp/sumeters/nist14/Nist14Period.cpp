/*
 * Calculates one period of a NIST14 run. `GetCalcInputs` first picks the isentropic exponent and
 * the viscosity, which may come from the flowing properties still held from the period before.
 * `CalculateAga3Flow` then renews the base properties if needed and the flowing ones each time,
 * and from their densities gets the mass rate and the volume rate. The two property blocks are
 * emptied before each call of the engine, so a zero in them stands for a value it did not give.
 */
#include "measurement/equations/MassFlow.h"
#include "measurement/equations/Nist14Flow.h"
#include "measurement/equations/OrificeFactors.h"
#include "sumeters/nist14/SuNist14App.h"

#include <cmath>

namespace qd {
namespace {

// A micropoise is 1e-6 poise and a centipoise 1e-2, so 110 micropoise are 0.011 centipoise.
constexpr double centipoisePerMicropoise = 1e-4;

double columnOf(const Nist14Results::Property& property, Nist14Column column)
{
    switch (column) {
    case Nist14Column::Whole: return property.total;
    case Nist14Column::Liquid: return property.liquid;
    case Nist14Column::Vapour: return property.vapour;
    }
    return 0; // a column that no write could store counts as missing
}

} // namespace

void CsuNist14App::GetCalcInputs()
{
    SuDpMeterRun::GetCalcInputs();
    ChooseTransportValues();
}

/// From the flowing properties of the period before, or from the settings; the engine's are missing where it gave 0.
void CsuNist14App::ChooseTransportValues()
{
    // After `ClearCalcData` this block is all zero, so both values count as missing until a period
    // has been calculated.
    const Nist14Results& last = nistResults_.flowing.results;
    const double k = columnOf(last.heatCapacityRatio, nist_.column);
    const double micropoise = columnOf(last.viscosity, nist_.column);
    // The two are taken or rejected as a pair: if only the viscosity is 0, the exponent of that
    // call is not used either.
    const bool missing = k == 0 || micropoise == 0;
    const Flags<Nist14Option> options = nist_.options;
    // With bit 0 clear the settings apply. With it set, good engine values apply, and missing ones
    // fall back to the settings unless bit 1 is set. In that last case neither branch runs, and
    // `calc_` keeps the pair it already holds.
    if (!options.has(Nist14Option::EngineTransportValues) || (missing && !options.has(Nist14Option::LastGoodOnError))) {
        calc_.specificHeatRatio = config_.analysis[AnalysisItem::SpecificHeatRatio];
        calc_.viscosity = config_.analysis[AnalysisItem::Viscosity];
    } else if (!missing) {
        calc_.specificHeatRatio = static_cast<float>(k);
        calc_.viscosity = units_.viscosity.back(static_cast<float>(micropoise * centipoisePerMicropoise));
    }
}

/// The gas of the period at base conditions when it or the settings changed, and at flowing conditions every period;
/// then the orifice equation in its mass form, and the volume at base conditions.
void CsuNist14App::CalculateAga3Flow(const EquationUnits& units)
{
    // The base properties come first because the flowing ones need `baseZ` for the
    // supercompressibility.
    if (calc_.gasChanged())
        CalculateBaseProperties(units);
    // Copied in every period, since the base density is carried over in `volumeState_` when the
    // engine was not called for it.
    calc_.baseDensity = volumeState_.baseDensity;
    CalculateFlowingProperties(units);

    const MeterGeometry geometry = GeometryAndCoefficients1992(units);
    // Preset because `ExpansionFactor` stores a term only on its 1992 path. A liquid, a run
    // without Y and the method of 2012 leave it at 1.
    calc_.expansionTerm = 1;
    calc_.expansionFactor = ExpansionFactor(units);
    calc_.flowTerm = FlowTerm(units);
    calc_.dischargeCoefficient =
        calc_.options.has(Option1992::UseCalculatedCd) ? DischargeCoefficient(geometry, units) : config_.calc.fixedCd;
    calc_.fw = calc_.factors.has(Factor1992::UseFw) ? WaterVapourFactor(units) : 1;

    float mass = nist14MassFlowKgPerHour(units.density(volumeState_.flowingDensity), calc_.dischargeCoefficient,
                                         geometry.elementSquared, geometry.velocityOfApproach, calc_.expansionFactor,
                                         units.dp(calc_.dp));
    if (calc_.options.has(Option1992::UseFaux))
        mass *= config_.calc.faux;
    calc_.massRate = mass * calc_.fw;

    // The volume is the mass over the base density: 1000 kg/h at 0.8 kg/m3 give 1250 m3/h. Without
    // a base density the volume rate is 0 and the status bit tells why, while the mass rate
    // stands.
    const float baseDensity = units.density(volumeState_.baseDensity);
    calc_.volumeRate = 0;
    if (baseDensity > 0)
        calc_.volumeRate = calc_.massRate / baseDensity;
    else
        calc_.status.set(CalcStatusBit::BaseCompressibilityFailed);
    results_.reynoldsNumber = finiteOrZero(ReynoldsFactor() * calc_.massRate);
}

/// The 21 components of the analysis; the engine's two further entries are not used.
std::array<double, nist14InputSlots> CsuNist14App::Composition() const
{
    // The zero initialisation is what gives the entries beyond the copied components their value
    // of 0.
    std::array<double, nist14InputSlots> percent{};
    std::copy_n(calc_.analysis.begin(), gasComponentCount, percent.begin());
    return percent;
}

/// A call that gives no base density leaves the recalculation asked for, so that the next period tries again.
void CsuNist14App::CalculateBaseProperties(const EquationUnits& units)
{
    calc_.status.clear(CalcStatusBit::Nx19ChoseGcnm);
    calc_.status.clear(CalcStatusBit::BaseCompressibilityFailed);
    calc_.baseZ = calc_.fpv = 1;

    Nist14PropertyBlock& block = nistResults_.base;
    block = {};
    block.status = static_cast<s32>(computeNist14Properties(units.absoluteTemperature(config_.calc.baseTemperature),
                                                            units.extensionPressure(config_.calc.basePressure),
                                                            Composition(), block.results));
    const Nist14Results& base = block.results;
    // Molar mass times molar density gives the mass density: 16.04 g/mol at 0.0423 mol/dm3 are
    // about 0.678 kg/m3, or 0.0424 lb/ft3. The result is then brought from pounds per cubic foot
    // into the run's own unit.
    volumeState_.baseDensity =
        finiteOrZero(units.poundsPerCubicFoot.back(nist14DensityLbPerFt3(base.molarMass.total, base.density.total)));
    calc_.baseZ = static_cast<float>(base.compressibility.total);
    // The bit is raised unless the fluid is wholly in the phase that the run measures. A gas run
    // with 0.97 vapour raises it, yet keeps its base density and does not ask for another
    // calculation.
    const double measured = IsGas() ? base.phaseFraction.vapour : base.phaseFraction.liquid;
    calc_.status.set(CalcStatusBit::BaseCompressibilityFailed, measured < 1);
    if (volumeState_.baseDensity > 0)
        calc_.settingsChanged = calc_.analysisChanged = false;
}

void CsuNist14App::CalculateFlowingProperties(const EquationUnits& units)
{
    Nist14PropertyBlock& block = nistResults_.flowing;
    block = {};
    block.status = static_cast<s32>(computeNist14Properties(units.absoluteTemperature(calc_.temperature),
                                                            units.extensionPressure(calc_.pressure), Composition(),
                                                            block.results));
    const Nist14Results& flowing = block.results;
    volumeState_.flowingDensity = finiteOrZero(
        units.poundsPerCubicFoot.back(nist14DensityLbPerFt3(flowing.molarMass.total, flowing.density.total)));

    const auto z = static_cast<float>(flowing.compressibility.total);
    // For a base Z of 0.998 and a flowing Z of 0.90 this is the root of 1.109, about 1.053. A
    // `baseZ` of 0 makes it 0, and a flowing Z of 0 makes it infinite or not a number; the test
    // below turns each of these into 1 with the failure bit set. The flowing density set above
    // stands either way.
    const auto fpv = static_cast<float>(std::sqrt(double{calc_.baseZ} / z));
    const bool usable = z > 0 && calc_.fpvMethod == FpvMethod::Nist14 && fpv > 0 && std::isfinite(fpv);
    calc_.flowingZ = usable ? z : 1;
    calc_.fpv = usable ? fpv : 1;
    calc_.status.set(CalcStatusBit::FlowingCompressibilityFailed, !usable);
    const double measured =
        calc_.method == CalcMethod::Nist14Liquid ? flowing.phaseFraction.liquid : flowing.phaseFraction.vapour;
    // An emptied block has a fraction of 0, so the bit is also set when the engine gave no phase
    // fractions.
    calc_.status.set(CalcStatusBit::FlowingInTwoPhases, measured < 1);
}

/// A liquid does not expand: its flow, its coefficient and register 7.30 all take Y = 1.
float CsuNist14App::ExpansionFactor(const EquationUnits& units)
{
    if (calc_.method == CalcMethod::Nist14Liquid || !calc_.factors.has(Factor1992::UseY))
        return 1;
    // The differential is converted to the unit of the static pressure, so that the two can be set
    // in proportion.
    const PressureDrop drop{units.dpToPressure(calc_.dp), calc_.pressure};
    const float k = calc_.specificHeatRatio;
    if (is2012Method(calc_.method))
        return expansionFactor2012(calc_.beta4, drop, k, calc_.status);
    calc_.expansionTerm = expansionFactorTerm(calc_.beta4, k, calc_.status);
    return nist14ExpansionFactor1992(calc_.expansionTerm, drop, calc_.status);
}

float CsuNist14App::FlowTerm(const EquationUnits& units) const
{
    // Needs the flowing density of this period, so `CalculateFlowingProperties` has to run before
    // it.
    return units.flowTermFactor * sqrtTwiceProduct(units.dp(calc_.dp), units.density(volumeState_.flowingDensity));
}

} // namespace qd
