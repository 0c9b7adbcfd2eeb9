/*
 * Solves the equation of state at base and then at flowing conditions, repeating only the steps
 * whose inputs have changed. The order matters because both solutions share one set of temperature
 * terms: the base solution overwrites them, and they must end at the flowing temperature for the
 * later queries at a given density. A change of flowing pressure alone costs one density search.
 */
#include "gasprops/speedofsound/Aga10Detail.h"

#include "gasprops/GasState.h"

#include <cmath>
#include <numeric>

namespace qd {
namespace {

constexpr double megapascalPerPascal = 1e-6;

/// By more than 0.001 K or 0.001 Pa.
bool moved(double now, double before)
{
    // The negated comparison makes a NaN count as moved. Since callers compare with the value last
    // solved for, small drifts add up: after 300 K, 300.0006 is not a move but 300.0012 is.
    return !(std::abs(now - before) <= 0.001);
}

Aga10Status statusOf(aga8::SearchEnd end)
{
    if (end == aga8::SearchEnd::Solved)
        return Aga10Status::Normal;
    return end == aga8::SearchEnd::PressureNotRising ? Aga10Status::PressureNotRising : Aga10Status::IterationLimit;
}

} // namespace

void CAga10Detail::Compute(CAga10State& state)
{
    // Each step that runs makes all those after it run.
    bool stale = state.force || !valid_ || CompositionChanged(state);
    if (stale)
        CharacterizeMixture(state);

    stale = stale || moved(state.basePa, basePa_) || moved(state.baseKelvin, baseKelvin_);
    if (stale) {
        basePa_ = state.basePa;
        baseKelvin_ = state.baseKelvin;
        ComputeTemperatureTerms(baseKelvin_);
        const Solution base = SolveDensity(state, baseKelvin_, basePa_);
        state.Zb = base.Z;
        state.baseMolarDensity = base.molarDensity;
        state.baseMassDensity = base.massDensity;
        ComputeRelativeDensity(state);
    }

    stale = stale || moved(state.flowingKelvin, termsKelvin_);
    if (stale)
        ComputeTemperatureTerms(state.flowingKelvin);

    if (stale || moved(state.flowingPa, flowingPa_)) {
        flowingPa_ = state.flowingPa;
        const Solution flowing = SolveDensity(state, state.flowingKelvin, flowingPa_);
        state.Zf = flowing.Z;
        state.flowingMolarDensity = flowing.molarDensity;
        state.flowingMassDensity = flowing.massDensity;
    }

    // An empty mixture has molar mass 0 and ends here too. Leaving valid_ false makes the next run
    // recompute everything, even with unchanged inputs.
    valid_ = state.molarMass > 0 && state.Zb > 0 && state.Zf > 0;
    if (valid_) {
        state.Fpv = std::sqrt(state.Zb / state.Zf);
    } else {
        state.status = Aga10Status::NegativeCompressibility;
        state.Zb = state.Zf = state.Fpv = 0;
    }
    state.force = false;
}

void CAga10Detail::CharacterizeMixture(CAga10State& state)
{
    // Kept as given, not normalised, because the next run compares its raw input with them. Only
    // the copy below is scaled to a sum of 1.
    fractions_ = state.fractions;
    for (size_t i = 0; i < gasComponentCount; ++i)
        logFractions_[i] = fractions_[i] > 0 ? std::log(fractions_[i]) : 0;
    if (!isGasMixture<double>(fractions_)) {
        mixture_ = {};
        state.molarMass = 0;
        return;
    }
    auto x = fractions_;
    for (double& fraction : x)
        fraction = std::fmax(fraction, 0);
    const double sum = std::accumulate(x.begin(), x.end(), 0.0);
    for (double& fraction : x)
        fraction /= sum;
    mixture_ = aga8::characterize(x);
    state.molarMass = aga8::molarMass(x);
}

void CAga10Detail::ComputeTemperatureTerms(double kelvin)
{
    termsKelvin_ = kelvin;
    isotherm_ = {mixture_, kelvin};
    firstDerivative_ = {mixture_, kelvin};
    secondDerivative_ = {mixture_, kelvin};
}

CAga10Detail::Solution CAga10Detail::SolveDensity(CAga10State& state, double kelvin, double pascal) const
{
    const double MPa = pascal * megapascalPerPascal;
    const auto density = solveDensity(mixture_, isotherm_, kelvin, MPa, aga8::Stride::DoublesAfterLimit);
    state.status = statusOf(density.end);
    const double Z = ComputeZ(density.value);
    // Z comes from the current isotherm, so the temperature terms must already be those of kelvin.
    // The mass density follows from the pressure asked for, and agrees with the molar density only
    // as far as the search matched that pressure.
    return {Z, density.value, MPa * state.molarMass / (Z * kelvin * gasConstantMPa)};
}

void CAga10Detail::ComputeRelativeDensity(CAga10State& state)
{
    constexpr double airMolarMass = 28.96256;
    const double T = state.baseKelvin;
    const double airB = -0.12527 + 5.91e-4 * T - 6.62e-7 * T * T;
    // Air's compressibility from its second virial coefficient: at 288.15 K and 101325 Pa, airB is
    // about -0.00994 and airZ about 0.9996.
    const double airZ = 1 + airB * state.basePa * megapascalPerPascal / (gasConstantMPa * T);
    state.idealRelativeDensity = state.molarMass / airMolarMass;
    state.realRelativeDensity = state.idealRelativeDensity * airZ / state.Zb;
}

} // namespace qd
