/*
 * Solves cubic equations in closed form and small systems of linear equations, keeping nothing
 * between calls.
 */
#include "gasprops/nist14/Algebra.h"

#include <algorithm>
#include <cmath>

namespace qd::nist14 {
namespace {

/// To the digits that the method uses.
constexpr double pi = 3.14159265358;

CubicRoots ordered(std::initializer_list<double> roots)
{
    // A negative smallest root is passed over: -0.1, 0.2 and 0.9 give 0.9 for both.
    const auto [smallest, largest] = std::minmax(roots);
    return {.liquidLike = smallest < 0 ? largest : smallest, .vapourLike = largest};
}

} // namespace

double nist14CubeRoot(double x)
{
    // `pow` yields NaN for a negative base with a fractional exponent, so the sign is put back
    // afterwards.
    return std::copysign(std::pow(std::abs(x), 1.0 / 3), x);
}

CubicRoots nist14SolveCubic(const Cubic& cubic)
{
    // With z = t - shift the cubic becomes t^3 + 3 q t - 2 r = 0.
    const double shift = cubic.a2 / 3;
    const double q = cubic.a1 / 3 - square(shift);
    const double r = (shift * cubic.a1 - cubic.a0) / 2 - cube(shift);
    const double discriminant = cube(q) + square(r);

    if (discriminant >= 0) {
        const double s = std::sqrt(discriminant);
        const double sum = nist14CubeRoot(r + s) + nist14CubeRoot(r - s);
        const double root = sum - shift;
        return s > 0 ? CubicRoots{root, root} : ordered({root, -sum / 2 - shift});
    }

    const double radius = 2 * nist14CubeRoot(std::sqrt(square(r) - discriminant));
    double angle = r != 0 ? std::atan(std::sqrt(-discriminant) / r) : pi / 2;
    // `atan` is negative when r is; this brings the angle into 0 to pi.
    if (angle < 0)
        angle += pi;
    const auto root = [&](int turn) { return radius * std::cos(angle / 3 + turn * 2 * pi / 3) - shift; };
    return ordered({root(0), root(1), root(2)});
}

PerComponent solveLinearSystem(size_t count, PerPair matrix, PerComponent rightSide)
{
    for (size_t pivot = 0; pivot < count; ++pivot) {
        for (size_t column = pivot + 1; column < count; ++column)
            matrix[pivot][column] /= matrix[pivot][pivot];
        rightSide[pivot] /= matrix[pivot][pivot];

        // Rows above the pivot are cleared too, so no back substitution is needed. Columns up to
        // the pivot keep stale values, which are not read again.
        for (size_t row = 0; row < count; ++row) {
            if (row == pivot)
                continue;
            for (size_t column = pivot + 1; column < count; ++column)
                matrix[row][column] -= matrix[row][pivot] * matrix[pivot][column];
            rightSide[row] -= matrix[row][pivot] * rightSide[pivot];
        }
    }
    return rightSide;
}

} // namespace qd::nist14
