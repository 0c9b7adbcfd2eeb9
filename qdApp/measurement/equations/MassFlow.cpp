/*
 * Computes the mass flow of an orifice or nozzle from a flow term, and the correction for water
 * vapour in a gas. Either of the first two functions gives a `flowTerm` for massFlowRate(),
 * depending on whether the flowing density is known.
 */
#include "measurement/equations/MassFlow.h"

#include <cmath>

namespace qd {

float flowEquationFactor(float molarMassOfAir, float gasConstant, float zOfAir, float extension,
                         float rootOfRelativeDensity, float fpv)
{
    return std::sqrt(2 * molarMassOfAir / (gasConstant * zOfAir)) * extension * rootOfRelativeDensity * fpv;
}

float sqrtTwiceProduct(float differential, float density)
{
    return std::sqrt(2 * differential * density);
}

float massFlowRate(float flowConstant, float coefficient, const MeterGeometry& geometry, float flowTerm,
                   float expansionFactor)
{
    // Being a double and the first factor, it makes the whole product double; only the result is
    // narrowed to float.
    constexpr double quarterPi = 0.7853975; // the value that the method fixes, 0.8 ppm low
    return static_cast<float>(quarterPi * flowConstant * coefficient * geometry.elementSquared *
                              geometry.velocityOfApproach * flowTerm * expansionFactor);
}

float calcSaturatedWaterContent(float psia, float degF)
{
    const auto vapourTerm = static_cast<float>(std::exp(25.36794227 - 7170.4274796 / (degF + 389.5293906)));
    const auto solubilityTerm = static_cast<float>(std::exp(15.97666211 - 7737.3763196 / (degF + 483.28778105)));
    // Only the first term falls with pressure: 60 deg F and 1000 psia give 12.30 + 5.67, about 18
    // lbm/MMSCF.
    return vapourTerm / psia + solubilityTerm;
}

float waterVapourFactor(float waterContent, float bias, float basePsia)
{
    constexpr float molesPerPoundOfWater = 0.0555093f;
    constexpr float psiaCubicFeetPerMole = 5576.925f; // at 60 deg F
    // 7 lbm/MMSCF beyond the bias at 14.73 psia gives 0.999853; a content below the bias gives a
    // factor above 1.
    return 1 - (waterContent - bias) * molesPerPoundOfWater * (psiaCubicFeetPerMole / basePsia) * 1e-6f;
}

} // namespace qd
