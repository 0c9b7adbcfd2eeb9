#pragma once

#include "gasprops/nist14/State.h"

namespace qd::nist14 {

/// What density adds to the viscosity of the dilute gas (Hanley, McCarty and Haynes); micropoise.
double nist14ExcessViscosity(const Nist14CurrentFluid& fluid, double density, double temperature);

/// What density adds to the conductivity of the dilute gas, without the critical enhancement; mW/(m K).
double nist14ExcessConductivity(const Nist14CurrentFluid& fluid, double density, double temperature);

struct TransportProperties {
    double viscosity;    ///< micropoise
    double conductivity; ///< W/(m K)
};

/// Of a phase of composition x, with the shape factors that gave its density.
TransportProperties nist14TransportProps(const Nist14State& state, const PerComponent& x,
                                         const Nist14ShapeFactors& shapes, double density);

} // namespace qd::nist14
