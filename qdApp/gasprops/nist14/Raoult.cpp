#include "gasprops/nist14/Raoult.h"

#include <cmath>

namespace qd::nist14 {
namespace {

/// Log-linear in 1/T through 1 bar at the boiling point and through the critical point. Well above that point, a
/// correlation for the hypothetical liquid of a dissolved gas.
double estimateVapourPressure(const Nist14CurrentFluid& fluid, double temperature)
{
    const double pc = fluid.critical.pressure;
    const double tc = fluid.critical.temperature;
    if (temperature >= 1.1 * tc) {
        const double reduced = temperature / tc;
        return pc * std::exp(7.224 - 7.534 / reduced - 2.598 * std::log(reduced));
    }
    const double inverseBoiling = 1 / fluid.boilingTemperature;
    return std::pow(pc, (1 / temperature - inverseBoiling) / (1 / tc - inverseBoiling));
}

} // namespace

PerComponent nist14EstimateKValues(const Nist14Components& components, double pressure, double temperature)
{
    PerComponent k{};
    for (size_t i = 0; i < components.count; ++i)
        k[i] = estimateVapourPressure(components.fluids[i], temperature) / pressure;
    return k;
}

BubbleAndDew nist14EstimateBubbleDew(const Nist14Components& components, const PerComponent& z, double temperature)
{
    double bubble = 0;
    double inverseDew = 0;
    for (size_t i = 0; i < components.count; ++i) {
        const double vapourPressure = estimateVapourPressure(components.fluids[i], temperature);
        bubble += z[i] * vapourPressure;
        inverseDew += z[i] / vapourPressure;
    }
    return {bubble, 1 / inverseDew};
}

} // namespace qd::nist14
