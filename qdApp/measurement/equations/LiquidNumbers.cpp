/*
 * Supplies the rounding, power, temperature-scale and water-property arithmetic that the liquid
 * corrections build on. roundToDecimals() does the rounding for the others: roundFloatDigits()
 * picks a decimal count for it, and the water functions pass their polynomials through it last. No
 * function keeps state, so a result depends on the arguments alone.
 */
#include "measurement/equations/LiquidNumbers.h"

#include <charconv>
#include <cmath>

namespace qd {

double roundToDecimals(double x, int decimals)
{
    constexpr int mostDecimals = 10;
    if (!std::isfinite(x))
        return x;
    // The cast turns a negative count into a huge unsigned one, so a single comparison sends both
    // it and a count above 10 to 10 decimals.
    const auto n = static_cast<unsigned>(decimals);
    const int precision = n > mostDecimals ? mostDecimals : static_cast<int>(n);
    // The largest double has 309 digits before the point; with the sign, the point and 10 decimals this is enough.
    char text[340];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, precision);
    double rounded = x;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// The count of decimals shrinks as the value grows: 123.456 has a log10 of 2.09, so trunc(5.41)
// keeps 5.
double roundFloatDigits(double x)
{
    constexpr int mostDecimals = 7;
    if (x == 0 || !std::isfinite(x))
        return x;
    // log10 of a finite non-zero double lies within -324 to 309, so the count fits an int.
    const int n = static_cast<int>(std::trunc(7.5 - std::log10(std::fabs(x))));
    return roundToDecimals(x, n > mostDecimals ? mostDecimals : n);
}

double powSigned(double x, double y)
{
    if (y == 0)
        return 1;
    if (y == 1)
        return x;
    if (y < 0)
        return 1 / powSigned(x, -y);
    if (x < 0) {
        // pow() of a negative base with a fractional exponent is NaN, so the magnitude is taken
        // first and the sign is set apart. An exponent of 2.5 gives a positive result; 0.35 also
        // truncates to an even 0, and needs the y >= 1 test to stay negative.
        const double magnitude = std::pow(-x, y);
        const bool evenWholePart = std::fmod(std::trunc(y), 2) == 0;
        return y >= 1 && evenWholePart ? magnitude : -magnitude;
    }
    return std::pow(x, y);
}

double convertIts90ToIpts68(double degF)
{
    constexpr double a[] = {-0.148759, -0.267408, 1.080760, 1.269056, -4.089591, -1.871251, 7.438081, -3.536296};
    const double degC = (degF - 32) * 0.5555555555555556;
    const double tau = degC * 0.0015873015873015873; // t / 630 deg C
    // Horner's scheme, from the highest coefficient down. The polynomial has no constant term,
    // hence the last factor tau: 32 deg F stays 32, and 212 becomes about 212.046.
    double sum = a[7];
    for (int i = 6; i >= 0; --i)
        sum = a[i] + tau * sum;
    const double shift = tau * sum;
    return (degC - shift) * 1.8 + 32;
}

double waterDensity(double degC)
{
    double density;
    if (degC > 0 && degC <= 40) {
        // About the temperature of the largest density.
        const double u = degC - 3.9818;
        const double u2 = u * u;
        const double u3 = u2 * u;
        const double u4 = u3 * u;
        const double u5 = u4 * u;
        density = 999.97358 *
                  (1 - (7.0134e-8 * u + 7.926504e-6 * u2 - 7.575677e-8 * u3 + 7.314894e-10 * u4 - 3.596458e-12 * u5));
    } else {
        const double t2 = degC * degC;
        const double t3 = t2 * degC;
        const double t4 = t3 * degC;
        const double t5 = t4 * degC;
        density = 999.8395639 + 0.06798299989 * degC - 0.00910602556 * t2 + 0.0001005272999 * t3 - 1.126713526e-6 * t4 +
                  6.591795606e-9 * t5;
    }
    return roundToDecimals(density, 3);
}

double waterCpl(double degF, double psi)
{
    const double d = degF - 32;
    // At 60 deg F and 1000 psi, d is 28 and the factor 1.003218.
    return roundToDecimals(1 + (3.4984e-6 - 1.2487e-8 * d + 8.85253e-11 * d * d) * psi, 6);
}

namespace {
constexpr double apiGravityNumerator = 141360.764; // 141.5 x 999.016
constexpr double apiGravityOffset = 131.5;
} // namespace

double kgPerM3FromApiGravity(double degreesApi)
{
    return apiGravityNumerator / (degreesApi + apiGravityOffset);
}

double apiGravityFromKgPerM3(double kgPerM3)
{
    if (kgPerM3 == 0)
        return -apiGravityOffset;
    return apiGravityNumerator / kgPerM3 - apiGravityOffset;
}

double kgPerM3FromRelativeDensity(double relativeDensity)
{
    return relativeDensity * waterAt60DegFKgPerM3;
}

double relativeDensityFromKgPerM3(double kgPerM3)
{
    return kgPerM3 * perWaterAt60DegF;
}

} // namespace qd
