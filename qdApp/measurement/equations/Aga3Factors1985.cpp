/*
 * Computes each factor of the orifice equation on its own, leaving the product to the caller. Two
 * of them are split: reynoldsTerm1985 and expansionCoefficient1985 give a share that stays fixed
 * while the flow changes, and reynoldsFactor1985 and expansionFactor1985 complete it with the
 * flowing conditions. Pressures are in psia, differentials in inches of water and temperatures in
 * deg F.
 */
#include "measurement/equations/Aga3Factors1985.h"

#include <cmath>

namespace qd {

namespace {

constexpr float rankineOffset = 459.67f;
constexpr float inchesOfWaterPerPsi = 27.707f;

double betaOf(const Orifice1985& orifice)
{
    return double{orifice.boreInches} / orifice.pipeInches;
}

/// A term that the equations drop where its bracket is negative.
double positivePower(double bracket, double exponent)
{
    // A negative base with a fractional exponent would give NaN. For example, 0.25 - beta is -0.25
    // at a beta of 0.5, and the term becomes 0.
    return bracket > 0 ? std::pow(bracket, exponent) : 0;
}

/// E, by which the flow coefficient grows as the Reynolds number falls.
double reynoldsSlope(const Orifice1985& orifice)
{
    const double beta = betaOf(orifice);
    const double pipe = orifice.pipeInches;
    const double taps = orifice.pipeTaps ? 875 / pipe + 75 : 530 / std::sqrt(pipe);
    return orifice.boreInches * (830 - 5000 * beta + 9000 * beta * beta - 4200 * std::pow(beta, 3) + taps);
}

/// Ke, the flow coefficient at a bore Reynolds number of a million times d / 15.
double pipeTapCoefficient(double beta, double pipe)
{
    return 0.5925 + 0.0182 / pipe + (0.44 - 0.06 / pipe) * beta * beta + (0.935 + 0.225 / pipe) * std::pow(beta, 5) +
           1.35 * static_cast<float>(std::pow(beta, 14)) + 1.43 / std::sqrt(pipe) * positivePower(0.25 - beta, 2.5);
}

double flangeTapCoefficient(double beta, double pipe)
{
    // For a beta of 0.5 in a 4-inch pipe the three bracketed terms vanish, leaving 0.5993 +
    // 0.00175 + 0.402 * 0.0625, about 0.6262.
    return 0.5993 + 0.007 / pipe + (0.364 + 0.076 / std::sqrt(pipe)) * std::pow(beta, 4) +
           0.4 * std::pow(1.6 - 1 / pipe, 5) * positivePower(0.07 + 0.5 / pipe - beta, 2.5) -
           (0.009 + 0.034 / pipe) * positivePower(0.5 - beta, 1.5) +
           (65 / (pipe * pipe) + 3) * positivePower(beta - 0.7, 2.5);
}

/// K of the report's table of average flow coefficients, as a polynomial in beta.
double averageCoefficient(const Orifice1985& orifice)
{
    const double b = betaOf(orifice);
    if (orifice.pipeTaps)
        return 0.611 + b * (-0.1205 + b * (0.9245 + b * (-1.08 + b * (1.45 + b * (0.052 + b * 0.17)))));
    return 0.6134078 + b * (-0.1527557 + b * (0.803833 + b * (-1.70111 + b * 1.56933)));
}

} // namespace

float basicOrificeFactor1985(const Orifice1985& orifice)
{
    const double bore = orifice.boreInches;
    const double ke =
        (orifice.pipeTaps ? pipeTapCoefficient : flangeTapCoefficient)(betaOf(orifice), orifice.pipeInches);
    // Ke holds at a finite Reynolds number of 1e6 d / 15; dividing by 1 + E / Re carries it to an
    // infinite one. The rest of the dependence on Reynolds number is left to reynoldsFactor1985.
    const double atInfiniteReynolds = ke / (1 + 15 * reynoldsSlope(orifice) / (1e6 * bore));
    return static_cast<float>(atInfiniteReynolds * bore * bore * 338.178);
}

float reynoldsTerm1985(const Orifice1985& orifice, float viscosityCp)
{
    constexpr double poundsPerFootSecondPerCp = 0.0006719346;
    // Uses the average coefficient, which needs no flow, so the term can be worked out ahead of
    // any reading.
    const double b = reynoldsSlope(orifice) / (12835 * orifice.boreInches * averageCoefficient(orifice));
    return static_cast<float>(b * (viscosityCp * poundsPerFootSecondPerCp) * 5124);
}

float reynoldsFactor1985(float reynoldsTerm, float relativeDensity, float inchesOfWater, float psia, float degF)
{
    // Written as a negation so that NaN also yields 1, which is no correction. The pressures under
    // the root must be above zero.
    if (!(relativeDensity > 0))
        return 1;
    return 1 + reynoldsTerm * std::sqrt((degF + rankineOffset) / (relativeDensity * inchesOfWater * psia));
}

float expansionCoefficient1985(const Orifice1985& orifice)
{
    const double beta = betaOf(orifice);
    if (orifice.pipeTaps)
        return static_cast<float>(0.333 + 1.145 * (beta * beta + 0.7 * std::pow(beta, 5) + 12 * std::pow(beta, 13)));
    return static_cast<float>(0.41 + 0.35 * std::pow(beta, 4));
}

float expansionFactor1985(float coefficient, float inchesOfWater, float psia, float isentropicExponent,
                          bool upstreamTap)
{
    if (!(isentropicExponent > 0))
        return 1;
    // The differential as a fraction of the static pressure: 100 inches at 100 psia gives about
    // 0.0361.
    const float x = inchesOfWater / (inchesOfWaterPerPsi * psia);
    // With the upstream tap the formula reduces to 1 - x * coefficient / k. For the downstream tap
    // the root refers the result to the pressure measured there.
    const float root = upstreamTap ? 1 : std::sqrt(1 + x);
    return root - x * coefficient / (isentropicExponent * root);
}

float thermalExpansionFactor1985(float areaExpansion, float degF)
{
    // Exactly 1 at 68 deg F; at 118 deg F an expansion of 0.0000185 gives 1.000925.
    return 1 + (degF - 68) * areaExpansion;
}

float pressureBaseFactor1985(float basePsia)
{
    return 14.73f / basePsia;
}

float temperatureBaseFactor1985(float baseDegF)
{
    // The multiplier is 1 / 519.67, so a base of 60 deg F gives 1.
    return (baseDegF + rankineOffset) * 0.001924298f;
}

float flowingTemperatureFactor1985(float degF)
{
    // Also 1 at 60 deg F, and smaller for warmer gas.
    return std::sqrt(519.67f / (degF + rankineOffset));
}

} // namespace qd
