/*
 * Evaluates the equation of state along one isotherm: the compressibility less 1 as a function of
 * density, and its slope. The constructor does the work that depends on temperature, collecting
 * the terms by their exponents b and k into a few coefficients. Evaluation then needs only
 * polynomials in the reduced density D and four exponentials. ReducedDensity holds these powers
 * and exponentials for one density, so that several isotherms of the same mixture can share them,
 * and DensitySum does the same for a weighted sum over densities.
 */
#include "gasprops/Aga8Equation.h"

#include <cmath>

namespace qd::aga8 {
namespace {

/// A value for each `Factor`.
template <class Real>
struct Factors {
    Real values[static_cast<size_t>(Factor::Count)];

    Real operator[](Factor factor) const { return values[static_cast<size_t>(factor)]; }
};

/// x^u for every u of the table, by multiplication.
template <class Real>
class HalfPowers {
public:
    explicit HalfPowers(Real x) : root_(std::sqrt(x))
    {
        // Shifted so that the exponent itself is the index, negative ones included.
        Real* const whole = whole_ - lowest;
        whole[0] = 1;
        whole[1] = x;
        whole[-1] = 1 / x;
#pragma GCC unroll 32
        // Splits the exponent into two halves already computed, 7 into 3 and 4, which keeps the
        // chain of multiplications and its rounding short. Going down, -7 splits into -3 and -4.
        for (int n = 2; n <= highest; ++n)
            whole[n] = whole[n / 2] * whole[n - n / 2];
#pragma GCC unroll 32
        for (int n = -2; n >= lowest; --n)
            whole[n] = whole[n / 2] * whole[n - n / 2];
    }

    Real operator()(double u) const
    {
        // Counted from the lowest exponent so that the number is not negative and the division
        // rounds down. For u = 3.5 it is 33, giving entry 16, which is x^3, times the root.
        const int halves = static_cast<int>(2 * (u - lowest));
        return halves % 2 == 0 ? whole_[halves / 2] : whole_[halves / 2] * root_;
    }

private:
    static constexpr int lowest = -13;
    static constexpr int highest = 23;

    Real root_;
    Real whole_[highest - lowest + 1];
};

} // namespace

// The loops over the table are unrolled so that its exponents and switches turn into straight-line arithmetic.
template <class Real, int Order>
Isotherm<Real, Order>::Isotherm(const Mixture<Real>& mixture, Real kelvin) : K3_(mixture.K3)
{
    // Turns a term proportional to T^-u into its first or second derivative by temperature,
    // according to Order. The exponents are known in advance, so a factor suffices.
    const auto differentiated = [=](Real term, double u) {
        if constexpr (Order == 0)
            return term;
        else
            return term * Real(Order == 1 ? -u / kelvin : u * (u + 1) / (kelvin * kelvin));
    };

    // The virial sums take powers of 1 / T, the density terms powers of U / T, hence two tables.
    const HalfPowers<Real> inverseTemperature(1 / kelvin);
#pragma GCC unroll 18
    for (size_t n = 0; n < virialTermCount; ++n)
        B_ += differentiated(mixture.Bstar[n] * inverseTemperature(terms[n].u), terms[n].u);

    const HalfPowers<Real> reducedEnergy(mixture.U / kelvin);
    const Factors<Real> factors{{1, mixture.G, mixture.Q2, mixture.F}};
#pragma GCC unroll 46
    for (size_t n = firstDensityTerm; n < terms.size(); ++n) {
        const Term& term = terms[n];
        // The factors not listed above are 0, which matters to no term from 13 on.
        const Real Cstar = differentiated(Real(term.a) * factors[term.factor] * reducedEnergy(term.u), term.u);
        (term.k == 0 ? plain_[term.b - 1] : damped_[term.b - 1][term.k - 1]) += Cstar;
        // All of these terms have b = 1. Taking them off again makes their linear parts cancel at
        // low density, where the slope is then just B.
        if (n < virialTermCount)
            overlap_ += Cstar;
    }
}

template <class Real>
ReducedDensity<Real>::ReducedDensity(Real K3, Real density_) : density(density_), D(K3 * density_)
{
    Real Dk = 1;
#pragma GCC unroll 4
    // Entry k belongs to the exponent k + 1.
    for (int k = 0; k < highestK; ++k) {
        power[k] = Dk *= D;
        decay[k] = std::exp(-Dk);
    }
}

template <class Real, int Order>
Real Isotherm<Real, Order>::operator()(Real density) const
{
    return (*this)(at(density));
}

template <class Real, int Order>
Real Isotherm<Real, Order>::operator()(const ReducedDensity<Real>& at) const
{
    const Real D = at.D;
    Real plain = 0;
    Real sum[highestK]{};      // of C D^b
    Real weighted[highestK]{}; // of b C D^b
#pragma GCC unroll 9
    // Horner's scheme from the highest power down. A coefficient for b = 2 is multiplied by D in
    // two passes and so ends up with D^2.
    for (int b = highestB; b >= 1; --b) {
        plain = (plain + Real(b) * plain_[b - 1]) * D;
        for (int k = 0; k < highestK; ++k) {
            sum[k] = (sum[k] + damped_[b - 1][k]) * D;
            weighted[k] = (weighted[k] + Real(b) * damped_[b - 1][k]) * D;
        }
    }

    Real result = B_ * at.density - D * overlap_ + plain;
#pragma GCC unroll 4
    for (int k = 1; k <= highestK; ++k)
        result += (weighted[k - 1] - Real(k) * at.power[k - 1] * sum[k - 1]) * at.decay[k - 1];
    return result;
}

// The isotherm is linear in its coefficients, so the weighted powers can be summed first and
// applied to any isotherm with the same K3. The result equals the weighted sum of separate
// evaluations, up to rounding.
template <class Real>
void DensitySum<Real>::add(Real weight, const ReducedDensity<Real>& at)
{
    density += weight * at.density;
    reduced += weight * at.D;
    // (b - k D^k) D^b exp(-D^k) = D^b (b decayed - damping), as the weight multiplies them
    Real decayed[highestK], damping[highestK];
    for (int k = 0; k < highestK; ++k) {
        decayed[k] = weight * at.decay[k];
        damping[k] = Real(k + 1) * at.power[k] * decayed[k];
    }
    Real Db = 1;
    for (int b = 1; b <= highestB; ++b) {
        Db *= at.D;
        plain[b - 1] += weight * Real(b) * Db;
        for (int k = 0; k < highestK; ++k)
            damped[b - 1][k] += Db * (Real(b) * decayed[k] - damping[k]);
    }
}

template <class Real, int Order>
Real Isotherm<Real, Order>::operator()(const DensitySum<Real>& sum) const
{
    Real result = B_ * sum.density - overlap_ * sum.reduced;
    for (int b = 0; b < highestB; ++b) {
        result += plain_[b] * sum.plain[b];
        for (int k = 0; k < highestK; ++k)
            result += damped_[b][k] * sum.damped[b][k];
    }
    return result;
}

template <class Real, int Order>
Real Isotherm<Real, Order>::slope(Real density) const
{
    return slope(at(density));
}

template <class Real, int Order>
Real Isotherm<Real, Order>::slope(const ReducedDensity<Real>& at) const
{
    const Real D = at.D;
    const auto polynomial = [D](auto coefficient) {
        // No multiplication by D follows the last coefficient, so b goes with D^(b - 1), as the
        // derivative requires.
        Real sum = 0;
        for (int b = highestB; b >= 1; --b)
            sum = sum * D + coefficient(b);
        return sum;
    };

    Real result = polynomial([&](int b) { return Real(b * b) * plain_[b - 1]; }) - overlap_;
    for (int k = 1; k <= highestK; ++k) {
        const Real Dk = at.power[k - 1];
        result += at.decay[k - 1] * polynomial([&](int b) {
                      // The derivative of (b - k D^k) D^b exp(-D^k) by D is D^(b - 1) exp(-D^k)
                      // ((b - k D^k)^2 - k^2 D^k).
                      const Real inner = Real(b) - Real(k) * Dk;
                      return damped_[b - 1][k - 1] * (inner * inner - Real(k * k) * Dk);
                  });
    }
    // K3 converts the slope by reduced density into one by density; B already multiplies the
    // density itself.
    return B_ + K3_ * result;
}

template struct ReducedDensity<float>;
template struct ReducedDensity<double>;
// Density sums and temperature derivatives exist in double precision only.
template struct DensitySum<double>;
template class Isotherm<float>;
template class Isotherm<double>;
template class Isotherm<double, 1>;
template class Isotherm<double, 2>;

} // namespace qd::aga8
