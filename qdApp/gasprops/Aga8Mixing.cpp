#include "gasprops/Aga8Equation.h"

#include <cmath>
#include <vector>

/// \file
/// The mixing rules of the detail method. Whatever a pair of components contributes apart from their two fractions
/// depends only on the published tables, so it is formed once for the process. Each product is formed in the method's
/// own precision and in the order in which the rules multiply, so that a composition's sums come out exactly as if
/// every power were taken anew; a new composition then costs a short row of multiplications and additions a pair.

namespace qd::aga8 {
namespace {

constexpr size_t pairCount = gasComponentCount * (gasComponentCount + 1) / 2;
/// The eighteen virial terms, padded to a whole number of vector registers.
constexpr size_t paddedTermCount = 20;

/// The place of the pair i, j (i <= j) in a table of the upper triangle, row by row.
constexpr size_t pairIndex(size_t i, size_t j)
{
    return i * gasComponentCount - i * (i - 1) / 2 + (j - i);
}

/// The interaction parameters of every pair by its place: 1 throughout where the report lists none.
constexpr auto interactions = [] {
    std::array<Pair, pairCount> table{};
    for (const Pair& pair : pairs)
        table[pairIndex(pair.i, pair.j)] = pair;
    return table;
}();

/// A component's row in the precision of the method.
template <class Real>
struct Parameters {
    Real E, K, G, Q, F, S, W;

    explicit Parameters(const Component& c)
        : E(Real(c.E)), K(Real(c.K)), G(Real(c.G)), Q(Real(c.Q)), F(Real(c.F)), S(Real(c.S)), W(Real(c.W))
    {
    }
};

/// A component's own terms of the mixing rules.
template <class Real>
struct ComponentTerms {
    Real size;   ///< K^2.5
    Real energy; ///< E^2.5
    Real G, Q, F;
};

/// What a pair adds to the fifth power of the mixture's size or energy, for unit fractions.
template <class Real>
Real fifthPowerCorrection(double interaction, Real product)
{
    return interaction == 1 ? 0 : (std::pow(Real(interaction), Real(5)) - 1) * std::pow(product, Real(2.5));
}

/// A pair's terms, without its fractions.
template <class Real>
struct PairTerms {
    Real factor[paddedTermCount]; ///< the parameter that multiplies each virial term, 0 where it has none
    Real power[paddedTermCount];  ///< the pair's energy to the term's power, 0 where the factor is 0
    Real volume;                  ///< (K_i K_j)^1.5
    Real size;                    ///< see `fifthPowerCorrection`
    Real energy;
    Real orientation;    ///< G_ij - 1
    Real orientationSum; ///< G_i + G_j

    PairTerms(const Parameters<Real>& a, const Parameters<Real>& b, const Pair& pair)
        : factor{}, power{}, volume(std::pow(a.K * b.K, Real(1.5))), size(fifthPowerCorrection(pair.K, a.K * b.K)),
          energy(fifthPowerCorrection(pair.U, a.E * b.E)), orientation(Real(pair.G) - 1), orientationSum(a.G + b.G)
    {
        const Real pairEnergy = Real(pair.E) * std::sqrt(a.E * b.E);
        const Real factors[]{1, Real(pair.G) * (a.G + b.G) / 2, a.Q * b.Q, std::sqrt(a.F * b.F), a.S * b.S, a.W * b.W};
        for (size_t n = 0; n < virialTermCount; ++n) {
            factor[n] = factors[static_cast<size_t>(terms[n].factor)];
            power[n] = factor[n] == 0 ? 0 : std::pow(pairEnergy, Real(terms[n].u));
        }
    }
};

template <class Real>
struct Tables {
    std::array<ComponentTerms<Real>, gasComponentCount> components;
    std::vector<PairTerms<Real>> pairs;

    Tables()
    {
        pairs.reserve(pairCount);
        for (size_t i = 0; i < gasComponentCount; ++i) {
            const Parameters<Real> a(aga8::components[i]);
            components[i] = {std::pow(a.K, Real(2.5)), std::pow(a.E, Real(2.5)), a.G, a.Q, a.F};
            for (size_t j = i; j < gasComponentCount; ++j)
                pairs.emplace_back(a, Parameters<Real>(aga8::components[j]), interactions[pairIndex(i, j)]);
        }
    }
};

/// Built on first use and never changed after.
template <class Real>
const Tables<Real>& tables()
{
    static const Tables<Real> built;
    return built;
}

} // namespace

template <class Real>
Mixture<Real> characterize(const Aga8Fractions<Real>& x)
{
    const Tables<Real>& table = tables<Real>();
    std::array<u8, gasComponentCount> present;
    size_t count = 0;
    for (size_t i = 0; i < gasComponentCount; ++i)
        if (x[i] != 0)
            present[count++] = static_cast<u8>(i);

    Mixture<Real> mixture{};
    Real size = 0, energy = 0, quadrupole = 0, sizeCorrection = 0, energyCorrection = 0;
    Real Bstar[paddedTermCount]{};
    for (size_t a = 0; a < count; ++a) {
        const size_t i = present[a];
        const ComponentTerms<Real>& c = table.components[i];
        size += x[i] * c.size;
        energy += x[i] * c.energy;
        quadrupole += x[i] * c.Q;
        mixture.G += x[i] * c.G;
        mixture.F += x[i] * x[i] * c.F;
        for (size_t b = a; b < count; ++b) {
            const size_t j = present[b];
            const PairTerms<Real>& pair = table.pairs[pairIndex(i, j)];
            const Real weight = x[i] * x[j] * (i == j ? 1 : 2);
            sizeCorrection += weight * pair.size;
            energyCorrection += weight * pair.energy;
            mixture.G += weight * pair.orientation * pair.orientationSum / 2;
            const Real volume = weight * pair.volume;
            for (size_t n = 0; n < paddedTermCount; ++n)
                Bstar[n] += volume * pair.factor[n] * pair.power[n];
        }
    }
    mixture.K3 = std::pow(size * size + sizeCorrection, Real(0.6));
    mixture.U = std::pow(energy * energy + energyCorrection, Real(0.2));
    mixture.Q2 = quadrupole * quadrupole;
    for (size_t n = 0; n < virialTermCount; ++n)
        mixture.Bstar[n] = Bstar[n] * Real(terms[n].a);
    return mixture;
}

template Mixture<float> characterize(const Aga8Fractions<float>&);
template Mixture<double> characterize(const Aga8Fractions<double>&);

} // namespace qd::aga8
