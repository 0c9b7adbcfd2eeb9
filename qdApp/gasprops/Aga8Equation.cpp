#include "gasprops/Aga8Equation.h"

#include <algorithm>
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
        Real* const whole = whole_ - lowest;
        whole[0] = 1;
        whole[1] = x;
        whole[-1] = 1 / x;
#pragma GCC unroll 32
        for (int n = 2; n <= highest; ++n)
            whole[n] = whole[n / 2] * whole[n - n / 2];
#pragma GCC unroll 32
        for (int n = -2; n >= lowest; --n)
            whole[n] = whole[n / 2] * whole[n - n / 2];
    }

    Real operator()(double u) const
    {
        const int halves = static_cast<int>(2 * (u - lowest));
        return halves % 2 == 0 ? whole_[halves / 2] : whole_[halves / 2] * root_;
    }

private:
    static constexpr int lowest = -13;
    static constexpr int highest = 23;

    Real root_;
    Real whole_[highest - lowest + 1];
};

/// A component's row in the precision of the method.
template <class Real>
struct Parameters {
    Real E, K, G, Q, F, S, W;

    explicit Parameters(const Component& c)
        : E(Real(c.E)), K(Real(c.K)), G(Real(c.G)), Q(Real(c.Q)), F(Real(c.F)), S(Real(c.S)), W(Real(c.W))
    {
    }
};

Pair pairOf(size_t i, size_t j)
{
    const auto* listed = std::ranges::find_if(pairs, [&](const Pair& pair) { return pair.i == i && pair.j == j; });
    return listed == std::end(pairs) ? Pair{} : *listed;
}

/// What a pair adds to the fifth power of the mixture's size or energy.
template <class Real>
Real fifthPowerCorrection(double interaction, Real product)
{
    return interaction == 1 ? 0 : (std::pow(Real(interaction), Real(5)) - 1) * std::pow(product, Real(2.5));
}

template <class Real>
void addVirialSums(Mixture<Real>& mixture, Real weight, const Parameters<Real>& a, const Parameters<Real>& b,
                   const Pair& pair)
{
    const Real energy = Real(pair.E) * std::sqrt(a.E * b.E);
    const Real volume = weight * std::pow(a.K * b.K, Real(1.5));
    const Factors<Real> factors{
        {1, Real(pair.G) * (a.G + b.G) / 2, a.Q * b.Q, std::sqrt(a.F * b.F), a.S * b.S, a.W * b.W}};
    for (size_t n = 0; n < virialTermCount; ++n)
        if (const Real factor = factors[terms[n].factor]; factor != 0)
            mixture.Bstar[n] += volume * factor * std::pow(energy, Real(terms[n].u));
}

} // namespace

template <class Real>
Mixture<Real> characterize(const Aga8Fractions<Real>& x)
{
    Mixture<Real> mixture{};
    Real size = 0, energy = 0, quadrupole = 0, sizeCorrection = 0, energyCorrection = 0;
    for (size_t i = 0; i < gasComponentCount; ++i) {
        if (x[i] == 0)
            continue;
        const Parameters<Real> a(components[i]);
        size += x[i] * std::pow(a.K, Real(2.5));
        energy += x[i] * std::pow(a.E, Real(2.5));
        quadrupole += x[i] * a.Q;
        mixture.G += x[i] * a.G;
        mixture.F += x[i] * x[i] * a.F;
        for (size_t j = i; j < gasComponentCount; ++j) {
            if (x[j] == 0)
                continue;
            const Parameters<Real> b(components[j]);
            const Pair pair = pairOf(i, j);
            const Real weight = x[i] * x[j] * (i == j ? 1 : 2);
            sizeCorrection += weight * fifthPowerCorrection(pair.K, a.K * b.K);
            energyCorrection += weight * fifthPowerCorrection(pair.U, a.E * b.E);
            mixture.G += weight * (Real(pair.G) - 1) * (a.G + b.G) / 2;
            addVirialSums(mixture, weight, a, b, pair);
        }
    }
    mixture.K3 = std::pow(size * size + sizeCorrection, Real(0.6));
    mixture.U = std::pow(energy * energy + energyCorrection, Real(0.2));
    mixture.Q2 = quadrupole * quadrupole;
    for (size_t n = 0; n < virialTermCount; ++n)
        mixture.Bstar[n] *= Real(terms[n].a);
    return mixture;
}

// The loops over the table are unrolled so that its exponents and switches turn into straight-line arithmetic.
template <class Real, int Order>
Isotherm<Real, Order>::Isotherm(const Mixture<Real>& mixture, Real kelvin) : K3_(mixture.K3)
{
    const auto differentiated = [=](Real term, double u) {
        if constexpr (Order == 0)
            return term;
        else
            return term * Real(Order == 1 ? -u / kelvin : u * (u + 1) / (kelvin * kelvin));
    };

    const HalfPowers<Real> inverseTemperature(1 / kelvin);
#pragma GCC unroll 18
    for (size_t n = 0; n < virialTermCount; ++n)
        B_ += differentiated(mixture.Bstar[n] * inverseTemperature(terms[n].u), terms[n].u);

    const HalfPowers<Real> reducedEnergy(mixture.U / kelvin);
    const Factors<Real> factors{{1, mixture.G, mixture.Q2, mixture.F}};
#pragma GCC unroll 46
    for (size_t n = firstDensityTerm; n < terms.size(); ++n) {
        const Term& term = terms[n];
        const Real Cstar = differentiated(Real(term.a) * factors[term.factor] * reducedEnergy(term.u), term.u);
        (term.k == 0 ? plain_[term.b - 1] : damped_[term.b - 1][term.k - 1]) += Cstar;
        if (n < virialTermCount)
            overlap_ += Cstar;
    }
}

template <class Real, int Order>
Real Isotherm<Real, Order>::operator()(Real density) const
{
    const Real D = K3_ * density;
    Real plain = 0;
    Real sum[highestK]{};      // of C D^b
    Real weighted[highestK]{}; // of b C D^b
#pragma GCC unroll 9
    for (int b = highestB; b >= 1; --b) {
        plain = (plain + Real(b) * plain_[b - 1]) * D;
        for (int k = 0; k < highestK; ++k) {
            sum[k] = (sum[k] + damped_[b - 1][k]) * D;
            weighted[k] = (weighted[k] + Real(b) * damped_[b - 1][k]) * D;
        }
    }

    Real result = B_ * density - D * overlap_ + plain;
    Real Dk = 1;
#pragma GCC unroll 4
    for (int k = 1; k <= highestK; ++k) {
        Dk *= D;
        result += (weighted[k - 1] - Real(k) * Dk * sum[k - 1]) * std::exp(-Dk);
    }
    return result;
}

template <class Real, int Order>
Real Isotherm<Real, Order>::slope(Real density) const
{
    const Real D = K3_ * density;
    const auto polynomial = [D](auto coefficient) {
        Real sum = 0;
        for (int b = highestB; b >= 1; --b)
            sum = sum * D + coefficient(b);
        return sum;
    };

    Real result = polynomial([&](int b) { return Real(b * b) * plain_[b - 1]; }) - overlap_;
    Real Dk = 1;
    for (int k = 1; k <= highestK; ++k) {
        Dk *= D;
        result += std::exp(-Dk) * polynomial([&](int b) {
                      const Real inner = Real(b) - Real(k) * Dk;
                      return damped_[b - 1][k - 1] * (inner * inner - Real(k * k) * Dk);
                  });
    }
    return B_ + K3_ * result;
}

template Mixture<float> characterize(const Aga8Fractions<float>&);
template Mixture<double> characterize(const Aga8Fractions<double>&);
template class Isotherm<float>;
template class Isotherm<double>;
template class Isotherm<double, 1>;
template class Isotherm<double, 2>;

} // namespace qd::aga8
