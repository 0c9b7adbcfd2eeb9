/*
 * Works out the mass flow of a wedge meter, with wedgeFlow calling the rest in order. The geometry
 * at flowing temperature comes first, because the expansion factor needs its beta and the Reynolds
 * number its pipe diameter. The flow at a KD2 of 1 then leads to the KD2 itself, by iteration on a
 * table where the settings ask for it. Problems are gathered as status bits while a number is
 * still returned.
 */
#include "measurement/equations/Wedge.h"

#include <cmath>

namespace qd {

namespace {

constexpr float lbmPerHourConstant = 253.90361f;
constexpr float hoursPerSecond = 0.00027777778f;

} // namespace

float wedgeBeta(float heightOverDiameter)
{
    const float h = heightOverDiameter;
    // The constant term makes a ratio of 0 give 0.0776, not 0; a ratio of 0.25 gives 0.4413.
    return 0.077631f + 1.675472f * h - 0.93568f * h * h + 0.210001f * h * h * h;
}

WedgeGeometry wedgeGeometryAt(const WedgeGeometryInputs& wedge, float flowingDegF)
{
    WedgeGeometry geometry{};
    MeasuredDiameter pipe = wedge.pipe;
    if (!fitsInPipe(wedge.segmentHeight, pipe.length)) {
        geometry.status.set(CalcStatusBit::InvalidGeometry);
        pipe.length = fallbackPipeInches;
    }
    geometry.pipe = thermalExpansionCorrection(pipe, flowingDegF);
    geometry.temperatureFactor =
        1 + (flowingDegF - pipe.referenceTemperature) * pipe.expansionMillionthsPerDegree * 1e-6f;
    // The chord's distance from the far wall grows with the element.
    const MeasuredDiameter rest{(1 - wedge.heightRatio) * pipe.length, wedge.elementExpansion,
                                wedge.elementReferenceDegF};
    // The gap beside the element follows the element's expansion and the diameter follows the
    // pipe's, so H is what is left between them. Without expansion, a 4 inch pipe at a ratio of
    // 0.25 has a gap of 3 and an H of 1.
    geometry.segmentHeight = geometry.pipe - thermalExpansionCorrection(rest, flowingDegF);
    geometry.beta = wedgeBeta(geometry.segmentHeight / geometry.pipe);
    return geometry;
}

float wedgeExpansionFactor(const WedgeGeometry& geometry, PressureDrop dropPsi, float isentropicExponent,
                           CalcStatus& status)
{
    const float beta2 = geometry.beta * geometry.beta;
    const float term = expansionFactorTerm(beta2 * beta2, isentropicExponent, status);
    return expansionFactor1992(term, dropPsi, status);
}

float wedgeReynoldsPerMass(float viscosityCp, float pipeInches)
{
    return 22737.5f / (viscosityCp * pipeInches) * hoursPerSecond;
}

SolvedCoefficient solveWedgeCoefficient(std::span<const ConeCoefficientPoint> table, float reynoldsAtUnitKd2,
                                        float lastKd2, CalcStatus& status)
{
    constexpr float tolerance = 2.0f;
    SolvedCoefficient kd2{.value = lastKd2, .reynoldsNumber = lastKd2 * reynoldsAtUnitKd2, .iterations = 0};
    for (; kd2.settled(); ++kd2.iterations) {
        kd2.value = lookupConeCoefficient(table, kd2.reynoldsNumber, 1);
        const float next = kd2.value * reynoldsAtUnitKd2;
        // The tolerance is in Reynolds numbers, not KD2. With 100000 at a KD2 of 1 and a last KD2
        // of 0.5, the search starts at 50000; if the table gives 0.51 there, 51000 is tried next,
        // and 0.51 again ends it.
        if (std::abs(kd2.reynoldsNumber - next) <= tolerance)
            return kd2;
        kd2.reynoldsNumber = next;
    }
    status.set(CalcStatusBit::CoefficientNotSettled);
    kd2.value = table.empty() ? 1 : (table.front().coefficient + table.back().coefficient) / 2;
    return kd2;
}

SolvedCoefficient findWedgeCoefficient(const WedgeCoefficientBlock& block, float reynoldsAtUnitKd2, float lastKd2,
                                       CalcStatus& status)
{
    const auto table = block.used();
    // A KD2 that is not iterated carries a Reynolds number of 0.
    const auto value = [](float kd2) { return SolvedCoefficient{kd2, 0, 0}; };
    switch (block.findMethod) {
    case Kd2FindMethod::Fixed: return value(block.fixedKd2);
    case Kd2FindMethod::TableMean: {
        if (table.empty())
            return value(block.fixedKd2 != 0 ? block.fixedKd2 : 1);
        float sum = 0;
        for (const ConeCoefficientPoint& point : table)
            sum += point.coefficient;
        return value(sum / static_cast<float>(table.size()));
    }
    case Kd2FindMethod::TableAgainstReynolds:
        if (table.empty()) {
            // Nothing to measure with: the flow is 0, and says why.
            status.set(CalcStatusBit::CoefficientNotSettled);
            return value(0);
        }
        if (table.size() == 1)
            return value(table.front().coefficient);
        return solveWedgeCoefficient(table, reynoldsAtUnitKd2, lastKd2, status);
    }
    // A find method from an older or damaged file: measure on, with the fixed value, but say so.
    status.set(CalcStatusBit::CoefficientNotSettled);
    return value(block.fixedKd2);
}

WedgeFlow wedgeFlow(const WedgeFlowInputs& in)
{
    WedgeFlow flow{};
    flow.geometry = wedgeGeometryAt(in.wedge, in.flowingDegF);
    flow.status = flow.geometry.status;
    flow.expansion =
        in.useExpansion ? wedgeExpansionFactor(flow.geometry, in.dropPsi, in.isentropicExponent, flow.status) : 1;

    const float reynoldsPerMass = wedgeReynoldsPerMass(in.viscosityCp, flow.geometry.pipe);
    // The mass flow at a KD2 of 1, before the meter and water-vapour factors, which therefore do
    // not affect the table lookup.
    const float unitMass = flow.geometry.temperatureFactor * in.flowTerm * flow.expansion * lbmPerHourConstant;
    flow.kd2 = findWedgeCoefficient(in.coefficients, unitMass * reynoldsPerMass, in.lastKd2, flow.status);

    flow.massLbmPerHour = unitMass * flow.kd2.value * in.meterFactor * in.waterVapourFactor;
    // Taken from the final mass, so a meter factor of 1.02 puts it about 2% above the Reynolds
    // number at which a table search settled.
    flow.reynoldsNumber = flow.massLbmPerHour * reynoldsPerMass;
    return flow;
}

} // namespace qd
