/*
 * Provides three independent steps of an orifice calculation: a unit conversion for density, the
 * mass flow, and an expansion factor that reports unusable pressures through the caller's status.
 */
#include "measurement/equations/Nist14Flow.h"

#include <cmath>

namespace qd {

float nist14DensityLbPerFt3(double molarMassGramsPerMole, double molesPerLitre)
{
    constexpr double lbPerFt3PerKgPerM3 = 0.06242796;
    return static_cast<float>(double{static_cast<float>(molarMassGramsPerMole)} * static_cast<float>(molesPerLitre) *
                              lbPerFt3PerKgPerM3);
}

float nist14MassFlowKgPerHour(float densityKgPerM3, float coefficient, float boreSquaredMm2, float velocityOfApproach,
                              float expansionFactor, float dpMbar)
{
    constexpr double flowConstant = 0.039985913;
    // With separate roots, a negative density and a negative differential cannot cancel out;
    // either one gives NaN.
    const double roots = std::sqrt(double{densityKgPerM3}) * std::sqrt(double{dpMbar});
    return static_cast<float>(roots * coefficient * boreSquaredMm2 * velocityOfApproach * expansionFactor *
                              flowConstant);
}

float nist14ExpansionFactor1992(float term, PressureDrop drop, CalcStatus& status)
{
    // Written as negated comparisons so that a NaN pressure is caught too.
    if (!(drop.upstreamAbsolute > 0) || !(drop.differential < drop.upstreamAbsolute)) {
        status.set(CalcStatusBit::InvalidExpansionInputs);
        return 1;
    }
    // A differential of 25 at 100 upstream with a term of 0.3 gives 0.925.
    return 1 - drop.differential / drop.upstreamAbsolute * term;
}

} // namespace qd
