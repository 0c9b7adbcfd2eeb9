/*
 * Computes the critical velocity and rate of a gas well from its pressure, temperature and tubing,
 * with helpers that choose the pressure and convert the rate.
 */
#include "control/Turner.h"

#include <cmath>

namespace qd {

TurnerRate turnerRate(const TurnerInputs& well)
{
    constexpr float ft2PerInchOfDiameterSquared = 0.0054715276f;
    TurnerRate result{.areaFt2 = well.tubingDiameterInches * well.tubingDiameterInches * ft2PerInchOfDiameterSquared};
    const float zt = well.compressibility * well.temperatureRankine;
    // Avoids a division by zero when temperature or compressibility is not known yet; the area is
    // still returned.
    if (zt == 0)
        return result;

    const float perZt = 1 / zt;
    const float gasDensity = perZt * well.pressurePsi * well.densityConstant * well.gasGravity;
    const double excessDensity = well.liquidDensityLbmPerFt3 - gasDensity;
    result.gasDensityLbmPerFt3 = gasDensity;
    if (gasDensity > 0 && excessDensity > 0) {
        // The fourth root of the density difference: a liquid of 17 and a gas of 1 give 2 * 5.321
        // / 1 = 10.642 ft/s.
        result.velocityFtPerS = static_cast<float>(std::sqrt(std::sqrt(excessDensity)) * well.velocityConstant /
                                                   std::sqrt(double{gasDensity}));
        result.rateMmscfPerDay = result.velocityFtPerS * well.pressurePsi * result.areaFt2 * well.rateConstant * perZt;
    }
    return result;
}

float turnerPressure(TurnerPressure choice, float tubing, float casing, float staticPressure)
{
    if (choice == TurnerPressure::Tubing)
        return tubing;
    return choice == TurnerPressure::Casing ? casing : casing - staticPressure;
}

float fromMmscfPerDay(float rate, FlowUnits to)
{
    // In the order of `FlowUnits`: 1 MMscf a day is 1,000,000 / 24 = 41,666.67 scf an hour.
    constexpr float factors[] = {41666.668f, 1000.0f, 41.666668f, 1.0f};
    return rate * factors[static_cast<u8>(to) % std::size(factors)];
}

} // namespace qd
