/*
 * Works out the orifice discharge coefficient in two stages. The geometry is first reduced to five
 * terms and a Reynolds factor, which hold as long as the geometry does. For each flow state,
 * reynoldsFlowTerm then gives X times Cd, and the solver divides that by its current Cd to get X,
 * iterating because each depends on the other.
 */
#include "measurement/equations/Aga3Coefficient.h"

#include <cmath>

namespace qd {

namespace {

constexpr float referenceReynoldsNumber = 4000;
constexpr float smallPipeInches = 2.8f;
constexpr float largestReynoldsTerm = 1000;
constexpr float tolerance = 5e-6f;

float power(float base, float exponent)
{
    return static_cast<float>(std::pow(double{base}, double{exponent}));
}

/// The correlation at one X, with X times its derivative.
struct Correlation {
    float value;
    float slope;
};

// The exponents are built from two powers: 0.7 is twice 0.35, and 1.15 is 0.35 plus 0.8. At the
// transition X^0.35 and a - b / X are both about 1.0476, so the value does not jump between the
// branches. A change to one branch's value needs the matching change in its slope.
Correlation correlate(const Aga3CoefficientTerms& terms, float x)
{
    // Below a Reynolds number of about 3500 the slope term is continued by a - b / X.
    constexpr float transition = 1.1421393f;
    constexpr double a = 4.343524261523267;
    constexpr double b = 3.764387693320165;

    const auto& [cd0, cd1, cd2, cd3, cd4] = terms;
    const float x035 = power(x, 0.35f);
    const float x08 = power(x, 0.8f);
    if (x < transition) {
        return {cd0 + (cd1 * x035 + cd3 * x08 + cd2) * x035 + cd4 * x08,
                (0.7f * cd1 * x035 + 1.15f * cd3 * x08 + 0.35f * cd2) * x035 + 0.8f * cd4 * x08};
    }
    const float x07 = x035 * x035;
    const auto bOverX = static_cast<float>(b / x);
    const auto continued = static_cast<float>(a - b / x);
    return {cd0 + cd1 * x07 + (cd3 * x08 + cd2) * continued + cd4 * x08,
            0.8f * cd3 * x08 * continued + 0.8f * cd4 * x08 + 0.7f * cd1 * x07 + (cd3 * x08 + cd2) * bOverX};
}

} // namespace

Aga3CoefficientTerms calcAga3DischargeCoefficient1992(const MeterGeometry& geometry, float inch)
{
    const double beta = geometry.beta;
    const double beta4 = geometry.beta4;
    const float beta035 = power(geometry.beta, 0.35f);
    const float beta08 = power(geometry.beta, 0.8f);

    const double tapDistance = inch / geometry.pipe;
    // Beta must be below 1. With a 4-inch pipe and a beta of 0.5, the tap distance is 0.25 and
    // this is 1.
    const double damHeight = 2 * tapDistance / (1 - beta);
    const double upstream =
        (0.0433 + 0.0712 * std::exp(-8.5 * tapDistance) - 0.1145 * std::exp(-6.0 * tapDistance)) * beta4 / (1 - beta4);
    const double downstream = -0.0116 * (damHeight - 0.52 * std::pow(damHeight, 1.3)) * std::pow(beta, 1.1);
    // Reaches zero at 2.8 inches; a 2-inch pipe with a beta of 0.5 adds 0.0012.
    const double smallPipe =
        geometry.pipe > smallPipeInches * inch ? 0 : 0.003 * (1 - beta) * (2.8 - geometry.pipe / inch);

    // The correlation's powers of 10^6 / Re and 19000 beta / Re, written in X = 4000 / Re.
    constexpr double slopeOfX035 = 0.14504342;
    constexpr double slopeOfX115 = 0.0049 * 24.023335244011832;
    // 19000 beta / Re equals 4.75 beta X, and 4.75^0.8 is the 3.4782 in cd4.
    return {.cd0 = static_cast<float>(0.5961 + 0.0291 * geometry.beta2 - 0.229 * geometry.beta8() + smallPipe +
                                      downstream + upstream),
            .cd1 = static_cast<float>(0.024376896837662976 * (beta035 * beta035)),
            .cd2 = static_cast<float>(slopeOfX035 * beta4),
            .cd3 = static_cast<float>(slopeOfX115 * beta4 * beta08),
            .cd4 = static_cast<float>(3.4782 * beta08 * (-0.14 * downstream - 0.23 * upstream))};
}

float reynoldsNumberFactor(const MeterGeometry& geometry, float reynoldsConstant)
{
    return reynoldsConstant * referenceReynoldsNumber * geometry.pipe /
           (geometry.elementSquared * geometry.velocityOfApproach);
}

float reynoldsFlowTerm(float expansionFactor, float viscosity, float reynoldsFactor, float flowTerm, CalcStatus& status)
{
    // When the factor is not positive the division is left out, as if it were 1, and the status
    // records it.
    if (expansionFactor > 0)
        viscosity /= expansionFactor;
    else
        status.set(CalcStatusBit::ExpansionNotPositive);
    const float viscousTerm = viscosity * reynoldsFactor;
    // Compared as a product so that a flow term of zero is caught before the division. A viscous
    // term of 5 gives 0.5 at a flow term of 10, but 1000 at 0.001 or 0.
    return viscousTerm >= largestReynoldsTerm * flowTerm ? largestReynoldsTerm : viscousTerm / flowTerm;
}

SolvedCoefficient solveDischargeCoefficient1992(const Aga3CoefficientTerms& terms, float reynoldsTerm,
                                                CalcStatus& status)
{
    SolvedCoefficient cd{.value = terms.cd0, .reynoldsNumber = 0, .iterations = 0};
    float step = 0;
    // The negated comparison counts a NaN step as not converged, leaving settled() to end the
    // loop.
    do {
        const float x = 1 / cd.value * reynoldsTerm;
        const Correlation correlation = correlate(terms, x);
        // X is reynoldsTerm / Cd, so the derivative of Cd minus the correlation is 1 + slope / Cd;
        // this is why the slope carries a factor of X.
        step = (cd.value - correlation.value) / (1 + correlation.slope / cd.value);
        // The Reynolds number belongs to the Cd before this step.
        cd = {cd.value - step, referenceReynoldsNumber / x, cd.iterations + 1};
    } while (!(std::abs(step) <= tolerance) && cd.settled());

    if (!cd.settled())
        status.set(CalcStatusBit::CoefficientNotSettled);
    return cd;
}

} // namespace qd
