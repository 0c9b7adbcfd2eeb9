/*
 * Computes the mass flow of a cone meter, or of an orifice plate with the cone's beta, in one pass
 * through coneFlow(). Diameters are brought to flowing temperature first, because geometry,
 * expansion and coefficient all build on them. The mass flow at a coefficient of 1 is then worked
 * out, the coefficient is chosen or solved, and the two are multiplied. Bad input does not stop
 * the calculation: substitutes are used and bits collect in the result's status.
 */
#include "measurement/equations/ConeFlow.h"

#include <cmath>

namespace qd {

namespace {

constexpr float lbmPerHourConstant = 253.9036f;
constexpr float kgPerLbm = 0.45359237f;

// The ratios do not change with the unit, but the ISO 5167 coefficient compares the pipe with
// limits in millimetres.
MeterGeometry inMillimetres(const MeterGeometry& inches)
{
    return calcConeGeometry(inches.element * millimetresPerInch, inches.pipe * millimetresPerInch);
}

// Reads flow.geometry, so the geometry must be filled in before this is called.
float expansionOf(const ConeFlowInputs& in, const ConeFlow& flow, CalcStatus& status)
{
    const ConeType type = in.table ? in.table->coneType : ConeType::Precision;
    if (in.method == ConeMethod::Cone)
        return calcConeExpansibility(type, flow.geometry.beta4, in.inchesOfWater, in.psia, in.isentropicExponent);
    if (!in.useExpansion)
        return 1;
    // The differential is converted to psi because both pressures must share a unit: 100 inches of
    // water become 3.6092 psi.
    return calcIso5167Expansibility(flow.geometry.beta4, {in.inchesOfWater * 0.036092f, in.psia}, in.isentropicExponent,
                                    status);
}

/// The cone's calibration: a single point is taken as it stands, a curve is solved against the flow, and a table
/// without a usable point leaves the fixed coefficient.
SolvedCoefficient coneCoefficient(const ConeFlowInputs& in, const MeterGeometry& geometry, CalcStatus& status)
{
    const SolvedCoefficient fixed{in.fixedCoefficient, 0, 0};
    const auto points = in.table ? in.table->used() : std::span<const ConeCoefficientPoint>{};
    // A lone point with coefficient 0 counts as no calibration, since it would make the flow zero.
    if (points.empty() || (points.size() == 1 && points.front().coefficient == 0)) {
        status.set(CalcStatusBit::CoefficientNotSettled);
        return fixed;
    }
    if (points.size() == 1)
        return {points.front().coefficient, 0, 0};
    return calcConeFlowCoefficient(*in.table, geometry, {in.inchesOfWater, in.flowingLbmPerFt3, in.viscosityCp},
                                   in.fixedCoefficient, status);
}

} // namespace

float coneGasFlowTerm(float extension, float relativeDensity, float zOfAir, float fpv)
{
    constexpr double twiceAirOverGasConstant = 5.39761079428976; // 2 x 28.9625 / 10.7316
    return static_cast<float>(std::sqrt(twiceAirOverGasConstant / zOfAir)) * extension * std::sqrt(relativeDensity) *
           fpv;
}

float coneDensityFlowTerm(float lbmPerFt3, float inchesOfWater)
{
    return static_cast<float>(std::sqrt(double{lbmPerFt3 * inchesOfWater * 2}));
}

ConeFlow coneFlow(const ConeFlowInputs& in)
{
    ConeFlow flow{};
    float cone = thermalExpansionCorrection(in.cone, in.flowingDegF);
    float pipe = thermalExpansionCorrection(in.pipe, in.flowingDegF);
    // Both diameters are replaced together, so the root in calcConeGeometry() gets a positive
    // beta2, here 1 - 1 / 4.026^2, about 0.938.
    if (!fitsInPipe(cone, pipe)) {
        flow.status.set(CalcStatusBit::InvalidGeometry);
        cone = fallbackBoreInches;
        pipe = fallbackPipeInches;
    }
    flow.geometry = calcConeGeometry(cone, pipe);
    const MeterGeometry& g = flow.geometry;
    flow.expansion = expansionOf(in, flow, flow.status);

    const float pipeSquared = g.pipe * g.pipe;
    // Mass flow in lbm/h at a coefficient of 1, before the auxiliary and water-vapour factors.
    const float unitMass =
        g.beta2 * g.velocityOfApproach * in.flowTerm * flow.expansion * pipeSquared * lbmPerHourConstant;
    const float reynoldsPerKg = calcReynoldsPerMass(in.viscosityCp, g.pipe * millimetresPerInch);

    // Stands when no coefficient is to be calculated; Reynolds number 0 and no iterations mark it
    // as not solved.
    flow.coefficient = {in.fixedCoefficient, 0, 0};
    if (in.calculateCoefficient && in.method == ConeMethod::Cone) {
        flow.coefficient = coneCoefficient(in, g, flow.status);
    } else if (in.calculateCoefficient) {
        const MeterGeometry mm = inMillimetres(g);
        const Iso5167CoefficientTerms terms = calcIso5167DischargeCoefficient(mm, in.taps, flow.status);
        // The third argument is the Reynolds number at a coefficient of 1, which the iteration
        // scales by each trial value.
        flow.coefficient = iterateIso5167DischargeCoefficient(terms, g.beta, unitMass * kgPerLbm * reynoldsPerKg,
                                                              in.fixedReynolds, flow.status);
    }

    flow.massLbmPerHour = flow.coefficient.value * unitMass * in.auxiliaryFactor * in.waterVapourFactor;
    flow.massKgPerHour = flow.massLbmPerHour * kgPerLbm;
    // Includes the two factors applied above, so it can differ from coefficient.reynoldsNumber,
    // which was found without them.
    flow.reynoldsNumber = flow.massKgPerHour * reynoldsPerKg;
    return flow;
}

} // namespace qd
