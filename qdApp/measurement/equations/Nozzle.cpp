/*
 * Computes the mass flow through a nozzle or an ISO 5167 orifice plate from prepared inputs. The
 * main function corrects the geometry for temperature, finds the expansion factor, and then solves
 * the discharge coefficient against the Reynolds number before forming the flow. The flow term
 * must be computed beforehand by the gas or the water function. Problems in the steps collect in
 * one status, and the calculation carries on with substitute values.
 */
#include "measurement/equations/Nozzle.h"

#include "measurement/equations/MassFlow.h"
#include "measurement/equations/OrificeFactors.h"

#include <cmath>

namespace qd {

namespace {

constexpr float airMolarMass = 28.9625f;
constexpr float gasConstantBar = 0.0831451f;       // L bar / (mol K)
constexpr float kilogramsPerHourConstant = 0.036f; // mm2, mbar and kg/m3 to kg/h

float invalidInputs(CalcStatus& status)
{
    status.set(CalcStatusBit::InvalidExpansionInputs);
    return 1;
}

/// Y of the element that the method names, or 1 where the fluid does not expand.
float expansionOf(const NozzleFlowInputs& in, const MeterGeometry& geometry, CalcStatus& status)
{
    if (in.method == NozzleMethod::Nozzle) {
        if (in.waterOrSteam)
            return 1;
        // Gas through a nozzle with expansion switched off is reported as invalid input, whereas
        // the orifice below simply takes 1. The orifice does not look at waterOrSteam, so its
        // caller has to clear useExpansion for a liquid.
        if (!in.useExpansion)
            return invalidInputs(status);
        return nozzleExpansibility(geometry.beta4, in.dropBar, in.isentropicExponent, status);
    }
    if (!in.useExpansion)
        return 1;
    return calcIso5167Expansibility(geometry.beta4, in.dropBar, in.isentropicExponent, status);
}

} // namespace

float nozzleExpansibility(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status)
{
    constexpr float largest = 0.9996f;
    if (!(drop.upstreamAbsolute > 0))
        return 1;
    const float tau = 1 - drop.differential / drop.upstreamAbsolute;
    const double k = isentropicExponent;
    if (!(tau > 0 && k > 1))
        return invalidInputs(status);
    // A differential too small to move tau from 1 is a flow without expansion: the formula's limit there is 1.
    if (tau >= 1)
        return largest;
    // The checks above keep k - 1 and 1 - tau from being zero here. With beta4 0, tau 0.9 and k
    // 1.3, t2k is 0.850, y2 is 0.885 and Y is about 0.941.
    const double t2k = std::pow(tau, 2 / k);
    const double y2 =
        k * t2k / (k - 1) * (1 - beta4) / (1 - beta4 * t2k) * (1 - std::pow(tau, (k - 1) / k)) / (1 - tau);
    const auto y = static_cast<float>(std::sqrt(y2));
    return y > largest ? largest : y;
}

SolvedCoefficient solveNozzleCoefficient(float beta, float reynoldsAtUnitCd, CalcStatus& status)
{
    constexpr float tolerance = 5e-6f;
    SolvedCoefficient cd{.value = 0.99f, .reynoldsNumber = 0.99f * reynoldsAtUnitCd, .iterations = 0};
    if (!(reynoldsAtUnitCd > 0))
        return cd;
    float previous = 0;
    do {
        previous = cd.value;
        // For beta 0.5 and 1000000 at unit Cd, the first pass moves 0.99 to 0.99286, and the third
        // settles. The Reynolds number is updated right after, so the pair returned always
        // matches.
        cd.value = 0.9975f - 0.00653f * std::sqrt(beta * 1e6f / cd.reynoldsNumber);
        cd.reynoldsNumber = cd.value * reynoldsAtUnitCd;
        ++cd.iterations;
    } while (!(std::abs(cd.value - previous) <= tolerance) && cd.settled());
    // The hundredth pass counts as unsettled even when it settled.
    if (!cd.settled())
        status.set(CalcStatusBit::CoefficientNotSettled);
    return cd;
}

float gasNozzleFlowTerm(float upstreamBar, float differentialMbar, float kelvin, float relativeDensity, float zOfAir,
                        float fpv)
{
    const float extension = std::sqrt(upstreamBar * (differentialMbar / kelvin));
    return flowEquationFactor(airMolarMass, gasConstantBar, zOfAir, extension, std::sqrt(relativeDensity), fpv);
}

float waterNozzleFlowTerm(float differentialMbar, float flowingKgPerM3)
{
    return sqrtTwiceProduct(differentialMbar, flowingKgPerM3);
}

float idealGasDensityKgPerM3(float bar, float kelvin, float relativeDensity, float compressibility)
{
    // At 1 bar, 288.15 K, relative density 0.6 and compressibility 1, this gives 17.3775 / 23.958
    // = 0.725 kg/m3.
    return bar * relativeDensity * airMolarMass / (kelvin * compressibility * gasConstantBar);
}

NozzleFlow nozzleFlow(const NozzleFlowInputs& in)
{
    NozzleFlow flow{};
    // The inch size passed here scales the substitute diameters to millimetres when the given ones
    // do not fit.
    const FlowingGeometry geometry = orificeGeometryAt(in.boreMm, in.pipeMm, in.flowingDegC, millimetresPerInch);
    flow.geometry = geometry.geometry;
    flow.status = geometry.status;
    const MeterGeometry& mm = flow.geometry;

    flow.expansion = expansionOf(in, mm, flow.status);
    flow.reynoldsPerKgPerHour = calcReynoldsPerMass(in.viscosityCp, mm.pipe);
    // Mass flow is proportional to Cd, so the flow at a Cd of 1 gives a Reynolds number that the
    // solvers only need to multiply by their current coefficient.
    const float unitCdMass = massFlowRate(kilogramsPerHourConstant, 1, mm, in.flowTerm, flow.expansion);
    const float reynoldsAtUnitCd = unitCdMass * flow.reynoldsPerKgPerHour;

    // Stands when no coefficient is calculated; the Reynolds number and iteration count then stay
    // 0.
    flow.cd = {in.fixedCoefficient, 0, 0};
    if (in.method == NozzleMethod::Nozzle && in.calculateCoefficient) {
        flow.aga3ReynoldsTerm = reynoldsFlowTerm(
            flow.expansion, in.viscosityCp, reynoldsNumberFactor(mm, metricReynoldsConstant), in.flowTerm, flow.status);
        flow.cd = solveNozzleCoefficient(mm.beta, reynoldsAtUnitCd, flow.status);
    } else if (in.method == NozzleMethod::Iso5167Orifice && in.calculateCoefficient) {
        const Iso5167CoefficientTerms terms = calcIso5167DischargeCoefficient(mm, in.taps, flow.status);
        flow.cd = iterateIso5167DischargeCoefficient(terms, mm.beta, reynoldsAtUnitCd, in.fixedReynolds, flow.status);
    }

    // The meter and water-vapour factors come in only here, so they do not affect the Reynolds
    // number or Cd.
    flow.massKgPerHour = massFlowRate(kilogramsPerHourConstant, flow.cd.value, mm, in.flowTerm, flow.expansion) *
                         in.meterFactor * in.waterVapourFactor;
    return flow;
}

} // namespace qd
