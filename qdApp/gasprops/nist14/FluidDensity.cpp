/*
 * Finds the density at which a fluid's equation of state yields a given pressure, by Newton's
 * method first and by bisection when that fails. From the critical temperature up, one starting
 * density is tried. Below it a caller's guess comes first, and only without a successful guess is
 * saturation solved, to supply starts on the vapour and liquid sides and to tell which phase is
 * stable. A Newton attempt resets the bracket and then narrows it, so bisection carries on from
 * the last attempt.
 */
#include "gasprops/nist14/FluidDensity.h"

#include "gasprops/nist14/Mbwr.h"
#include "gasprops/nist14/Saturation.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr int maxNewtonPasses = 20;
constexpr double minStableSlope = 0.001; ///< bar L/mol
constexpr double newtonTolerance = 1e-7;
// Below 0.001 bar this is looser than the relative tolerance, and so decides when the pressure is
// met.
constexpr double negligiblePressure = 1e-10;

constexpr int maxBisections = 200;
constexpr double bisectionTolerance = 1e-6;
constexpr double closedBracket = 1e-7;

/// The search for a pressure along an isotherm. A Newton attempt that fails leaves a bracket for bisection.
class DensitySearch {
public:
    DensitySearch(const Nist14CurrentFluid& fluid, double pressure, double temperature)
        : isotherm_(fluid, temperature), pressure_(pressure), maxDensity_(fluid.maxDensity())
    {
    }

    /// Only a liquid may pass through negative pressures on the way.
    std::optional<double> newton(double density, DensityRoot root)
    {
        lower_ = 0;
        upper_ = maxDensity_;
        for (int pass = 1; pass <= maxNewtonPasses; ++pass) {
            const MbwrPressure state = nist14MbwrPressure(isotherm_, density);
            // On a flat or falling stretch of the isotherm a Newton step would be huge or point
            // the wrong way, so the attempt ends before this density can enter the bracket.
            if (state.dPdRho <= minStableSlope || (state.p <= 0 && root != DensityRoot::Liquid))
                break;
            const double shortfall = pressure_ - state.p;
            if (shortfall == 0)
                return density;
            (shortfall < 0 ? upper_ : lower_) = density;

            const double step = shortfall / state.dPdRho;
            density += step;
            if (density < 0 || density > maxDensity_)
                break;
            const bool pressureMet =
                std::abs(shortfall / pressure_) <= newtonTolerance || std::abs(shortfall) <= negligiblePressure;
            // The first pass can succeed only by an exact match above; otherwise a second
            // evaluation has to confirm the step.
            if (pass > 1 && pressureMet && std::abs(step / density) <= newtonTolerance)
                return density;
        }
        return std::nullopt;
    }

    // The last Newton attempt may have left its lower bound beyond this limit. That bound then
    // returns to 0, so the bracket cannot turn inside out.
    void keepBelow(double density)
    {
        upper_ = density;
        if (lower_ >= density)
            lower_ = 0;
    }

    void keepAbove(double density)
    {
        lower_ = density;
        if (upper_ <= density)
            upper_ = maxDensity_;
    }

    // Takes the pressure to be too low at lower_ and too high at upper_. If the bracket closes or
    // the passes run out first, the last midpoint is still returned, with the status flag set.
    double bisect(Nist14Status& status)
    {
        double density = 0;
        for (int pass = 0; pass < maxBisections; ++pass) {
            density = (lower_ + upper_) / 2;
            const double excess = nist14MbwrPressure(isotherm_, density).p - pressure_;
            if (std::abs(excess / pressure_) <= bisectionTolerance)
                return density;
            (excess < 0 ? lower_ : upper_) = density;
            if (std::abs(lower_ / upper_ - 1) <= closedBracket)
                break;
        }
        status |= Nist14Status::DensityNotConverged;
        return density;
    }

private:
    MbwrIsotherm isotherm_;
    double pressure_;
    double maxDensity_;
    double lower_ = 0;
    double upper_ = 0;
};

} // namespace

double solveFluidDensity(const Nist14CurrentFluid& fluid, double pressure, double temperature, DensityRoot root,
                         Nist14Status& status, double guess)
{
    DensitySearch search(fluid, pressure, temperature);
    const bool guessed = root == DensityRoot::Stable && guess > 0;

    if (temperature >= fluid.critical.temperature) {
        // For methane at 200 K and 10 bar the ideal gas law gives about 0.60 mol/L; from 45.9797
        // bar up the start is 20.3.
        const double typical = pressure < fluid.critical.pressure ? pressure / (fluid.gasConstant * temperature)
                                                                  : 2 * fluid.critical.density;
        const auto density = search.newton(guessed ? guess : typical, root);
        return density ? *density : search.bisect(status);
    }

    if (const auto density = guessed ? search.newton(guess, root) : std::nullopt)
        return *density;

    const Saturation saturation = solveFluidSaturation(fluid, temperature, status);
    // A third of the way from the saturated liquid to the triple-point liquid: 24 and 27 mol/L
    // give 25.
    const double compressedLiquid = (2 * saturation.liquidDensity + fluid.triple.density) / 3;
    const auto startOf = [&](bool vapour) { return vapour ? saturation.vapourDensity : compressedLiquid; };
    if (root != DensityRoot::Stable) {
        if (const auto density = search.newton(startOf(root == DensityRoot::Vapour), root))
            return *density;
    }

    const bool vapourIsStable = pressure < saturation.pressure;
    if (const auto density = search.newton(startOf(vapourIsStable), DensityRoot::Stable))
        return *density;
    // A subcritical isotherm can meet the pressure on both sides of the two-phase region, so the
    // bracket is cut to the stable side before halving.
    if (vapourIsStable)
        search.keepBelow(saturation.vapourDensity);
    else
        search.keepAbove(saturation.liquidDensity);
    return search.bisect(status);
}

} // namespace qd::nist14
