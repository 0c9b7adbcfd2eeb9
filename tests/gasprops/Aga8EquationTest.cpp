/*
 * Checks the equation's mixing tables and its isotherms in double precision. A plain evaluation of
 * the mixing rules serves as the reference for characterize in both double and float. A second
 * test shows that one DensitySum, filled once, can be evaluated by the isotherms of Z and of its
 * first two temperature derivatives.
 */
#include "gasprops/Aga8Equation.h"

#include "gasprops/ReferenceGases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qd::test {
namespace {

using namespace aga8;

/// The mixing rules as the report writes them, over every ordered pair, with each power taken anew.
Mixture<double> characterizedDirectly(const Aga8Fractions<double>& x)
{
    // Accepts either order of the indices, since the loops below visit both (i, j) and (j, i). A
    // pair that is not listed gets the defaults of Pair.
    const auto interaction = [](size_t i, size_t j) {
        for (const Pair& pair : pairs)
            if ((pair.i == i && pair.j == j) || (pair.i == j && pair.j == i))
                return pair;
        return Pair{};
    };
    Mixture<double> m{};
    double size = 0, energy = 0, quadrupole = 0, size5 = 0, energy5 = 0;
    for (size_t i = 0; i < gasComponentCount; ++i) {
        const Component& a = components[i];
        size += x[i] * std::pow(a.K, 2.5);
        energy += x[i] * std::pow(a.E, 2.5);
        quadrupole += x[i] * a.Q;
        m.G += x[i] * a.G;
        m.F += x[i] * x[i] * a.F;
        for (size_t j = 0; j < gasComponentCount; ++j) {
            const Component& b = components[j];
            const Pair p = interaction(i, j);
            const double xx = x[i] * x[j];
            // These sums take each unlike pair once, so the 2 stands for the other order. In G
            // that 2 cancels against the half in the mean of a.G and b.G.
            if (i < j) {
                size5 += 2 * xx * (std::pow(p.K, 5) - 1) * std::pow(a.K * b.K, 2.5);
                energy5 += 2 * xx * (std::pow(p.U, 5) - 1) * std::pow(a.E * b.E, 2.5);
                m.G += xx * (p.G - 1) * (a.G + b.G);
            }
            const double Eij = p.E * std::sqrt(a.E * b.E);
            // Indexed by the term's factor value, so the order here has to match that enumeration;
            // the leading 1 serves terms without a special factor.
            const double factors[]{1, p.G * (a.G + b.G) / 2, a.Q * b.Q, std::sqrt(a.F * b.F), a.S * b.S, a.W * b.W};
            // Runs for every ordered pair, including i equal to j, and therefore needs no 2.
            for (size_t n = 0; n < virialTermCount; ++n)
                m.Bstar[n] += terms[n].a * xx * std::pow(Eij, terms[n].u) * std::pow(a.K * b.K, 1.5) *
                              factors[static_cast<size_t>(terms[n].factor)];
        }
    }
    // The bracket has the dimension of K to the fifth, so the power 0.6 yields K cubed. For a pure
    // gas, size squared is K^5 and size5 is 0, which gives K^3 exactly.
    m.K3 = std::pow(size * size + size5, 0.6);
    m.U = std::pow(energy * energy + energy5, 0.2);
    m.Q2 = quadrupole * quadrupole;
    return m;
}

// Divides by the sum in double precision, because percentages rounded to float need not add up to
// exactly 1 and the double comparison is held to 1e-13.
Aga8Fractions<double> fractionsOf(const char* gas)
{
    auto x = toAga8Fractions<double>(referenceGas(gas));
    double sum = 0;
    for (const double fraction : x)
        sum += fraction;
    for (double& fraction : x)
        fraction /= sum;
    return x;
}

template <class Real>
void expectMixture(const Mixture<Real>& mixture, const Mixture<double>& expected, double tolerance)
{
    // The tolerance is relative, so a reference of exactly 0 demands a result of exactly 0.
    const auto expectClose = [&](double value, double reference, const char* what) {
        EXPECT_NEAR(value, reference, tolerance * std::abs(reference)) << what;
    };
    expectClose(mixture.K3, expected.K3, "K3");
    expectClose(mixture.U, expected.U, "U");
    expectClose(mixture.G, expected.G, "G");
    expectClose(mixture.F, expected.F, "F");
    expectClose(mixture.Q2, expected.Q2, "Q2");
    for (size_t n = 0; n < virialTermCount; ++n)
        expectClose(mixture.Bstar[n], expected.Bstar[n], "B*");
}

TEST(Aga8Equation, TheMixingTablesGiveTheReportsRules)
{
    for (const char* gas : {"all_21", "hydrogen_blend", "sour_wet", "co2_rich", "nitrogen"}) {
        SCOPED_TRACE(gas);
        const auto x = fractionsOf(gas);
        const Mixture<double> expected = characterizedDirectly(x);
        expectMixture(characterize(x), expected, 1e-13);

        Aga8Fractions<float> single{};
        for (size_t i = 0; i < gasComponentCount; ++i)
            single[i] = static_cast<float>(x[i]);
        // The float result is compared with the double reference, so 1e-5 has to cover both the
        // rounding of the fractions and that of the sums.
        expectMixture(characterize(single), expected, 1e-5);
    }
}

TEST(Aga8Equation, ASumOverDensitiesWeightsEachIsothermAsItsValues)
{
    const auto x = fractionsOf("all_21");
    const Mixture<double> mixture = characterize(x);
    const double kelvin = 310;
    const Isotherm<double> Z(mixture, kelvin);
    const Isotherm<double, 1> dZdT(mixture, kelvin);
    const Isotherm<double, 2> d2ZdT2(mixture, kelvin);

    DensitySum<double> sum;
    double expected[3]{};
    for (const auto& [density, weight] : {std::pair{0.05, 0.3}, {1.7, -1.1}, {6.0, 0.02}, {11.0, 2.5}}) {
        // Only Z supplies the density parts, yet dZdT and d2ZdT2 evaluate the same sum below. That
        // holds only while at() returns nothing that depends on the temperature or on the order of
        // the derivative.
        sum.add(weight, Z.at(density));
        expected[0] += weight * Z(density);
        expected[1] += weight * dZdT(density);
        expected[2] += weight * d2ZdT2(density);
    }
    EXPECT_NEAR(Z(sum) / expected[0], 1, 1e-12);
    EXPECT_NEAR(dZdT(sum) / expected[1], 1, 1e-12);
    EXPECT_NEAR(d2ZdT2(sum) / expected[2], 1, 1e-12);
}

} // namespace
} // namespace qd::test
