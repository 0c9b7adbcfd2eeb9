/*
 * Corrects crude oil gravities between the observed temperature and 60 deg F. The correction
 * factor needs the density at 60 deg F, which is itself the unknown when starting from an observed
 * gravity, so those functions divide the observed value by the factor repeatedly. Failure comes
 * back as notConverged1980, which callers must test before using the number.
 */
#include "measurement/equations/CrudeOil1980.h"

#include <cmath>

namespace qd {
namespace {

constexpr double k0 = 341.095703125;                 // 341.0957 in single precision
constexpr double waterAt60 = 999.012;                // kg/m3
constexpr double apiNumerator = 141360.198;          // 141.5 x 999.012
constexpr double apiNumeratorF = 141360.20138549805; // the same product held in single precision
constexpr int mostPasses = 1000;

double alphaOf(double density)
{
    return k0 / (density * density);
}

double ctlOfDensity(double degF, double density60)
{
    const double alpha = alphaOf(density60);
    const double dt = degF - 60.0;
    return std::exp(-alpha * dt * (1 + 0.8 * alpha * dt));
}

} // namespace

double crudeCtlFromRelativeDensity(double degF, double relativeDensity60)
{
    return ctlOfDensity(degF, relativeDensity60 * waterAt60);
}

float crudeCtlFromApiGravity(double degF, double apiGravity60)
{
    return static_cast<float>(ctlOfDensity(degF, apiNumerator / (apiGravity60 + 131.5)));
}

float crudeApiAt60FromObservedApi(double degF, double observedApi)
{
    const double observed = apiNumeratorF / (observedApi + 131.5);
    const double dt = degF - 60.0;
    double density = observed;
    int settled = 0;
    // Two small moves in a row are required; a larger one resets the count. An observed API of
    // -131.5 makes the density infinite and leaves on the first pass with -1.
    for (int pass = 1; settled < 2; ++pass) {
        if (pass > mostPasses || !std::isfinite(density))
            return static_cast<float>(notConverged1980);
        const double alpha = alphaOf(density);
        const double next = observed / std::exp(-alpha * dt - 0.8 * alpha * alpha * dt * dt);
        settled = std::fabs(next - density) < 0.05 ? settled + 1 : 0;
        density = next;
    }
    return static_cast<float>(apiNumerator / density - 131.5);
}

double crudeRelativeDensityAt60(double observedRelativeDensity, double degF)
{
    double rd = observedRelativeDensity;
    int settled = 0;
    for (int pass = 1; settled < 2; ++pass) {
        if (pass > mostPasses || !std::isfinite(rd))
            return notConverged1980;
        // The observed value is divided afresh on each pass, so corrections do not pile up.
        const double next = observedRelativeDensity / crudeCtlFromRelativeDensity(degF, rd);
        settled = std::fabs(next - rd) <= 0.0001 ? settled + 1 : 0;
        rd = next;
    }
    return rd;
}

float crudeApiAt60FromReading(double degF, float reading)
{
    // Passes an earlier failure on, instead of correcting -1 as if it were a gravity.
    if (reading == static_cast<float>(notConverged1980))
        return static_cast<float>(notConverged1980);
    const float observed = reading * 1.000989f;
    const double rd60 = crudeRelativeDensityAt60(observed, degF);
    if (rd60 == notConverged1980)
        return static_cast<float>(notConverged1980);
    // A relative density of 0.85 gives an API gravity of about 34.97.
    return static_cast<float>(141.5 / rd60 - 131.5);
}

} // namespace qd
