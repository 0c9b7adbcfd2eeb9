#pragma once

#include <cmath>
#include <span>

/// \file
/// The units that the equations work in, and the inputs that no equation is asked about.

namespace qd {

/// MPa m3/(kmol K), as AGA Report No. 8 has it.
constexpr double gasConstantMPa = 0.00831451;
constexpr float inverseGasConstantMPa = 120.271675f;

constexpr float kelvinFromDegF(float degF)
{
    return static_cast<float>((degF + 459.67) * 0.5555555555555556);
}

constexpr float megapascalFromPsia(float psia)
{
    return static_cast<float>(psia * 0.006894757);
}

/// False for what only a fault can produce: zero, negative, NaN, or several times the widest range of any method.
constexpr bool isGasState(double kelvin, double MPa)
{
    constexpr double highestKelvin = 2000;
    constexpr double highestMPa = 2000;
    return kelvin > 0 && kelvin <= highestKelvin && MPa > 0 && MPa <= highestMPa;
}

inline bool isPositiveNumber(double value)
{
    return value > 0 && std::isfinite(value);
}

/// True for amounts, on any scale, that add up to something and of which none is negative by more than the rounding
/// of an analyser's balance.
template <class Real>
bool isGasMixture(std::span<const Real> amounts)
{
    constexpr double rounding = 1e-5;
    constexpr double largestSum = 1e6;
    double sum = 0;
    double least = 0;
    for (const double amount : amounts) {
        sum += amount;
        least = std::fmin(least, amount);
    }
    return sum > 1 / largestSum && sum < largestSum && least >= -rounding * sum;
}

/// Fpv, which corrects a volume for the compressibility at both conditions.
inline float supercompressibility(float Zb, float Zf)
{
    return std::sqrt(Zb / Zf);
}

} // namespace qd
