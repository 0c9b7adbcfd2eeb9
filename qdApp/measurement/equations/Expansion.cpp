/*
 * Computes orifice expansion factors by three equations, one linear in the pressure ratio and two
 * that share a power-law form. The linear one is split, so expansionFactorTerm() must supply the
 * term that expansionFactor1992() takes.
 */
#include "measurement/equations/Expansion.h"

#include <cmath>

namespace qd {

namespace {

float invalidInputs(CalcStatus& status)
{
    status.set(CalcStatusBit::InvalidExpansionInputs);
    return 1;
}

/// 1 - geometryTerm (1 - (p2 / p1)^(1 / k)): the form that both later standards share.
float isentropicExpansion(double geometryTerm, PressureDrop drop, float isentropicExponent, CalcStatus& status)
{
    const float downstream = drop.upstreamAbsolute - drop.differential;
    // Written as a negated conjunction so that NaN is rejected too. A downstream pressure at or
    // below zero has no usable ratio for the power.
    if (!(drop.upstreamAbsolute > 0 && downstream > 0 && isentropicExponent > 0))
        return invalidInputs(status);
    const double ratio = downstream / drop.upstreamAbsolute;
    return static_cast<float>(1 - geometryTerm * (1 - std::pow(ratio, 1.0 / isentropicExponent)));
}

} // namespace

float expansionFactorTerm(float beta4, float isentropicExponent, CalcStatus& status)
{
    return isentropicExponent > 0 ? (0.41f + 0.35f * beta4) / isentropicExponent : invalidInputs(status);
}

float expansionFactor1992(float term, PressureDrop drop, CalcStatus& status)
{
    if (!(drop.upstreamAbsolute > 0))
        return invalidInputs(status);
    if (drop.differential >= drop.upstreamAbsolute)
        status.set(CalcStatusBit::InvalidExpansionInputs);
    // A drop of 3.6 at 100 upstream with a term of 0.32 gives 0.98848.
    return 1 - drop.differential / drop.upstreamAbsolute * term;
}

float expansionFactor2012(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status)
{
    return isentropicExpansion(0.3625 + 0.1027 * beta4 + 1.132 * (beta4 * beta4), drop, isentropicExponent, status);
}

float calcIso5167Expansibility(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status)
{
    return isentropicExpansion(0.351 + 0.256 * beta4 + 0.93 * (beta4 * beta4), drop, isentropicExponent, status);
}

} // namespace qd
