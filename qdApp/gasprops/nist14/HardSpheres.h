#pragma once

#include "gasprops/nist14/Mixing.h"

/// \file
/// Enskog's theory of dense hard spheres, which tells what mixing large and small molecules does to the viscosity.

namespace qd::nist14 {

struct HardSphereMixture {
    size_t count;
    PerComponent diameter; ///< angstrom; a pair has the mean of its two
    PerComponent molarMass;
    PerComponent x; ///< mole fractions, all positive
};

/// The viscosity over 26.693 sqrt(T) micropoise, at a number of spheres per cubic angstrom that leaves them room.
double nist14EnskogViscosity(const HardSphereMixture& spheres, double numberDensity);

/// The viscosity of a mixture of spheres sized by the shape factors, less that of its one-fluid equivalent; micropoise.
double computeHardSphereCorrection(const Nist14Components& components, const PerComponent& x,
                                   const Nist14ShapeFactors& shapes, double density, double temperature);

} // namespace qd::nist14
