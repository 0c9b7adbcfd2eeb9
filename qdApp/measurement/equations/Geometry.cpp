/*
 * Brings measured diameters to flowing temperature and derives the beta ratios and velocity of
 * approach from them.
 */
#include "measurement/equations/Geometry.h"

#include <cmath>

namespace qd {

namespace {

MeterGeometry geometryOf(float element, float pipe, float beta, float beta2)
{
    // Beta must be below 1, or the root below has no finite positive value to divide by.
    const float beta4 = beta2 * beta2;
    return {.element = element,
            .pipe = pipe,
            .elementSquared = element * element,
            .beta = beta,
            .beta2 = beta2,
            .beta4 = beta4,
            .velocityOfApproach = static_cast<float>(1 / std::sqrt(1.0 - beta4))};
}

} // namespace

float thermalExpansionCorrection(const MeasuredDiameter& diameter, float temperature)
{
    const float perDegree = diameter.expansionMillionthsPerDegree * 1e-6f;
    return diameter.length * (1 + perDegree * (temperature - diameter.referenceTemperature));
}

MeterGeometry orificeGeometry(float bore, float pipe)
{
    const float beta = bore / pipe;
    return geometryOf(bore, pipe, beta, beta * beta);
}

MeterGeometry calcConeGeometry(float cone, float pipe)
{
    // A 3 inch cone in a 5 inch pipe gives 1 - 9 / 25 = 0.64, so beta is 0.8, where a 3 inch bore
    // would have 0.6.
    const float beta2 = 1 - cone * cone / (pipe * pipe);
    return geometryOf(cone, pipe, std::sqrt(beta2), beta2);
}

} // namespace qd
