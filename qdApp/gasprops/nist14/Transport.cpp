/*
 * Computes a phase's viscosity and thermal conductivity as a dilute-gas part, which depends on
 * temperature and composition alone, plus an excess part that density brings. A pure fluid takes
 * its excess straight from its own fits. A mixture scales the reference fluid's excess at a
 * corresponding state, so the shape factors passed in have to belong to the same density,
 * temperature and composition. Conductivities stay in mW/(m K) until the two parts are added.
 */
#include "gasprops/nist14/Transport.h"

#include "gasprops/nist14/Algebra.h"
#include "gasprops/nist14/DiluteGas.h"
#include "gasprops/nist14/HardSpheres.h"
#include "gasprops/nist14/IdealGas.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double wattsPerMilliwatt = 0.001;

/// One of the parts whose sum is the transport properties.
struct Contribution {
    double viscosity = 0;    ///< micropoise
    double conductivity = 0; ///< mW/(m K)
};

Contribution pureExcess(const Nist14CurrentFluid& fluid, double density, double temperature)
{
    return {nist14ExcessViscosity(fluid, density, temperature), nist14ExcessConductivity(fluid, density, temperature)};
}

/// The heat that a dilute gas carries in rotation and vibration, by a modified Eucken relation.
double internalConductivity(const Nist14CurrentFluid& fluid, double temperature)
{
    constexpr double monatomicHeatCapacity = 20.7859;
    const double internalHeatCapacity = nist14IdealGasProps(fluid, temperature).heatCapacity - monatomicHeatCapacity;
    // The 0.1 turns micropoise times J/(mol K) over g/mol into mW/(m K). The bracket rises with
    // temperature: it is 1.2425 at the critical temperature and approaches 1.3556 far above it.
    const double euckenFactor = 0.1 * (1.35558587 - 0.11306676 * fluid.critical.temperature / temperature);
    return euckenFactor * internalHeatCapacity * computeDiluteGasViscosity(fluid, temperature) / fluid.molarMass;
}

Contribution diluteGas(const Nist14Components& components, const PerComponent& x, double temperature)
{
    constexpr double translationalFactor = 3.1178775; // 15 R / 4, and from micropoise to mW/(m K)
    const double viscosity = computeDiluteGasViscosity(components, x, temperature);
    double conductivity = translationalFactor * viscosity / molarMassOf(components, x);

    PerComponent internal{};
    for (size_t i = 0; i < components.count; ++i) {
        internal[i] = internalConductivity(components.fluids[i], temperature);
        conductivity += square(x[i]) * internal[i];
        // The double sum is symmetric, so a pair is visited once and counted twice. For two
        // components of 0.5 each the weights are 0.25 + 0.25 + 2 * 0.25 = 1.
        for (size_t j = 0; j < i; ++j)
            conductivity += 2 * x[i] * x[j] * harmonicMean(internal[i], internal[j]);
    }
    return {viscosity, conductivity};
}

/// Corresponding states scale the reference fluid's excess viscosity by sqrt(f M / M0) / h^(2/3), and its excess
/// conductivity by sqrt(f M0 / M) / h^(2/3). In place of its molar mass M each component has two effective masses,
/// those with which the scaling would give its own excess values.
Contribution mixtureExcess(const Nist14State& state, const PerComponent& x, const Nist14ShapeFactors& shapes,
                           double density)
{
    const Nist14Components& components = state.components;
    const double rho0 = density * shapes.hx;
    const double t0 = state.temperature / shapes.fx;
    const double mass0 = state.reference.molarMass;
    const Contribution reference = pureExcess(state.reference, rho0, t0);

    PerComponent viscosityMass{};
    PerComponent conductivityMass{};
    Contribution sum;
    for (size_t i = 0; i < components.count; ++i) {
        if (x[i] <= 0)
            continue;
        const ComponentShape& shape = shapes.component[i];
        // This is the component's own state that corresponds to the reference state (rho0, t0), so
        // the two excess values can be compared directly.
        const Contribution own = pureExcess(components.fluids[i], rho0 / shape.h, shape.f * t0);
        const double scale = std::sqrt(shape.f / mass0) / square(shapes.cbrtH[i]);
        // The scaling solved for M. With f = h = 1 and own excess values twice the reference's,
        // the viscosity mass is 4 M0 and the conductivity mass M0 / 4.
        viscosityMass[i] = square(own.viscosity / (reference.viscosity * scale));
        conductivityMass[i] = square(reference.conductivity * scale * mass0 / own.conductivity);

        for (size_t j = 0; j <= i; ++j) {
            if (x[j] <= 0)
                continue;
            const PairShape pair = pairShape(components, shapes, i, j);
            const double weight = (i == j ? 1 : 2) * x[i] * x[j] * std::sqrt(pair.f) * pair.h * nist14CubeRoot(pair.h);
            sum.viscosity += weight * std::sqrt(harmonicMean(viscosityMass[i], viscosityMass[j]));
            sum.conductivity += weight / std::sqrt(harmonicMean(conductivityMass[i], conductivityMass[j]));
        }
    }
    // The sum stands for sqrt(fx Mx) hx^(4/3) of the mixture. Dividing by hx^2 removes the
    // hx^(4/3) and applies the scaling's 1 / hx^(2/3) in one step.
    const double viscosityFactor = sum.viscosity / (std::sqrt(mass0) * square(shapes.hx));
    const double conductivityFactor = sum.conductivity * std::sqrt(mass0) / square(shapes.hx);
    const double sizeCorrection = computeHardSphereCorrection(components, x, shapes, density, state.temperature);
    return {viscosityFactor * reference.viscosity + sizeCorrection, conductivityFactor * reference.conductivity};
}

} // namespace

// Both density terms of the growth exponent vanish at zero density, so the two exponentials cancel
// and the excess is 0. At the critical density theta is 0 and only the term in density^0.1 is
// left.
double nist14ExcessViscosity(const Nist14CurrentFluid& fluid, double density, double temperature)
{
    const auto& e = fluid.fits.viscosity;
    const double t = temperature;
    const double theta = (density / fluid.critical.density - 1) * std::sqrt(density);
    const double logScale = e[0] + e[1] / t;
    const double logGrowth =
        std::pow(density, 0.1) * (e[2] + e[3] / (t * std::sqrt(t))) + theta * (e[4] + e[5] / t + e[6] / square(t));
    return std::exp(logScale + logGrowth) - std::exp(logScale);
}

// Multiplied out, this is k0 d + k1 d^3 + (k2 + k3 tau) d^4 + (k4 + k5 tau) d^5 in the reduced
// density d, with no square term; it is 0 at zero density.
double nist14ExcessConductivity(const Nist14CurrentFluid& fluid, double density, double temperature)
{
    const auto& k = fluid.fits.conductivity;
    const double delta = density / fluid.critical.density;
    const double tau = fluid.critical.temperature / temperature;
    return delta * (k[0] + square(delta) * (k[1] + delta * ((k[2] + k[3] * tau) + delta * (k[4] + k[5] * tau))));
}

TransportProperties nist14TransportProps(const Nist14State& state, const PerComponent& x,
                                         const Nist14ShapeFactors& shapes, double density)
{
    const Contribution dilute = diluteGas(state.components, x, state.temperature);
    // For a single component the reference is that component, so no mapping is needed and the
    // shape factors go unused.
    const Contribution excess = state.components.isPure() ? pureExcess(state.reference, density, state.temperature)
                                                          : mixtureExcess(state, x, shapes, density);
    return {dilute.viscosity + excess.viscosity, (dilute.conductivity + excess.conductivity) * wattsPerMilliwatt};
}

} // namespace qd::nist14
