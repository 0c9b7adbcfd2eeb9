#pragma once

#include "gasprops/nist14/FluidLibrary.h"

/// \file
/// The 32-term modified Benedict-Webb-Rubin equation of state (Younglove and Ely, 1987):
///
///     P = sum(n = 1..9) a_n(T) rho^n + exp(-gamma rho^2) sum(n = 10..15) a_n(T) rho^(2n - 17)
///
/// Densities must be positive.

namespace qd::nist14 {

/// One value for each of the fifteen terms in density.
using MbwrSeries = std::array<double, 15>;

/// A fluid's equation at one temperature, for the solvers that try many densities there.
struct MbwrIsotherm {
    MbwrIsotherm(const Nist14CurrentFluid& fluid, double temperature);

    double rt; ///< L bar/mol
    double gamma;
    MbwrSeries a;
};

struct MbwrPressure {
    double p; ///< never exactly 0
    double dPdRho;
    double gibbs; ///< R T ln(fugacity in bar), L bar/mol
};

MbwrPressure nist14MbwrPressure(const MbwrIsotherm& isotherm, double density);

/// Departures from the ideal gas of the same density and temperature. Derivatives by T are at constant density, those
/// by rho at constant temperature.
struct Nist14FluidResiduals {
    double aRes, daResdT, daResdRho; ///< Helmholtz energy / RT
    double zMinus1, dZdT, dZdRho;
    double uRes, duResdT, duResdRho; ///< internal energy / RT
    double p, dPdT, dPdRho;
    double sRes;  ///< entropy / R
    double cvRes; ///< isochoric heat capacity / R
};

Nist14FluidResiduals nist14MbwrResidual(const Nist14CurrentFluid& fluid, double density, double temperature);

} // namespace qd::nist14
