/*
 * Finds a cone meter's discharge coefficient from its calibration points, with the expansibility,
 * density, flow and Reynolds number equations. The coefficient depends on the Reynolds number,
 * which depends on the flow and so on the coefficient again. calcConeFlowCoefficient() therefore
 * repeats flow, Reynolds number and table lookup until the flow stops moving. Nothing is kept
 * between calls, and a solve that does not settle is reported through the caller's status.
 */
#include "measurement/equations/Cone.h"

#include <algorithm>
#include <cmath>

namespace qd {

namespace {

// Two points at one Reynolds number have no slope, so the first one's coefficient is returned
// instead of dividing by zero. A value exactly on a point gives the stored coefficient, free of
// rounding.
float onLineThrough(ConeCoefficientPoint a, ConeCoefficientPoint b, float reynoldsNumber)
{
    if (reynoldsNumber == a.reynoldsNumber || a.reynoldsNumber == b.reynoldsNumber)
        return a.coefficient;
    if (reynoldsNumber == b.reynoldsNumber)
        return b.coefficient;
    const float slope = (b.coefficient - a.coefficient) / (b.reynoldsNumber - a.reynoldsNumber);
    return slope * reynoldsNumber + (b.coefficient - b.reynoldsNumber * slope);
}

} // namespace

float lookupConeCoefficient(std::span<const ConeCoefficientPoint> points, float reynoldsNumber, float fallback)
{
    if (points.empty())
        return fallback;
    // No clamping here: points (10000, 0.80) and (20000, 0.84) give 0.88 at 30000.
    if (points.size() == 2)
        return onLineThrough(points[0], points[1], reynoldsNumber);

    // The negated test makes a NaN Reynolds number stop at the first point, which then supplies
    // the coefficient.
    const auto above = std::ranges::find_if(
        points, [=](ConeCoefficientPoint point) { return !(point.reynoldsNumber < reynoldsNumber); });
    if (above == points.begin())
        return points.front().coefficient;
    if (above == points.end())
        return points.back().coefficient;
    return onLineThrough(above[-1], *above, reynoldsNumber);
}

ConeCoefficientTable ConeCoefficientTable::defaults()
{
    ConeCoefficientTable table{.coneType = ConeType::Precision, .pointCount = 1, .points = {}};
    // Places beyond pointCount get the same point, so a larger count on this table still looks up
    // 0.7.
    std::ranges::fill(table.points, ConeCoefficientPoint{1.0f, 0.7f});
    return table;
}

float calcConeExpansibility(ConeType type, float beta4, float inchesOfWater, float psia, float isentropicExponent)
{
    constexpr double psiPerInchOfWater = 0.036092;
    if (!(psia > 0 && isentropicExponent > 0))
        return 1;
    // The second power of beta4 is beta^8. With a precision cone, beta4 0.25, 100 inches of water,
    // 100 psia and exponent 1.3, the term is 0.823 and Y about 0.977.
    const double geometryTerm = type == ConeType::Precision ? 0.649 + 0.696 * beta4 : 0.755 + 6.787 * (beta4 * beta4);
    return static_cast<float>(1 - geometryTerm * inchesOfWater * psiPerInchOfWater / (isentropicExponent * psia));
}

float calcGasFlowingDensity(float relativeDensity, float psia, float degR, float compressibility)
{
    constexpr double airOverGasConstant = 2.6988;
    return static_cast<float>(airOverGasConstant * (relativeDensity * psia / (compressibility * degR)));
}

float calcConeActualFlow(float k1, float coefficient, float poundsPerCubicFoot, float inchesOfWater)
{
    constexpr float poundsPerSquareFootPerInch = 5.197f;
    return std::sqrt(inchesOfWater * poundsPerSquareFootPerInch / poundsPerCubicFoot) * k1 * coefficient;
}

float calcConeReynoldsNumber(float cubicFeetPerSecond, float poundsPerCubicFoot, float pipeInches, float viscosityCp)
{
    return static_cast<float>(22716.649849 * cubicFeetPerSecond * poundsPerCubicFoot * pipeInches /
                              (pipeInches * pipeInches * viscosityCp));
}

SolvedCoefficient calcConeFlowCoefficient(const ConeCoefficientTable& table, const MeterGeometry& geometryInches,
                                          const ConeFlowConditions& flow, float fixedCoefficient, CalcStatus& status)
{
    constexpr float firstGuess = 0.8f;
    constexpr float tolerancePercent = 0.01f;

    const float pipe = geometryInches.pipe;
    const float k1 = geometryInches.beta2 * pipe * pipe * geometryInches.velocityOfApproach * 0.04375166f;
    const auto actualFlow = [&](float coefficient) {
        return calcConeActualFlow(k1, coefficient, flow.poundsPerCubicFoot, flow.inchesOfWater);
    };

    SolvedCoefficient cf{.value = firstGuess, .reynoldsNumber = 0, .iterations = 0};
    // Flow is proportional to the coefficient, so the tested percentage is also the coefficient's
    // change. At zero differential the test is 0 / 0, which never passes, and all 100 passes run.
    for (; cf.settled(); ++cf.iterations) {
        const float previous = actualFlow(cf.value);
        cf.reynoldsNumber = calcConeReynoldsNumber(previous, flow.poundsPerCubicFoot, pipe, flow.viscosityCp);
        cf.value = lookupConeCoefficient(table.used(), cf.reynoldsNumber, fixedCoefficient);
        if (std::abs((actualFlow(cf.value) - previous) / previous * 100) < tolerancePercent)
            return cf;
    }
    status.set(CalcStatusBit::CoefficientNotSettled);
    // The Reynolds number stays that of the last pass and does not belong to this value.
    cf.value = fixedCoefficient;
    return cf;
}

} // namespace qd
