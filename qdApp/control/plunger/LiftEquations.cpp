/*
 * Works out the liquid standing on a plunger and the casing pressures needed to lift it, as plain
 * arithmetic that keeps nothing between calls.
 */
#include "control/plunger/LiftEquations.h"

namespace qd {
namespace {

constexpr float quarterPi = 0.7853975f;

} // namespace

Slug slugOnPlunger(float casingLessTubingPsi, float liquidGradientPsiPerFt, float tubingDiameterInches)
{
    constexpr float inchesPerFoot = 12;
    constexpr float barrelsPerCylindricalFoot = 0.1398f; // pi / 4 of the barrels in a cubic foot
    const float diameterFeet = tubingDiameterInches / inchesPerFoot;
    const float height = casingLessTubingPsi / liquidGradientPsiPerFt;
    // For example, 43.3 psi at 0.433 psi/ft in 2 inch tubing gives 100 ft and about 0.39 barrels.
    return {.heightFt = height, .volumeBbl = diameterFeet * diameterFeet * height * barrelsPerCylindricalFoot};
}

FossGaulPressures fossGaulPressures(const FossGaulInputs& well)
{
    FossGaulPressures result;
    result.annulusAreaIn2 = (well.casingDiameterInches * well.casingDiameterInches -
                             well.tubingOuterDiameterInches * well.tubingOuterDiameterInches) *
                            quarterPi;
    result.tubingAreaIn2 = well.tubingDiameterInches * well.tubingDiameterInches * quarterPi;
    const float gasFriction = well.gasFrictionLength == 0 ? 1 : 1 + well.tubingLength / well.gasFrictionLength;
    // Gas that filled the annulus alone comes to fill the tubing as well: areas of 12 and 3 give
    // 1.25, so a minimum of 200 psi takes a maximum of 250.
    const float expansion = result.annulusAreaIn2 == 0 ? 1 : result.tubingAreaIn2 / result.annulusAreaIn2 + 1;
    result.minCasingPsi = (well.slugVolumeBbl * well.psiPerBarrel + well.linePsi + well.plungerPsi) * gasFriction;
    result.maxCasingPsi = result.minCasingPsi * expansion;
    return result;
}

} // namespace qd
