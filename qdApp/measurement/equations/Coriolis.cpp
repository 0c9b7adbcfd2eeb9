/*
 * Corrects a measured mass for pressure and scales a base density to flowing conditions.
 */
#include "measurement/equations/Coriolis.h"

#include <cmath>

namespace qd {

double pressureEffectCorrectedMass(double measuredMass, double gaugePsi, double calibrationPsig,
                                   double effectPercentPerPsi)
{
    const double effect = -std::abs(effectPercentPerPsi);
    // An effect of 0.001 percent per psi at 500 psi above calibration gives 0.995, so 1000 becomes
    // about 1005.
    const double divisor = 1 + (gaugePsi - calibrationPsig) * effect * 0.01;
    return divisor > 0 && std::isfinite(divisor) ? measuredMass / divisor : measuredMass;
}

double flowingDensityFromBase(double baseDensity, double baseZ, double flowingZ, double temperatureRatio,
                              double pressureRatio)
{
    // A zero flowing compressibility gives density 0 instead of a division by zero.
    return flowingZ != 0 ? baseZ / flowingZ * baseDensity * temperatureRatio * pressureRatio : 0;
}

} // namespace qd
