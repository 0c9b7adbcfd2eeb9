#pragma once

#include "gasprops/nist14/Status.h"

#include <array>
#include <cstddef>
#include <span>

/// \file
/// Phase split, density and transport properties of hydrocarbon mixtures, by extended corresponding states.
/// docs/nist14.md describes the method, its accuracy and its limits.

namespace qd {

/// The 21 components of a gas analysis, and two values after them that are ignored.
constexpr size_t nist14InputSlots = 23;

/// The engine writes only the components that it kept and the phases that are present. Every other entry keeps what
/// the caller left there.
struct Nist14Results {
    struct Component {
        double overall; ///< mole fraction, after unsupported components were dropped
        double liquid;  ///< mole fraction in the liquid; 0 without one
        double vapour;  ///< mole fraction in the vapour; 0 without one
        /// With two phases the equilibrium ratio, vapour / liquid; with one, the fugacity coefficient.
        double ratioOrFugacityCoefficient;
    };
    struct Property {
        double total, liquid, vapour;
    };

    std::array<Component, nist14InputSlots> components;

    Property phaseFraction;   ///< moles of the phase per mole of mixture
    Property molarMass;       ///< g/mol
    Property compressibility; ///< Z
    Property density;         ///< mol/L; times the molar mass, kg/m3
    Property enthalpy;        ///< kJ/mol
    Property entropy;         ///< J/(mol K)
    Property heatCapacity;    ///< Cp, J/(mol K)

    // These have no total.
    Property heatCapacityRatio;   ///< Cp/Cv
    Property speedOfSound;        ///< m/s
    Property jouleThomson;        ///< K/bar
    Property viscosity;           ///< micropoise
    Property thermalConductivity; ///< mW/(m K)
};
static_assert(sizeof(Nist14Results) == 128 * sizeof(double));
static_assert(offsetof(Nist14Results, phaseFraction) == 92 * sizeof(double));
static_assert(offsetof(Nist14Results, heatCapacityRatio) == 113 * sizeof(double));

/// Computes the properties of a mixture between 54 and 1000 K, at up to 3000 bar absolute. A pressure of 0 or less
/// counts as 1e-6 bar.
///
/// The percentages are in the order N2, CO2, H2S, H2O, He, C1, C2, C3, nC4, iC4, nC5, iC5, C6, C7, C8, C9, C10, O2,
/// CO, H2, Ar. Water, helium, hydrogen, C8 to C10 and whatever is not positive are dropped, and the rest normalised.
///
/// Always ends, allocates nothing and keeps its state on the caller's stack, so threads may call it at the same time.
/// With the status Ok, everything written is finite, and each phase has a positive density, heat capacity, speed of
/// sound and transport properties, with Cp no smaller than Cv.
Nist14Status computeNist14Properties(double temperatureKelvin, double pressureBar,
                                     std::span<const double, nist14InputSlots> molePercent, Nist14Results& results);

} // namespace qd
