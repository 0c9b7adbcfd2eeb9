#include "gasprops/nist14/Mixing.h"

#include "gasprops/nist14/Algebra.h"

#include <cmath>

namespace qd::nist14 {
namespace {

/// Sums over the partners j of one component i, relative to the sums of the whole phase.
struct PartnerSums {
    double size = 0;      ///< of x_j h_ij / h_x
    double energy = 0;    ///< of x_j f_ij h_ij / (f_x h_x)
    double ownSize = 0;   ///< as size, each pair weighted by the share of i in the pair's diameter
    double ownEnergy = 0; ///< as energy, weighted likewise
};

PartnerSums partnerSums(const Nist14Components& components, const PerComponent& x, const Nist14ShapeFactors& shapes,
                        size_t i)
{
    PartnerSums sums;
    for (size_t j = 0; j < components.count; ++j) {
        const PairShape pair = pairShape(components, shapes, i, j);
        const double size = x[j] * pair.h / shapes.hx;
        const double energy = size * pair.f / shapes.fx;
        const double ownShare = 2 * shapes.cbrtH[i] / (shapes.cbrtH[i] + shapes.cbrtH[j]);
        sums.size += size;
        sums.energy += energy;
        sums.ownSize += size * ownShare;
        sums.ownEnergy += energy * ownShare;
    }
    return sums;
}

/// The two mixing rules, linearised in ln f_x and ln h_x. They are coupled because a change in either moves the state
/// of every component, and with it that component's own factors.
struct LinearisedRules {
    double energyByF = 0, energyByH = 0;
    double sizeByF = 0, sizeByH = 0;

    /// The changes of ln f_x and ln h_x that answer the given changes in the energy rule and the size rule.
    PairShape solve(double energy, double size) const
    {
        const double determinant = sizeByH * energyByF - sizeByF * energyByH;
        return {.f = (energy * sizeByH - size * energyByH) / determinant,
                .h = (size * energyByF - energy * sizeByF) / determinant};
    }
};

} // namespace

PairShape pairShape(const Nist14Components& components, const Nist14ShapeFactors& shapes, size_t i, size_t j)
{
    const BinaryParameters& pair = components.pairs[i][j];
    return {.f = shapes.sqrtF[i] * shapes.sqrtF[j] * pair.kij1,
            .h = cube((shapes.cbrtH[i] + shapes.cbrtH[j]) / 2) * pair.kij2};
}

void mixOneFluid(const Nist14Components& components, const PerComponent& x, Nist14ShapeFactors& shapes)
{
    for (size_t i = 0; i < components.count; ++i) {
        shapes.sqrtF[i] = std::sqrt(shapes.component[i].f);
        shapes.cbrtH[i] = nist14CubeRoot(shapes.component[i].h);
    }

    double size = 0;
    double energy = 0;
    for (size_t i = 0; i < components.count; ++i) {
        for (size_t j = 0; j < components.count; ++j) {
            const PairShape pair = pairShape(components, shapes, i, j);
            size += x[i] * x[j] * pair.h;
            energy += x[i] * x[j] * pair.h * pair.f;
        }
    }
    shapes.hx = size;
    shapes.fx = energy / size;
}

void nist14MixShapeFactors(const Nist14Components& components, const PerComponent& x, Nist14ShapeFactors& shapes)
{
    std::array<PartnerSums, maxComponents> sums;
    LinearisedRules rules;
    for (size_t i = 0; i < components.count; ++i) {
        sums[i] = partnerSums(components, x, shapes, i);
        const ComponentShape& own = shapes.component[i];
        const double weight = x[i] / ((1 + own.hRho) * (1 - own.fT) + own.hT * own.fRho);
        rules.energyByF += weight * (sums[i].ownEnergy * own.hT + sums[i].energy * (1 + own.hRho));
        rules.energyByH += weight * (sums[i].ownEnergy * (1 - own.fT) - sums[i].energy * own.fRho);
        rules.sizeByF += weight * sums[i].ownSize * own.hT;
        rules.sizeByH += weight * sums[i].ownSize * (1 - own.fT);
    }

    const PairShape byTemperature = rules.solve(1, 0);
    shapes.dLnFxdLnT = 1 - byTemperature.f;
    shapes.dLnHxdLnT = -byTemperature.h;

    const PairShape byDensity = rules.solve(1, 1);
    shapes.dLnFxdLnRho = byDensity.f;
    shapes.dLnHxdLnRho = byDensity.h - 1;

    for (size_t i = 0; i < components.count; ++i) {
        const PairShape byAmount = rules.solve(2 * (sums[i].energy - 1), 2 * (sums[i].size - 1));
        shapes.dLnFxdN[i] = byAmount.f;
        shapes.dLnHxdN[i] = byAmount.h;
    }
    shapes.molarMass = molarMassOf(components, x);
}

} // namespace qd::nist14
