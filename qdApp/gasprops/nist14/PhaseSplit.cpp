#include "gasprops/nist14/PengRobinson.h"
#include "gasprops/nist14/RachfordRice.h"
#include "gasprops/nist14/Raoult.h"
#include "gasprops/nist14/Saturation.h"
#include "gasprops/nist14/State.h"

#include <cmath>

namespace qd::nist14 {
namespace {

using enum Nist14PhaseState;

constexpr double startingLiquidFraction = 0.4f;
constexpr int firstDecidingPass = 4;
constexpr int lastPass = 50;
constexpr double tolerance = 1e-5;
constexpr double trivialSumTolerance = 2e-7;

PhaseSplit singlePhase(bool liquid, const PerComponent& z)
{
    return {liquid ? Liquid : Vapour, liquid ? 1.0 : 0.0, z, z};
}

PhaseSplit splitPureFluid(Nist14State& state)
{
    const double critical = state.reference.critical.temperature;
    const double vapourPressure = solveFluidSaturation(state.reference, state.temperature, state.status).pressure;
    if (state.temperature <= critical && state.pressure == vapourPressure)
        return {TwoPhase, 0.5, state.z, state.z};
    return singlePhase(state.temperature < critical && state.pressure > vapourPressure, state.z);
}

/// Outside the estimated two-phase range the ratios are taken in the middle of it, so that the flash starts from two
/// distinct phases.
PerComponent startingRatios(const Nist14State& state)
{
    const auto [bubble, dew] = nist14EstimateBubbleDew(state.components, state.z, state.temperature);
    const bool outside = state.pressure > bubble || state.pressure < dew;
    return nist14EstimateKValues(state.components, outside ? (bubble + dew) / 2 : state.pressure, state.temperature);
}

/// The feed splits when it is both past its dew point and short of its bubble point.
std::optional<Nist14PhaseState> judgePhases(const Nist14State& state, const PerComponent& k)
{
    double dewSum = 0;
    double bubbleSum = 0;
    for (size_t i = 0; i < state.components.count; ++i) {
        if (state.z[i] > 0) {
            dewSum += state.z[i] / k[i];
            bubbleSum += state.z[i] * k[i];
        }
    }
    const bool phasesAlike = std::abs(dewSum - 1) <= trivialSumTolerance && std::abs(dewSum - bubbleSum) < tolerance;
    if (phasesAlike || (bubbleSum > 1 && dewSum < 1))
        return Vapour;
    if (dewSum >= 1 && bubbleSum >= 1)
        return TwoPhase;
    if (dewSum > 1 && bubbleSum < 1)
        return Liquid;
    return std::nullopt;
}

/// The material balance. A trace of the absent phase is kept, so that the next pass can test whether it would grow.
PhaseSplit distribute(const Nist14State& state, const PerComponent& k, Nist14PhaseState phases, double liquidFraction)
{
    if (liquidFraction <= 0)
        liquidFraction = tracePhaseFraction;
    else if (liquidFraction >= 1)
        liquidFraction = 1 - tracePhaseFraction;

    PhaseSplit split{phases, liquidFraction};
    double liquidSum = 0;
    double vapourSum = 0;
    for (size_t i = 0; i < state.components.count; ++i) {
        split.x[i] = state.z[i] / (liquidFraction + (1 - liquidFraction) * k[i]);
        split.y[i] = k[i] * split.x[i];
        liquidSum += split.x[i];
        vapourSum += split.y[i];
    }
    for (size_t i = 0; i < state.components.count; ++i) {
        split.x[i] /= liquidSum;
        split.y[i] /= vapourSum;
    }
    return split;
}

/// An isothermal flash by successive substitution of the equilibrium ratios.
std::optional<PhaseSplit> flash(Nist14State& state)
{
    const PengRobinsonMixture mixture(state.components, state.pressure, state.temperature);
    RachfordRice balance(state.z, state.components.count, state.status);
    PengRobinsonEquilibrium equilibrium{.k = startingRatios(state)};
    PhaseSplit split{.liquidFraction = startingLiquidFraction};

    for (int pass = 0; pass <= lastPass; ++pass) {
        if (pass > 0)
            equilibrium = computePengRobinsonKValues(mixture, split.x, split.y);
        const std::optional<Nist14PhaseState> phases = judgePhases(state, equilibrium.k);
        if (!phases)
            return std::nullopt;

        const Nist14PhaseState previousPhases = split.phaseState;
        const double previousFraction = split.liquidFraction;
        double fraction = phases == Liquid ? 1 : 0;
        if (phases == TwoPhase)
            fraction = balance.solve(equilibrium.k, previousFraction, pass);
        split = distribute(state, equilibrium.k, *phases, fraction);

        const bool settled = pass >= firstDecidingPass && phases == previousPhases &&
                             std::abs(split.liquidFraction / previousFraction - 1) <= tolerance;
        if (settled && phases == TwoPhase)
            return split;
        if (settled)
            return singlePhase(nist14ChoosePrRoot(phases == Liquid ? equilibrium.liquid : equilibrium.vapour), state.z);
    }
    state.status |= Nist14Status::FlashNotConverged;
    return split;
}

/// The feed passed the freezing test, but a liquid that condenses from it holds more of the heavy components: when one
/// of them would freeze out of that liquid, the equations serve it no better than a frozen feed.
bool liquidFreezes(const Nist14State& state, const PhaseSplit& split)
{
    return split.phaseState == TwoPhase && split.liquidFraction >= tracePhaseFraction &&
           nist14AnyComponentFreezes(state.components, split.x, state.temperature);
}

} // namespace

bool nist14PhaseSplit(Nist14State& state)
{
    const std::optional<PhaseSplit> split = state.components.isPure() ? splitPureFluid(state) : flash(state);
    if (!split) {
        state.status |= Nist14Status::NoPhaseState;
        return false;
    }
    if (liquidFreezes(state, *split)) {
        state.status |= Nist14Status::OutOfRange;
        return false;
    }
    state.split = *split;
    return true;
}

} // namespace qd::nist14
