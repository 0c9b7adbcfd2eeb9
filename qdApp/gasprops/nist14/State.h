#pragma once

#include "gasprops/nist14/Mixing.h"
#include "gasprops/nist14/Nist14.h"

/// \file
/// The state of one calculation, and the three steps that lead it from the inputs to the results.

namespace qd::nist14 {

enum class Nist14PhaseState : int32_t { Vapour, Liquid, TwoPhase };

struct PhaseSplit {
    Nist14PhaseState phaseState = Nist14PhaseState::Vapour;
    double liquidFraction = 0; ///< moles of liquid per mole of mixture
    PerComponent x{};          ///< composition of the liquid
    PerComponent y{};          ///< composition of the vapour
};

/// A phase with a smaller share of the moles counts as absent.
constexpr double tracePhaseFraction = 2e-7;

/// Serves one calculation; nothing is carried into the next.
struct Nist14State {
    Nist14Status status = Nist14Status::Ok;
    double temperature = 0;
    double pressure = 0;
    Nist14Components components;
    std::array<size_t, maxComponents> inputSlots{}; ///< where each component stands in the caller's analysis
    PerComponent z{};                               ///< overall mole fractions
    Nist14CurrentFluid reference{};                 ///< propane; for a single component, that component
    PhaseSplit split;
};

/// Fills a new state from the inputs. False, with the reason in the status, when there is nothing to compute.
bool nist14PrepareMixture(Nist14State& state, double temperature, double pressure,
                          std::span<const double, nist14InputSlots> molePercent);

/// Decides which phases there are and what they hold. False, with the reason in the status, when none fits.
bool nist14PhaseSplit(Nist14State& state);

/// Evaluates each phase that is present, and writes them and their total.
void nist14AssembleResults(Nist14State& state, Nist14Results& results);

/// True when the temperature and pressure are in range and no component freezes out. Lifts a pressure of 0 or less to
/// that of a good vacuum.
bool nist14CheckConditions(const Nist14Components& components, const PerComponent& x, double temperature,
                           double& pressure);

/// True when a component of a liquid of composition x is beyond what can stay dissolved at the temperature.
bool nist14AnyComponentFreezes(const Nist14Components& components, const PerComponent& x, double temperature);

} // namespace qd::nist14
