/*
 * Computes natural gas supercompressibility from a cubic equation in a scaled pressure `pi` and a
 * scaled temperature `tau`. The composition enters only through the factors Fp and Ft, which
 * `calcNx19AdjustFactors` derives and `calcNx19Fpv` then applies to its pressure and temperature.
 * The scaled pair selects one of five ranges, the range selects a formula for E, and E goes into
 * the cubic, whose root is 1 / Z. Nothing is kept between calls, so the caller carries the factors
 * from one step to the next.
 */
#include "gasprops/Nx19.h"

#include "gasprops/GasState.h"

#include <algorithm>

namespace qd {
namespace {

// Where the ranges of the E function meet.
constexpr double lowestTau = 0.84;
constexpr double coldTau = 0.88;
constexpr double warmTau = 1.09;
constexpr double hotTau = 1.32;
constexpr double middlePi = 1.3;
constexpr double highPi = 2;
constexpr int extendedRange = 5;

/// The method takes its powers in single precision.
double power(double base, double exponent)
{
    return static_cast<float>(std::pow(base, exponent));
}

// A NaN divisor fails the comparison and an infinite one fails `isfinite`, so bad inputs end in
// status -1 like a divisor that is too small or negative.
float adjustmentFactor(double numerator, double denominator, int& status)
{
    const auto divisor = static_cast<float>(denominator);
    status = divisor > 0.0001 && std::isfinite(divisor) ? 0 : -1;
    return status == 0 ? static_cast<float>(numerator / divisor) : 1;
}

// With Ft = 1, 60 deg F gives 520 * 0.002 = 1.04.
double adjustedTemperature(float Ft, float degF)
{
    return (degF + 460.0) * Ft * 0.002;
}

double baseDivisor(double tau)
{
    return 1 + 0.00132 / power(tau, 3.25);
}

/// The range just below `highPi`.
int rangeByTemperature(double tau)
{
    return tau >= warmTau ? 1 : tau >= coldTau ? 3 : 4;
}

// High pressure is tested first, because range 5 holds at any temperature. Below it, pi = 1.0 with
// tau = 1.0 gives range 2, pi = 1.5 with tau = 1.0 gives 3, and tau = 1.2 gives 1 at either
// pressure.
int rangeOf(double pi, double tau)
{
    if (pi >= highPi)
        return extendedRange;
    return pi < middlePi && tau < warmTau ? 2 : rangeByTemperature(tau);
}

// The range must fit `tau`: range 1 takes the root of tau - 1.09 and is NaN below that. The
// formulas join at their borders. At tau = 1.09 they all reduce to 1 - A, and at pi = 1.3 the last
// terms of ranges 2 and 3 both vanish, since 1.3 squared is 1.69.
double standardE(double pi, double tau, int range)
{
    const double A = 0.00075 * std::pow(pi, 2.3);
    if (range == 1) {
        const double root = std::sqrt(tau - warmTau);
        const double bracket = 2.17 - pi + 1.4 * root;
        return 1 - A * std::exp(-20 * (tau - warmTau)) - 0.0011 * root * pi * pi * bracket * bracket;
    }
    const double d = warmTau - tau;
    const double common = 1 - A * (2 - std::exp(-20 * d));
    if (range == 2)
        return common - 1.317 * power(d, 4) * pi * (1.69 - pi * pi);

    const double S =
        200 * power(d, 6) - 0.03249 * d + 2.0167 * power(d, 2) - 18.028 * power(d, 3) + 42.844 * power(d, 4);
    const double exponent = range == 3 ? 1.25 : 1.25 + 80 * (coldTau - tau) * (coldTau - tau);
    return common + 0.455 * S * (pi - middlePi) * (1.69 * std::exp2(exponent) - pi * pi);
}

// Starts from the value at pi = 2 and subtracts a polynomial in the excess q. Each term has a
// factor q, so E has no step where range 5 begins.
double extendedE(double pi, double tau)
{
    /// By power of q from 1, and of tau from 0.
    constexpr double A[4][5]{
        {1.7172, -2.33123, -1.56796, 3.47644, -1.28603},
        {0.016299, -0.028094, 0.48782, -0.728221, 0.27839},
        {-0.35978, 0.51419, 0.16453, -0.52216, 0.19687},
        {0.075255, -0.10573, -0.058598, 0.14416, -0.054533},
    };
    const double q = pi - highPi;
    double E = standardE(std::min(pi, highPi), tau, rangeByTemperature(tau));
    for (size_t i = 0; i < std::size(A); ++i)
        for (size_t j = 0; j < std::size(A[i]); ++j)
            E -= A[i][j] * power(tau, static_cast<double>(j)) * power(q, static_cast<double>(i + 1));
    // The squared distance from `hotTau` lets this term grow from zero there.
    if (tau >= hotTau)
        E -= (3 - 1.483 * q - 0.1 * power(q, 2) + 0.0833 * power(q, 3)) * (tau - hotTau) * (tau - hotTau) * q;
    return E;
}

/// 1 / Z: the real root of the method's cubic.
double inverseCompressibility(double pi, double tau)
{
    // `pi` is a divisor below, so it must not be 0; `calcNx19Fpv` checks that first.
    const double E = calcNx19ETerm(pi, tau, rangeOf(pi, tau));
    const double m = 0.0330378 * power(tau, -2) - 0.0221323 * power(tau, -3) + 0.0161353 * power(tau, -5);
    const double n = (0.265827 * power(tau, -2) + 0.0457697 * power(tau, -4) - 0.133185 * power(tau, -1)) / m;
    const double B = (3 - m * n * n) / (9 * m * pi * pi);
    const double b = (9 * n - 2 * m * n * n * n) / (54 * m * pi * pi * pi) - E / (2 * m * pi * pi);
    // If b * b + B * B * B is negative, the power is NaN and so is the result, which `calcNx19Fpv`
    // turns into status 1.
    const double D = static_cast<float>(std::cbrt(b + power(b * b + B * B * B, 0.5)));
    return B / D - D + n / (3 * pi);
}

} // namespace

// A gas of relative density 0.6 without carbon dioxide or nitrogen gives 156.47 / 156.468, so its
// pressure is practically unadjusted.
float calcNx19FpGcn(float relativeDensity, float co2Percent, float n2Percent, int& status)
{
    return adjustmentFactor(156.47, 160.8 - 7.22 * relativeDensity + co2Percent - 0.392 * n2Percent, status);
}

float calcNx19FtGcn(float relativeDensity, float co2Percent, float n2Percent, int& status)
{
    return adjustmentFactor(226.29, 99.15 + 211.9 * relativeDensity - co2Percent - 1.681 * n2Percent, status);
}

float calcNx19FpGcnm(float relativeDensity, float co2Percent, float n2Percent, float c1Percent, int& status)
{
    const double components = 0.01 * (443.04 * co2Percent - 232.23 * n2Percent - 122.52 * c1Percent);
    return adjustmentFactor(671.4, 891.11 - 172.56 * relativeDensity + components, status);
}

float calcNx19FtGcnm(float relativeDensity, float co2Percent, float n2Percent, float c1Percent, int& status)
{
    const double components = 0.01 * (144.12 * co2Percent + 319.52 * n2Percent + 102.78 * c1Percent);
    return adjustmentFactor(359.46, 327.77 + 214.82 * relativeDensity - components, status);
}

int calcNx19AdjustFactors(int method, float co2Percent, float n2Percent, float relativeDensity, float c1Percent,
                          float& Fp, float& Ft)
{
    if (method == Nx19Method::Automatic)
        method = relativeDensity < 0.75f && n2Percent < 15 && co2Percent < 15 ? Nx19Method::Gcn : Nx19Method::Gcnm;

    // These start as failures, so that a method matching neither branch ends with both factors at
    // 1.
    int FtStatus = -1;
    int FpStatus = -1;
    if (method == Nx19Method::Gcn) {
        Ft = calcNx19FtGcn(relativeDensity, co2Percent, n2Percent, FtStatus);
        Fp = calcNx19FpGcn(relativeDensity, co2Percent, n2Percent, FpStatus);
    } else if (method == Nx19Method::Gcnm) {
        Ft = calcNx19FtGcnm(relativeDensity, co2Percent, n2Percent, c1Percent, FtStatus);
        Fp = calcNx19FpGcnm(relativeDensity, co2Percent, n2Percent, c1Percent, FpStatus);
    }
    if (FtStatus != 0 || FpStatus != 0)
        Fp = Ft = 1;
    return method;
}

float calcNx19Fpv(float Fp, float Ft, float psia, float degF, float* Z, u32& status)
{
    // A factor that was never set, or is negative, counts as 1.
    const auto orUnset = [](float factor) { return factor < 1e-5f ? 1 : factor; };
    // Fp scales the gauge part only. At 1000 psia and Fp = 1.02, pi is (985.3 * 1.02 + 14.7) /
    // 1000 = 1.0197.
    const double pi = ((psia - 14.7) * orUnset(Fp) + 14.7) * 0.001;
    const double tau = std::max(adjustedTemperature(orUnset(Ft), degF), lowestTau);
    const bool inRange = isGasState(kelvinFromDegF(degF), megapascalFromPsia(psia)) && pi > 0;

    const double y = inRange ? inverseCompressibility(pi, tau) : 0;
    // `Z` keeps its former value when y is 0 or not finite, so it must be read together with the
    // status.
    if (Z && y != 0 && std::isfinite(y))
        *Z = static_cast<float>(1 / y);
    if (y < 1e-10 || !std::isfinite(y)) {
        status = 1;
        return 1;
    }
    // The divisor is 1 / sqrt(Zb), which makes this sqrt(Zb / Zf).
    return static_cast<float>(power(y, 0.5) / baseDivisor(tau));
}

// Unlike `calcNx19Fpv`, this neither raises a low tau nor replaces an unset Ft: Ft = 0 gives tau =
// 0, a term of 0, and so the fallback of 1.
float calcNx19BaseTerm(float Ft, float degF)
{
    const double term = std::pow(baseDivisor(adjustedTemperature(Ft, degF)), -2);
    return isPositiveNumber(term) ? static_cast<float>(term) : 1;
}

float calcNx19ETerm(double pi, double tau, int range)
{
    return static_cast<float>(range == extendedRange ? extendedE(pi, tau) : standardE(pi, tau, range));
}

} // namespace qd
