#pragma once

#include "gasprops/nist14/Components.h"

/// \file
/// First guesses for the flash, from Raoult's law and estimated vapour pressures.

namespace qd::nist14 {

/// Equilibrium ratios y_i / x_i at a positive pressure.
PerComponent nist14EstimateKValues(const Nist14Components& components, double pressure, double temperature);

struct BubbleAndDew {
    double bubblePressure, dewPressure;
};

BubbleAndDew nist14EstimateBubbleDew(const Nist14Components& components, const PerComponent& z, double temperature);

} // namespace qd::nist14
