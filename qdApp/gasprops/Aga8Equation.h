#pragma once

#include "gasprops/Aga8Constants.h"

/// \file
/// The detail equation of state of AGA Report No. 8. Metering uses it in `float`, the speed of sound in `double`.
/// Temperatures are in K, pressures in MPa, densities in kmol/m3.

namespace qd::aga8 {

/// All that the equation needs to know of a composition.
template <class Real>
struct Mixture {
    Real K3, F, U, G, Q2;
    std::array<Real, virialTermCount> Bstar; ///< each times its coefficient a
};

/// The fractions sum to 1.
template <class Real>
Mixture<Real> characterize(const Aga8Fractions<Real>& x);

template <class Real>
Real molarMass(const Aga8Fractions<Real>& x)
{
    Real sum = 0;
    for (size_t i = 0; i < gasComponentCount; ++i)
        sum += x[i] * static_cast<Real>(components[i].M);
    return sum;
}

/// The highest powers b and k of the reduced density in the terms of the equation.
constexpr int highestB = 9;
constexpr int highestK = 4;

/// What an evaluation needs of the density alone, for a mixture of size parameter K3. The isotherms of one mixture at
/// several temperatures, or its derivatives, can share it.
template <class Real>
struct ReducedDensity {
    ReducedDensity(Real K3, Real density);

    Real density;
    Real D;               ///< K3 times the density
    Real power[highestK]; ///< D^k, by k - 1
    Real decay[highestK]; ///< exp(-D^k), by k - 1
};

/// The functions of density that an isotherm weights with its temperature terms, each summed over several densities
/// with a weight of its own. As every isotherm is linear in them, the weighted sum of any isotherm of the mixture over
/// those densities is then one short dot product: a quadrature over density costs the exponentials of each node once.
template <class Real>
struct DensitySum {
    Real density = 0;
    Real reduced = 0;
    Real plain[highestB]{};            ///< b D^b, by b - 1
    Real damped[highestB][highestK]{}; ///< (b - k D^k) D^b exp(-D^k), by b - 1 and k - 1

    void add(Real weight, const ReducedDensity<Real>& at);
};

/// Z - 1 of a mixture at one temperature, as a function of density: the terms are gathered by their powers of density,
/// so that an evaluation costs four exponentials and a few short polynomials.
///
/// The equation is linear in its temperature terms. With `Order` 1 or 2 the same form therefore gives the first or
/// second derivative of Z by temperature.
template <class Real, int Order = 0>
class Isotherm {
public:
    Isotherm() = default;
    Isotherm(const Mixture<Real>& mixture, Real kelvin);

    Real operator()(Real density) const;
    Real operator()(const ReducedDensity<Real>& at) const;
    /// The weighted sum over the densities of `sum`.
    Real operator()(const DensitySum<Real>& sum) const;
    /// The derivative by density.
    Real slope(Real density) const;
    Real slope(const ReducedDensity<Real>& at) const;
    Real secondVirial() const { return B_; }
    ReducedDensity<Real> at(Real density) const { return {K3_, density}; }

private:
    Real K3_ = 0;
    Real B_ = 0;
    Real overlap_ = 0;                  ///< terms 13 to 18, whose linear part B already holds
    Real plain_[highestB]{};            ///< by b - 1
    Real damped_[highestB][highestK]{}; ///< by b - 1 and k - 1
};

enum class SearchEnd { Solved, PressureNotRising, NoBracket, NotConverged };

/// When the search for a bracket doubles its step: until it has to turn back from the greatest density, or from then.
enum class Stride { DoublesBelowLimit, DoublesAfterLimit };

template <class Real>
struct Density {
    Real value; ///< as far as the search came
    SearchEnd end;
};

/// The report's own procedure: step up in density to a bracket, then Brent's method.
template <class Real>
Density<Real> solveDensity(const Mixture<Real>& mixture, const Isotherm<Real>& isotherm, Real kelvin, Real MPa,
                           Stride stride);

} // namespace qd::aga8
