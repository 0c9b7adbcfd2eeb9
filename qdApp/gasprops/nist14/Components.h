#pragma once

#include "gasprops/nist14/FluidLibrary.h"

namespace qd::nist14 {

constexpr size_t maxComponents = fluidCount;

/// One value for each component of a mixture, such as its mole fractions.
using PerComponent = std::array<double, maxComponents>;
using PerPair = std::array<PerComponent, maxComponents>;

/// Factors on the combining rules of a pair of fluids; 1 is no correction.
struct BinaryParameters {
    double kij1; ///< on the energy shape factor of the pair
    double kij2; ///< on its size shape factor
    double kij3; ///< on its Peng-Robinson attraction
};

/// The fluids of a mixture, without their amounts.
struct Nist14Components {
    size_t count = 0;
    std::array<Nist14CurrentFluid, maxComponents> fluids{};
    std::array<std::array<BinaryParameters, maxComponents>, maxComponents> pairs{};

    bool isPure() const { return count == 1; }
};

/// Makes a fluid the component at an index and pairs it with the components before it. Leaves the count alone.
void setComponentFluid(Nist14Components& components, size_t index, Nist14FluidNumber number);

double molarMassOf(const Nist14Components& components, const PerComponent& x);

} // namespace qd::nist14
