/*
 * Finds the reference-fluid state that corresponds to a state of another fluid, expressed as a
 * temperature ratio f and a density ratio h with their logarithmic derivatives. The first attempt
 * equates the residual Helmholtz energy and compressibility factor of both fluids by Newton's
 * method. When that system is nearly singular, vapour pressure and liquid density are equated
 * instead. If neither gives an answer, or the state lies outside the fluid's own limits, an
 * acentric-factor correlation supplies the shape, so the caller always receives one.
 */
#include "gasprops/nist14/ShapeFactors.h"

#include "gasprops/nist14/Mbwr.h"
#include "gasprops/nist14/Saturation.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr int maxNewtonPasses = 15;
constexpr double singularDeterminant = 1e-6;
constexpr double newtonTolerance = 1e-4;

constexpr int maxSecantPasses = 50;
// The secant needs two distinct points; the second lies 0.01 % above the correlated f.
constexpr double secantOpening = 1 + double{1e-4f};
constexpr double secantTolerance = 1e-5;
/// 0.995 of propane's critical temperature; above it the saturation curve is too steep to match.
constexpr double maxMatchingTemperature = 368;

// Scales the critical-point ratios by corrections linear in ln(T / Tc). That logarithm has slope 1
// in ln T, so each derivative is just the excess times the slope, over the factor. Density does
// not enter, and a fluid with the reference's acentric factor keeps the plain ratios.
ComponentShape correlatedShape(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference, double temperature)
{
    const double acentricExcess = fluid.acentricFactor - reference.acentricFactor;
    const double logReduced = std::log(temperature / fluid.critical.temperature);
    const double theta = 1 + acentricExcess * (fluid.theta.constant + fluid.theta.slope * logReduced);
    const double phi = 1 + acentricExcess * (fluid.phi.constant + fluid.phi.slope * logReduced);
    const ComponentShape base = baseShape(fluid, reference);
    return {
        .f = base.f * theta,
        .h = base.h * phi,
        .fT = acentricExcess * fluid.theta.slope / theta,
        .hT = acentricExcess * fluid.phi.slope / phi,
    };
}

struct SaturationSlopes {
    double pressure;      ///< d ln Psat / d ln T
    double liquidDensity; ///< d ln rhoL / d ln T
};

/// Central differences about a point of the curve.
SaturationSlopes slopesAt(SaturationCurve& curve, const Saturation& point, double temperature)
{
    constexpr double step = 0.001f;
    // At 300 K the samples are 300.3 and 299.7. Within about 0.1 % of the critical temperature the
    // upper one is the critical point itself, where the curve ends.
    const Saturation above = curve.at(temperature * (1 + step));
    const Saturation below = curve.at(temperature * (1 - step));
    return {(above.pressure - below.pressure) / (2 * step * point.pressure),
            (above.liquidDensity - below.liquidDensity) / (2 * step * point.liquidDensity)};
}

/// Finds f and h such that Psat = Psat0 f / h and rhoL = rhoL0 / h, by the secant method in f.
std::optional<ComponentShape> matchSaturation(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference,
                                              double temperature, Nist14Status& status)
{
    if (temperature > fluid.critical.temperature)
        return std::nullopt;
    SaturationCurve ownCurve(fluid, status);
    const Saturation own = ownCurve.at(temperature);
    const SaturationSlopes ownSlopes = slopesAt(ownCurve, own, temperature);
    // The density condition gives h = rhoL0 / rhoL; put into the pressure condition, it leaves f
    // as the only unknown: f = h Psat / Psat0.
    const auto impliedF = [&](const Saturation& image) {
        return image.liquidDensity * own.pressure / (image.pressure * own.liquidDensity);
    };

    SaturationCurve referenceCurve(reference, status);
    double previousF = correlatedShape(fluid, reference, temperature).f;
    double previousMiss = impliedF(referenceCurve.at(temperature / previousF)) - previousF;
    double f = secantOpening * previousF;
    // The image temperature is T / f: at 300 K an f of 0.8 would need 375 K, past the limit, and
    // the search gives up.
    for (int pass = 0; pass < maxSecantPasses && temperature / f <= maxMatchingTemperature; ++pass) {
        const Saturation image = referenceCurve.at(temperature / f);
        const double miss = impliedF(image) - f;
        const double nextF = f - miss * (f - previousF) / (miss - previousMiss);
        if (std::abs(f / nextF - 1) < secantTolerance) {
            const SaturationSlopes slopes = slopesAt(referenceCurve, image, temperature / f);
            // Both matching conditions are differentiated in ln T, with ln(T / f) moving at the
            // rate 1 - fT. Eliminating hT leaves this quotient.
            const double fT = (ownSlopes.pressure - slopes.pressure - ownSlopes.liquidDensity + slopes.liquidDensity) /
                              (1 + slopes.liquidDensity - slopes.pressure);
            return ComponentShape{
                .f = nextF,
                .h = image.liquidDensity / own.liquidDensity,
                .fT = fT,
                .hT = (1 - fT) * slopes.liquidDensity - ownSlopes.liquidDensity,
            };
        }
        previousF = f;
        previousMiss = miss;
        f = nextF;
    }
    return std::nullopt;
}

// A state with residuals evaluated for it. In a converged image they lag one Newton step behind
// the density and temperature.
struct FluidState {
    double density, temperature;
    Nist14FluidResiduals residuals;
};

/// The shape factors between two states that correspond exactly, with the derivatives that keep them so.
ComponentShape exactShape(const FluidState& own, const FluidState& image, double referenceGasConstant)
{
    const Nist14FluidResiduals& r = own.residuals;
    const Nist14FluidResiduals& r0 = image.residuals;
    // The image's residuals date from before its last Newton step. In a liquid at low pressure that step is worth more
    // than the whole pressure, so the pressure is taken from the matched compressibility factor.
    const double p0 = (1 + r.zMinus1) * image.density * referenceGasConstant * image.temperature;

    // d ln P / d ln T and d ln P / d ln rho of both fluids
    const double pT = own.temperature / r.p * r.dPdT;
    const double pRho = own.density / r.p * r.dPdRho;
    const double pT0 = image.temperature / p0 * r0.dPdT;
    const double pRho0 = image.density / p0 * r0.dPdRho;

    // Differentiating the equality of residual Helmholtz energies ties the f derivatives to the h
    // derivatives through this ratio; equal compressibility factors then fix the h derivatives. If
    // the energies and pressure slopes already agree, all four come out zero.
    const double workPerEnergy = r0.zMinus1 / r0.uRes;
    const double energyExcess = r.uRes / r0.uRes - 1;
    const double determinant = (1 - pT0) * workPerEnergy + (1 - pRho0);
    const double hRho = -(pRho - pRho0) / determinant;
    const double hT = -(energyExcess * (1 - pT0) + (pT - pT0)) / determinant;
    return {
        .f = own.temperature / image.temperature,
        .h = image.density / own.density,
        .fT = -(hT * workPerEnergy + energyExcess),
        .fRho = -hRho * workPerEnergy,
        .hT = hT,
        .hRho = hRho,
    };
}

/// Newton's method in the density and temperature of the reference fluid.
std::optional<ComponentShape> matchResiduals(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference,
                                             const FluidState& own, const ComponentShape& start, Nist14Status& status)
{
    // With h = 2 and f = 0.8, a density of 5 at 300 K starts the search at a density of 10 and 375
    // K.
    FluidState image{own.density * start.h, own.temperature / start.f};
    for (int pass = 0; pass < maxNewtonPasses; ++pass) {
        image.residuals = nist14MbwrResidual(reference, image.density, image.temperature);
        const Nist14FluidResiduals& r0 = image.residuals;
        const double determinant = r0.dZdRho * r0.daResdT - r0.dZdT * r0.daResdRho;
        // In a dilute gas both residuals tend to the second virial coefficient times density, so
        // the two equations stop being independent.
        if (std::abs(determinant) < singularDeterminant)
            return matchSaturation(fluid, reference, own.temperature, status);

        const double helmholtzGap = own.residuals.aRes - r0.aRes;
        const double zGap = own.residuals.zMinus1 - r0.zMinus1;
        // Cramer's rule gives the temperature step; the Helmholtz equation then yields the density
        // step that goes with it.
        const double temperatureStep = (helmholtzGap * r0.dZdRho - zGap * r0.daResdRho) / determinant;
        const double densityStep = (helmholtzGap - r0.daResdT * temperatureStep) / r0.daResdRho;
        // The gaps are those before this step, which is still applied below, so the accepted state
        // is one step beyond the one tested.
        const bool converged = std::abs(densityStep / image.density) <= newtonTolerance &&
                               std::abs(temperatureStep / image.temperature) <= newtonTolerance &&
                               std::abs(helmholtzGap) < newtonTolerance && std::abs(zGap) < newtonTolerance;
        image.density += densityStep;
        image.temperature += temperatureStep;
        if (converged)
            return exactShape(own, image, reference.gasConstant);
        // Reached only while the search is still under way. The caller then goes straight to the
        // correlation, without trying the saturation match.
        if (image.temperature < reference.triple.temperature)
            break;
    }
    return std::nullopt;
}

} // namespace

// Matches the critical points alone; both ratios are 1 for the reference itself.
ComponentShape baseShape(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference)
{
    return {.f = fluid.critical.temperature / reference.critical.temperature,
            .h = reference.criticalZ * reference.critical.density / (fluid.criticalZ * fluid.critical.density)};
}

ComponentShape solveShapeFactors(const Nist14CurrentFluid& fluid, const Nist14CurrentFluid& reference, double density,
                                 double temperature, const ComponentShape& start, Nist14Status& status)
{
    // Nothing is solved for the reference fluid: start comes back unchanged, so here it is the
    // answer and not a first guess.
    if (fluid.number == reference.number)
        return start;
    if (density <= fluid.maxDensity() && temperature >= fluid.triple.temperature) {
        const FluidState own{density, temperature, nist14MbwrResidual(fluid, density, temperature)};
        if (const auto shape = matchResiduals(fluid, reference, own, start, status))
            return *shape;
    }
    return correlatedShape(fluid, reference, temperature);
}

} // namespace qd::nist14
