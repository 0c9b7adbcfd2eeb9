#include "gasprops/nist14/PengRobinson.h"

#include "gasprops/nist14/Algebra.h"

#include <algorithm>
#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double omegaA = 0.45723553;
constexpr double omegaB = 0.077796074;
constexpr double root2Plus1 = 2.414213562;
constexpr double root2Minus1 = 0.414213562;
constexpr double twoRoot2 = 2.828427124;
constexpr double minFreeVolume = 1e-20;

/// Below this covolume, about half a bar, the liquid's root is too small for the closed form to resolve.
constexpr double smallCovolume = 1e-3;
constexpr int maxRootSteps = 60;
constexpr double rootTolerance = 1e-12;

double vapourRoot(const Cubic& cubic, double /*covolume*/)
{
    return nist14SolveCubic(cubic).vapourLike;
}

/// The smallest root above the covolume.
double liquidRoot(const Cubic& cubic, double covolume)
{
    if (covolume >= smallCovolume) {
        const CubicRoots roots = nist14SolveCubic(cubic);
        return roots.liquidLike > covolume ? roots.liquidLike : roots.vapourLike;
    }
    // At the covolume the cubic is negative and concave. Newton's method climbs from there to the first root without
    // passing it, or goes over the crest if there is no liquid.
    double z = covolume;
    for (int pass = 0; pass < maxRootSteps && cubic.slopeAt(z) > 0; ++pass) {
        const double step = -cubic.valueAt(z) / cubic.slopeAt(z);
        z += step;
        if (std::abs(step) <= rootTolerance * z)
            return z;
    }
    return vapourRoot(cubic, covolume);
}

struct EvaluatedPhase {
    PengRobinsonPhase phase;
    PerComponent logFugacityCoefficients;
};

EvaluatedPhase evaluate(const PengRobinsonMixture& mixture, const PerComponent& x, double (*root)(const Cubic&, double))
{
    const size_t count = mixture.components.count;
    PerComponent attraction{}; // of each component to the whole phase
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j)
            attraction[i] += mixture.components.pairs[i][j].kij3 * mixture.sqrtA[j] * x[j];
        attraction[i] *= mixture.sqrtA[i];
    }
    const double a = dot(x, attraction, count);
    const double b = dot(x, mixture.b, count);
    const double z = root({.a0 = ((b + 1) * b - a) * b, .a1 = a - (3 * b + 2) * b, .a2 = b - 1}, b);

    const double repulsive = -std::log(std::max(z - b, minFreeVolume));
    const double attractive = -a / (twoRoot2 * b) * std::log((z + root2Plus1 * b) / (z - root2Minus1 * b));
    EvaluatedPhase result{.phase = {a, b, z}};
    for (size_t i = 0; i < count; ++i) {
        const double relativeSize = mixture.b[i] / b;
        result.logFugacityCoefficients[i] =
            (2 * attraction[i] / a - relativeSize) * attractive + relativeSize * (z - 1) + repulsive;
    }
    return result;
}

/// Sum of coefficient * x^n, with n counting up from the lowest power.
double powerSeries(double x, int lowestPower, std::initializer_list<double> coefficients)
{
    double sum = 0;
    double power = std::pow(x, lowestPower);
    for (const double coefficient : coefficients) {
        sum += coefficient * power;
        power *= x;
    }
    return sum;
}

} // namespace

PengRobinsonMixture::PengRobinsonMixture(const Nist14Components& mixture, double pressure, double temperature)
    : components(mixture)
{
    for (size_t i = 0; i < components.count; ++i) {
        const Nist14CurrentFluid& fluid = components.fluids[i];
        const double pr = pressure / fluid.critical.pressure;
        const double tr = temperature / fluid.critical.temperature;
        const double kappa = 0.37464 + 1.54226 * fluid.acentricFactor - 0.26992 * square(fluid.acentricFactor);
        sqrtA[i] = std::sqrt(omegaA * pr) * (1 + kappa * (1 - std::sqrt(tr))) / tr;
        b[i] = omegaB * pr / tr;
    }
}

PengRobinsonEquilibrium computePengRobinsonKValues(const PengRobinsonMixture& mixture, const PerComponent& x,
                                                   const PerComponent& y)
{
    const EvaluatedPhase liquid = evaluate(mixture, x, liquidRoot);
    const EvaluatedPhase vapour = evaluate(mixture, y, vapourRoot);
    PengRobinsonEquilibrium equilibrium{.liquid = liquid.phase, .vapour = vapour.phase};
    for (size_t i = 0; i < mixture.components.count; ++i)
        equilibrium.k[i] = std::exp(liquid.logFugacityCoefficients[i] - vapour.logFugacityCoefficients[i]);
    return equilibrium;
}

bool nist14ChoosePrRoot(const PengRobinsonPhase& phase)
{
    // In these two variables every Peng-Robinson fluid has the same saturation line, which ends at (1, 1).
    const double prOverTr = phase.b / omegaB;
    const double alphaOverTr = phase.a / omegaA / prOverTr;
    if (alphaOverTr < 1)
        return false;
    const double u = alphaOverTr - 1;
    const double logSaturation =
        powerSeries(std::sqrt(u), 2, {-3.3466262, -0.099145207, 1.01596939, -1.032780679}) +
        powerSeries(u, 3, {0.2904927517, 0.0164073501, -0.00967894565, 0.00174161549, -0.00015697411, 5.87311295e-06});
    return prOverTr > std::exp(logSaturation);
}

} // namespace qd::nist14
