/*
 * Chains the lower-level orifice equations into steps whose results feed one another: the geometry
 * goes into the expansion and coefficient steps, and both of those into the rates. Each step
 * starts a fresh status, so the caller has to merge them.
 */
#include "measurement/equations/OrificeFactors.h"

#include "measurement/equations/MassFlow.h"

namespace qd {

FlowingGeometry orificeGeometryAt(const MeasuredDiameter& bore, const MeasuredDiameter& pipe, float flowingTemperature,
                                  float inch)
{
    float d = thermalExpansionCorrection(bore, flowingTemperature);
    float D = thermalExpansionCorrection(pipe, flowingTemperature);
    CalcStatus status{};
    // Both diameters are replaced together even if only one is wrong, since a valid one need not
    // fit with the substitute for the other.
    if (!fitsInPipe(d, D)) {
        status.set(CalcStatusBit::InvalidGeometry);
        d = fallbackBoreInches * inch;
        D = fallbackPipeInches * inch;
    }
    return {orificeGeometry(d, D), status};
}

Aga3Expansion aga3Expansion(Aga3Edition edition, float beta4, PressureDrop drop, float isentropicExponent)
{
    Aga3Expansion y;
    if (edition == Aga3Edition::Of2012) {
        // This edition returns before the term is set, leaving it at its default.
        y.factor = expansionFactor2012(beta4, drop, isentropicExponent, y.status);
        return y;
    }
    y.term = expansionFactorTerm(beta4, isentropicExponent, y.status);
    y.factor = expansionFactor1992(y.term, drop, y.status);
    return y;
}

Aga3Coefficient aga3Coefficient(const MeterGeometry& geometry, const Aga3CoefficientInputs& flow)
{
    Aga3Coefficient result{};
    result.terms = calcAga3DischargeCoefficient1992(geometry, flow.inch);
    result.reynoldsFactor = reynoldsNumberFactor(geometry, flow.reynoldsConstant);
    // The expansion factor must be known by now, because it is part of the term that the solver
    // works from.
    result.reynoldsTerm =
        reynoldsFlowTerm(flow.expansionFactor, flow.viscosity, result.reynoldsFactor, flow.flowTerm, result.status);
    result.cd = solveDischargeCoefficient1992(result.terms, result.reynoldsTerm, result.status);
    return result;
}

OrificeRates orificeRates(const MeterGeometry& geometry, const OrificeRateInputs& flow)
{
    const float mass =
        massFlowRate(flow.flowConstant, flow.coefficient, geometry, flow.flowTerm, flow.expansionFactor) * flow.faux *
        flow.fw;
    // The base density must be set by the caller: its default of 0 would make this a division by
    // zero.
    return {mass, mass / flow.baseDensity};
}

} // namespace qd
