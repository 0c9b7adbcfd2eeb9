#include "gasprops/nist14/Saturation.h"

#include "gasprops/nist14/Algebra.h"
#include "gasprops/nist14/Mbwr.h"

#include <algorithm>
#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double criticalMarginKelvin = 1e-6;
constexpr double nearCriticalReducedTemperature = 0.99;
constexpr int maxPasses = 25;
constexpr int maxBranchSteps = 500;
constexpr double singularDeterminant = 1e-10;
constexpr double densityTolerance = 1e-4;
constexpr double squaredResidualTolerance = 1e-6;

/// The Clausius-Clapeyron line, Rackett's liquid density, and a vapour that is ideal or, towards the critical point,
/// set apart from the liquid by the cube-root law.
Saturation estimateSaturation(const Nist14CurrentFluid& fluid, double temperature)
{
    constexpr double denseVapourReducedTemperature = 0.85f;
    const double reduced = temperature / fluid.critical.temperature;
    const double pressure = std::exp(fluid.vapourPressureLine.intercept + fluid.vapourPressureLine.slope / temperature);
    const double rackett = fluid.critical.density / std::pow(fluid.criticalZ, std::pow(1 - reduced, 2.0 / 7));
    const double liquid = std::min(rackett, fluid.triple.density);
    const double vapour = reduced >= denseVapourReducedTemperature
                              ? liquid - 3.75 * fluid.critical.density * std::pow(1 - reduced, 0.333)
                              : pressure / (fluid.gasConstant * temperature);
    return {pressure, liquid, vapour};
}

/// The part of an isotherm on which a phase can exist, and the way to it from the unstable part.
struct Branch {
    double densityStep;
    bool needsPositivePressure;
};
constexpr Branch liquidBranch{1.02, true};
constexpr Branch vapourBranch{0.98, false};

/// Steps the density onto the branch and gives the state there; nothing when the steps lead away from it.
std::optional<MbwrPressure> stepOnto(const Branch& branch, const MbwrIsotherm& isotherm, double& density)
{
    for (int step = 0; step < maxBranchSteps; ++step) {
        const MbwrPressure state = nist14MbwrPressure(isotherm, density);
        if (state.dPdRho > 0 && (state.p > 0 || !branch.needsPositivePressure))
            return state;
        density *= branch.densityStep;
    }
    return std::nullopt;
}

} // namespace

Saturation solveFluidSaturation(const Nist14CurrentFluid& fluid, double temperature, Nist14Status& status)
{
    return SaturationCurve(fluid, status).at(temperature);
}

Saturation SaturationCurve::at(double temperature)
{
    const StatePoint& critical = fluid_.critical;
    if (critical.temperature - temperature <= criticalMarginKelvin)
        return {critical.pressure, critical.density, critical.density};

    if (!last_) {
        last_ = estimateSaturation(fluid_, temperature);
        nearCritical_ = temperature / critical.temperature >= nearCriticalReducedTemperature;
    }
    // Just below the critical point a Newton step can throw the liquid beyond the range of the equation. The estimate
    // is anchored at that point, so it serves well there.
    const std::optional<Saturation> solved = refine(*last_, temperature);
    last_ = solved ? *solved : estimateSaturation(fluid_, temperature);
    return *last_;
}

/// Newton's method in the two densities, with dG/drho = (dP/drho) / rho.
std::optional<Saturation> SaturationCurve::refine(Saturation estimate, double temperature)
{
    const MbwrIsotherm isotherm(fluid_, temperature);
    auto& [pressure, rhoL, rhoV] = estimate;
    for (int pass = 0; pass < maxPasses; ++pass) {
        const auto liquid = stepOnto(liquidBranch, isotherm, rhoL);
        const auto vapour = stepOnto(vapourBranch, isotherm, rhoV);
        if (!liquid || !vapour)
            return std::nullopt;
        pressure = vapour->p;

        const double pressureGap = liquid->p - vapour->p;
        const double gibbsGap = liquid->gibbs - vapour->gibbs;
        const double liquidGibbsSlope = liquid->dPdRho / rhoL;
        const double vapourGibbsSlope = vapour->dPdRho / rhoV;
        const double determinant = vapourGibbsSlope * liquid->dPdRho - liquidGibbsSlope * vapour->dPdRho;
        if (std::abs(determinant) <= singularDeterminant) {
            status_ |= Nist14Status::SaturationSingular;
            break;
        }

        const double stepL = (vapour->dPdRho * gibbsGap - vapourGibbsSlope * pressureGap) / determinant;
        const double stepV = (liquidGibbsSlope * stepL + gibbsGap) / vapourGibbsSlope;
        rhoL = std::max(rhoL + stepL, fluid_.critical.density);
        rhoV = rhoV + stepV > 0 ? std::min(rhoV + stepV, fluid_.critical.density) : rhoV / 2;

        const bool stepsSmall = std::abs(stepL / rhoL) < densityTolerance && std::abs(stepV / rhoV) <= densityTolerance;
        const bool gapsSmall = square(pressureGap) + square(gibbsGap) <= squaredResidualTolerance;
        if (stepsSmall || (gapsSmall && !nearCritical_))
            break;
    }
    return estimate;
}

} // namespace qd::nist14
