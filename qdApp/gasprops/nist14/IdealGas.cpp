/*
 * Evaluates an ideal gas as a constant plus a series of exponential terms in temperature, for one
 * fluid and then for a mixture weighted by mole fraction. Enthalpy, entropy and heat capacity are
 * sums over the same terms, so a change to one needs the matching change in the other two. The
 * temperature must be positive.
 */
#include "gasprops/nist14/IdealGas.h"

#include "gasprops/nist14/Algebra.h"

#include <cmath>

namespace qd::nist14 {

IdealGasProperties nist14IdealGasProps(const Nist14CurrentFluid& fluid, double temperature)
{
    constexpr double joulesPerCalorie = 4.184f;
    const IdealGasConstants& constants = fluid.idealGas;

    double cpOverR = constants.a0;
    double hOverRT = constants.a0;
    double sOverR = constants.a0 * std::log(temperature) + constants.entropy;
    for (const IdealGasConstants::Term& term : constants.terms) {
        if (term.amplitude <= 0)
            continue;
        // With u = 1 and an amplitude of 1, energy is 0.582 and the term adds 0.582^2 * 2.718 =
        // 0.921 to Cp/R.
        const double u = term.temperature / temperature;
        const double expU = std::exp(u);
        const double energy = u / (expU - 1);
        cpOverR += term.amplitude * square(energy) * expU;
        hOverRT += term.amplitude * energy;
        sOverR += term.amplitude * (energy + std::log(expU / (expU - 1)));
    }
    return {
        .enthalpy = gasConstantJoules * temperature * hOverRT + constants.enthalpyCalories * joulesPerCalorie,
        .entropy = gasConstantJoules * sOverR,
        .heatCapacity = gasConstantJoules * cpOverR,
    };
}

IdealGasProperties nist14IdealGasProps(const Nist14Components& components, const PerComponent& x, double temperature)
{
    IdealGasProperties mixture;
    for (size_t i = 0; i < components.count; ++i) {
        // log(0) is infinite, and 0 times it would make the entropy NaN.
        if (x[i] <= 0)
            continue;
        const IdealGasProperties pure = nist14IdealGasProps(components.fluids[i], temperature);
        mixture.enthalpy += x[i] * pure.enthalpy;
        // Equal parts of two gases gain R ln 2, about 5.76 J/(mol K).
        mixture.entropy += x[i] * (pure.entropy - gasConstantJoules * std::log(x[i]));
        mixture.heatCapacity += x[i] * pure.heatCapacity;
    }
    return mixture;
}

} // namespace qd::nist14
