#pragma once

#include "gasprops/nist14/Components.h"
#include "gasprops/nist14/ShapeFactors.h"

/// \file
/// Van der Waals one-fluid mixing: h_x = sum x_i x_j h_ij and f_x h_x = sum x_i x_j f_ij h_ij.

namespace qd::nist14 {

/// The shape factors of one phase, which behaves as the reference fluid does at (rho hx, T / fx).
struct Nist14ShapeFactors {
    std::array<ComponentShape, maxComponents> component;

    // From mixOneFluid.
    double fx = 1, hx = 1;
    PerComponent sqrtF{}, cbrtH{};

    // From nist14MixShapeFactors.
    double dLnFxdLnT = 0, dLnFxdLnRho = 0;
    double dLnHxdLnT = 0, dLnHxdLnRho = 0;
    PerComponent dLnFxdN{}, dLnHxdN{}; ///< n d ln / d n_i, at constant temperature and volume
    double molarMass = 0;
};

struct PairShape {
    double f, h;
};

/// The combining rules: geometric mean of the energies, arithmetic mean of the diameters. Needs mixOneFluid first.
PairShape pairShape(const Nist14Components& components, const Nist14ShapeFactors& shapes, size_t i, size_t j);

/// Forms the factors of the phase from those of its components.
void mixOneFluid(const Nist14Components& components, const PerComponent& x, Nist14ShapeFactors& shapes);

/// Forms the derivatives of the factors of the phase, and its molar mass. Needs mixOneFluid first.
void nist14MixShapeFactors(const Nist14Components& components, const PerComponent& x, Nist14ShapeFactors& shapes);

} // namespace qd::nist14
