#pragma once

#include "gasprops/nist14/FluidDensity.h"
#include "gasprops/nist14/State.h"

namespace qd::nist14 {

/// One phase, in the units of Nist14Results.
struct PhaseProperties {
    double phaseFraction, molarMass, compressibility, density, enthalpy, entropy, heatCapacity;
    double heatCapacityRatio, speedOfSound, jouleThomson, viscosity, thermalConductivity;
    PerComponent fugacityCoefficients;
};

/// The thermodynamic properties of a liquid or vapour of composition x: all but its fraction and its transport
/// properties, for which the shape factors are left in `shapes`.
PhaseProperties nist14PhaseThermoProps(Nist14State& state, const PerComponent& x, DensityRoot phase,
                                       Nist14ShapeFactors& shapes);

} // namespace qd::nist14
