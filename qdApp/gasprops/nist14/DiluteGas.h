#pragma once

#include "gasprops/nist14/Components.h"

/// \file
/// Chapman-Enskog theory of a dilute gas of Lennard-Jones molecules. Viscosities are in micropoise.

namespace qd::nist14 {

enum class Collision {
    Diffusion, ///< Omega(1,1)*
    Viscosity, ///< Omega(2,2)*
};

/// The reduced collision integral at T / (epsilon/k), by Neufeld, Janzen and Aziz (1972).
double nist14CollisionIntegral(Collision kind, double reducedTemperature);

double computeDiluteGasViscosity(const Nist14CurrentFluid& fluid, double temperature);

/// Of a mixture, in the first approximation.
double computeDiluteGasViscosity(const Nist14Components& components, const PerComponent& x, double temperature);

} // namespace qd::nist14
