#pragma once

#include "gasprops/nist14/FluidLibrary.h"
#include "gasprops/nist14/Status.h"

namespace qd::nist14 {

/// Maps a state (rho, T) of a fluid onto the corresponding state (rho h, T / f) of the reference fluid.
struct ComponentShape {
    double f = 1;    ///< energy shape factor
    double h = 1;    ///< size shape factor
    double fT = 0;   ///< d ln f / d ln T
    double fRho = 0; ///< d ln f / d ln rho
    double hT = 0;   ///< d ln h / d ln T
    double hRho = 0; ///< d ln h / d ln rho
};

/// Simple corresponding states: the ratios of the critical constants.
ComponentShape baseShape(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference);

/// The shape factors of a fluid at a state of its own, sought from `start`. By choice they give both fluids the same
/// residual Helmholtz energy and compressibility factor. In a dilute gas those two conditions are one, and the
/// saturation curves are matched in their place. Where that fails too, a correlation in the acentric factor serves.
/// May add SaturationSingular to the status.
ComponentShape solveShapeFactors(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference, double density,
                                 double temperature, const ComponentShape& start, Nist14Status& status);

} // namespace qd::nist14
