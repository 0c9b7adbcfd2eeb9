#pragma once

#include "gasprops/nist14/Components.h"

namespace qd::nist14 {

constexpr double square(double x)
{
    return x * x;
}
constexpr double cube(double x)
{
    return x * x * x;
}
constexpr double harmonicMean(double a, double b)
{
    return 2 * a * b / (a + b);
}

/// Sum of a[i] b[i] over the first `count` entries.
template <size_t N>
constexpr double dot(const std::array<double, N>& a, const std::array<double, N>& b, size_t count = N)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

/// The real cube root, with the sign of x.
double nist14CubeRoot(double x);

/// z^3 + a2 z^2 + a1 z + a0
struct Cubic {
    double a0, a1, a2;

    double valueAt(double z) const { return ((z + a2) * z + a1) * z + a0; }
    double slopeAt(double z) const { return (3 * z + 2 * a2) * z + a1; }
};

struct CubicRoots {
    double liquidLike; ///< the smallest real root; the largest when the smallest is negative
    double vapourLike; ///< the largest real root
};

/// Cardano's closed form. Two roots that lie within about 1e-8 of each other are lost in its rounding.
CubicRoots nist14SolveCubic(const Cubic& cubic);

/// Solves `count` linear equations by Gauss-Jordan elimination. It does not pivot: the matrices of kinetic theory have
/// a heavy diagonal.
PerComponent solveLinearSystem(size_t count, PerPair matrix, PerComponent rightSide);

} // namespace qd::nist14
