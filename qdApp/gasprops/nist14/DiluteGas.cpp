/*
 * Turns Lennard-Jones constants into the viscosity of a gas at low density. A collision pair
 * serves both cases: a fluid paired with itself gives its own viscosity, and unlike pairs give the
 * cross terms of a linear system for a mixture. The solution of that system, weighted by mole
 * fraction, is the mixture's viscosity. Temperatures must be above zero, since the collision
 * integrals contain negative powers of them.
 */
#include "gasprops/nist14/DiluteGas.h"

#include "gasprops/nist14/Algebra.h"

#include <cmath>

namespace qd::nist14 {
namespace {

/// Two molecules that collide, alike or not.
struct CollisionPair {
    CollisionPair(const Nist14CurrentFluid& a, const Nist14CurrentFluid& b, double temperature)
        : mass(harmonicMean(a.molarMass, b.molarMass)),
          reducedTemperature(temperature / std::sqrt(a.lennardJones.energy * b.lennardJones.energy)),
          momentumFlux(std::sqrt(temperature * mass) / square((a.lennardJones.diameter + b.lennardJones.diameter) / 2))
    {
    }

    double viscosity() const
    {
        return 26.69167 * momentumFlux / nist14CollisionIntegral(Collision::Viscosity, reducedTemperature);
    }
    /// Density times the coefficient of diffusion, in the unit of a viscosity.
    double diffusion() const
    {
        return 32.03 * momentumFlux / nist14CollisionIntegral(Collision::Diffusion, reducedTemperature);
    }

    // Must stay declared ahead of momentumFlux, whose initializer reads it: members are
    // initialized in declaration order.
    double mass; ///< twice the reduced molar mass
    double reducedTemperature;
    double momentumFlux; ///< sqrt(M T) / sigma^2
};

} // namespace

double nist14CollisionIntegral(Collision kind, double reducedTemperature)
{
    const double t = reducedTemperature;
    if (kind == Collision::Viscosity)
        return 1.16145 / std::pow(t, 0.14874) + 0.52487 * std::exp(-0.7732 * t) + 2.16178 * std::exp(-2.43787 * t);
    return 1.06036 / std::pow(t, 0.1561) + 0.193 * std::exp(-0.47635 * t) + 1.03587 * std::exp(-1.52996 * t) +
           1.76474 * std::exp(-3.89411 * t);
}

double computeDiluteGasViscosity(const Nist14CurrentFluid& fluid, double temperature)
{
    return CollisionPair(fluid, fluid, temperature).viscosity();
}

double computeDiluteGasViscosity(const Nist14Components& components, const PerComponent& x, double temperature)
{
    // Row i is already divided by x[i], so a component with fraction 0 still gets a nonzero
    // diagonal from its collisions with the others. A pure fluid leaves just 1 / viscosity.
    PerPair matrix{};
    for (size_t i = 0; i < components.count; ++i) {
        matrix[i][i] += x[i] / computeDiluteGasViscosity(components.fluids[i], temperature);
        for (size_t j = 0; j < i; ++j) {
            const CollisionPair pair(components.fluids[i], components.fluids[j], temperature);
            const double massI = components.fluids[i].molarMass;
            const double massJ = components.fluids[j].molarMass;
            // This is 4 Mi Mj / (Mi + Mj)^2: 1 for equal masses, 0.75 for 16 and 48.
            const double coupling = square(pair.mass) / (massI * massJ);
            const double byDiffusion = coupling / pair.diffusion();
            const double byViscosity = coupling / (2 * pair.viscosity());
            // With two identical fluids the diffusion parts cancel along a row and the rest adds
            // up to 1 / viscosity, so the mixture gets the viscosity of the pure fluid.
            matrix[i][i] += x[j] * (byDiffusion + byViscosity * massJ / massI);
            matrix[j][j] += x[i] * (byDiffusion + byViscosity * massI / massJ);
            matrix[i][j] = x[j] * (byViscosity - byDiffusion);
            matrix[j][i] = x[i] * (byViscosity - byDiffusion);
        }
    }
    PerComponent ones;
    ones.fill(1);
    return dot(x, solveLinearSystem(components.count, matrix, ones), components.count);
}

} // namespace qd::nist14
