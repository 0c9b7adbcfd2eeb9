/*
 * Tests the models beneath the engine one by one: binary parameters, shape factors, the cubic
 * equation, Peng-Robinson ratios, dilute-gas viscosity and hard spheres. componentsOf builds the
 * mixtures, while single fluids come from loadFluidConstants. Expected values are known numbers,
 * numerical derivatives, or the same formula written out in the test. Several tests also use a
 * limit in which a mixture has to behave like one fluid.
 */
#include "Analyses.h"
#include "gasprops/nist14/Algebra.h"
#include "gasprops/nist14/DiluteGas.h"
#include "gasprops/nist14/HardSpheres.h"
#include "gasprops/nist14/Mbwr.h"
#include "gasprops/nist14/PengRobinson.h"

namespace qd::test {
namespace {

using namespace nist14;
using enum Nist14FluidNumber;

Nist14Components componentsOf(std::initializer_list<Nist14FluidNumber> fluids)
{
    Nist14Components components;
    for (const Nist14FluidNumber fluid : fluids)
        setComponentFluid(components, components.count++, fluid);
    return components;
}

TEST(Components, PairsAreFoundInEitherOrder)
{
    const Nist14Components components = componentsOf({CarbonDioxide, Methane});
    for (const BinaryParameters& pair : {components.pairs[0][1], components.pairs[1][0]}) {
        EXPECT_EQ(pair.kij1, 0.96917f);
        EXPECT_EQ(pair.kij2, 1.00578f);
        EXPECT_EQ(pair.kij3, 0.9081f);
    }
    // A fluid paired with itself needs no correction, so its factor is 1.
    EXPECT_EQ(components.pairs[1][1].kij1, 1);
}

TEST(ShapeFactors, MakeTheFluidsCorrespond)
{
    const Nist14CurrentFluid methane = loadFluidConstants(Methane);
    const Nist14CurrentFluid propane = loadFluidConstants(Propane);
    Nist14Status status{};
    // f scales the temperature and h the density. Methane at 5 mol/l and 250 K corresponds to
    // propane at 5 * 0.4547 = 2.27 mol/l and 250 / 0.5351 = 467 K.
    const ComponentShape shape = solveShapeFactors(methane, propane, 5, 250, baseShape(methane, propane), status);
    EXPECT_TRUE(withinPercent(shape.f, 0.5351, 0.5));
    EXPECT_TRUE(withinPercent(shape.h, 0.4547, 0.5));

    const Nist14FluidResiduals own = nist14MbwrResidual(methane, 5, 250);
    const Nist14FluidResiduals image = nist14MbwrResidual(propane, 5 * shape.h, 250 / shape.f);
    // Both residuals have to agree at the same time: two conditions for the two unknowns f and h.
    EXPECT_NEAR(own.aRes, image.aRes, 1e-7);
    EXPECT_NEAR(own.zMinus1, image.zMinus1, 1e-7);
}

TEST(ShapeFactors, EachMethodGivesItsOwnDerivatives)
{
    const Nist14CurrentFluid ethane = loadFluidConstants(Ethane);
    const Nist14CurrentFluid propane = loadFluidConstants(Propane);
    Nist14Status status{};
    const auto solve = [&](double rho, double t) {
        return solveShapeFactors(ethane, propane, rho, t, baseShape(ethane, propane), status);
    };
    // The derivatives are logarithmic, d ln f / d ln T and the like, so a step of 0.2 % to either
    // side suits each density and temperature.
    const auto slope = [](double above, double below) { return std::log(above / below) / std::log(1.002 / 0.998); };

    // Exact in a gas and in a liquid, by saturation, by correlation.
    for (const auto& [rho, t] : {std::pair{3.0, 350.0}, {17.0, 220.0}, {1e-4, 250.0}, {1e-4, 400.0}}) {
        SCOPED_TRACE(t);
        const ComponentShape shape = solve(rho, t);
        EXPECT_NEAR(shape.fT, slope(solve(rho, t * 1.002).f, solve(rho, t * 0.998).f), 2e-3);
        EXPECT_NEAR(shape.hT, slope(solve(rho, t * 1.002).h, solve(rho, t * 0.998).h), 2e-3);
        EXPECT_NEAR(shape.fRho, slope(solve(rho * 1.002, t).f, solve(rho * 0.998, t).f), 2e-3);
        EXPECT_NEAR(shape.hRho, slope(solve(rho * 1.002, t).h, solve(rho * 0.998, t).h), 2e-3);
    }
    EXPECT_EQ(status, Nist14Status::Ok);
}

TEST(ShapeFactors, OutsideItsOwnEquationAFluidTakesTheCorrelationAgainstTheReference)
{
    const Nist14CurrentFluid ethane = loadFluidConstants(Ethane);
    const Nist14CurrentFluid propane = loadFluidConstants(Propane);
    // Ethane's and propane's records
    constexpr StatePoint ethaneCritical{48.7143, 6.875, 305.340000036};
    constexpr StatePoint propaneCritical{42.4766, 5.0, 369.85};
    // Z = p / (R T rho) at the critical point: 0.2791 for ethane and 0.2763 for propane.
    const auto criticalZ = [](const StatePoint& c) { return c.pressure / (0.0831434 * c.temperature * c.density); };
    // Ethane's acentric factor less propane's, -0.0530. For two fluids with equal factors, theta
    // and phi would be 1 and only the critical constants would remain.
    constexpr double acentricExcess = 0.099400798 - 0.152438588;
    constexpr double theta0 = 0.0857118269177, theta1 = -0.693995722901, phi0 = -0.233727922886, phi1 = 0.145503610981;

    // Colder than ethane's triple point, and denser than its equation reaches
    for (const auto& [rho, t] : {std::pair{20.0, 85.0}, {30.0, 150.0}}) {
        SCOPED_TRACE(t);
        const double logReduced = std::log(t / ethaneCritical.temperature);
        // At 85 K the logarithm is -1.279, so theta = 1 - 0.0530 * 0.973 = 0.948 and f = 0.8256 *
        // 0.948 = 0.783.
        const double theta = 1 + acentricExcess * (theta0 + theta1 * logReduced);
        const double phi = 1 + acentricExcess * (phi0 + phi1 * logReduced);
        Nist14Status status{};
        const ComponentShape shape = solveShapeFactors(ethane, propane, rho, t, baseShape(ethane, propane), status);
        EXPECT_NEAR(shape.f, ethaneCritical.temperature / propaneCritical.temperature * theta, 1e-12);
        EXPECT_NEAR(shape.h,
                    criticalZ(propaneCritical) * propaneCritical.density /
                        (criticalZ(ethaneCritical) * ethaneCritical.density) * phi,
                    1e-12);
        EXPECT_NEAR(shape.fT, acentricExcess * theta1 / theta, 1e-12);
        EXPECT_NEAR(shape.hT, acentricExcess * phi1 / phi, 1e-12);
        // Exactly 0, because density does not occur in the correlation.
        EXPECT_EQ(shape.fRho, 0);
        EXPECT_EQ(shape.hRho, 0);
    }
}

TEST(Cubic, RootsAreOrderedForTheFlash)
{
    // The coefficients start with the constant term: {-6, 11, -6} is x^3 - 6x^2 + 11x - 6 with
    // roots 1, 2 and 3, of which the middle one is dropped. The second has one real root, which
    // serves both phases. The third has a double root at 1 and a root at 4. The last has roots -1,
    // 2 and 3: as the smallest is negative, the largest serves both.
    const struct {
        Cubic cubic;
        double liquidLike, vapourLike;
    } cases[] = {{{-6, 11, -6}, 1, 3}, {{-1, 0, 0}, 1, 1}, {{-4, 9, -6}, 1, 4}, {{6, 1, -4}, 3, 3}};
    for (const auto& expected : cases) {
        const CubicRoots roots = nist14SolveCubic(expected.cubic);
        EXPECT_NEAR(roots.liquidLike, expected.liquidLike, 1e-9);
        EXPECT_NEAR(roots.vapourLike, expected.vapourLike, 1e-9);
    }
}

TEST(PengRobinson, GivesTheRatiosOfMethaneAndPropane)
{
    const Nist14Components components = componentsOf({Methane, Propane});
    const auto at = [&](double bar) {
        // Liquid composition first, then vapour, each in the order of the components.
        return computePengRobinsonKValues({components, bar, 200}, {0.1, 0.9}, {0.9, 0.1});
    };
    EXPECT_NEAR(at(10).liquid.z, 0.0388, 5e-5);
    EXPECT_NEAR(at(10).vapour.z, 0.898, 5e-4);
    EXPECT_NEAR(at(10).k[0], 5.65, 5e-3);
    EXPECT_NEAR(at(10).k[1], 0.0301, 5e-5);

    // A liquid's fugacity hardly depends on the pressure, however small its root becomes.
    for (const double bar : {1e-3, 1e-6, 1e-12})
        EXPECT_TRUE(withinPercent(at(bar).k[0] * bar, at(0.3).k[0] * 0.3, 0.5)) << bar;
}

TEST(DiluteGas, ViscosityMatchesKnownValues)
{
    EXPECT_NEAR(nist14CollisionIntegral(Collision::Diffusion, 1), 1.440, 1e-3);
    EXPECT_NEAR(nist14CollisionIntegral(Collision::Viscosity, 1), 1.593, 1e-3);
    EXPECT_NEAR(computeDiluteGasViscosity(loadFluidConstants(Methane), 300), 111.9, 0.05);
    // Nitrogen mixed with itself has to give the viscosity of nitrogen, however the fractions are
    // split.
    EXPECT_NEAR(computeDiluteGasViscosity(componentsOf({Nitrogen, Nitrogen}), {0.3, 0.7}, 300), 177.0, 0.05);
    EXPECT_NEAR(computeDiluteGasViscosity(componentsOf({Methane, Ethane}), {0.5, 0.5}, 300), 102.4, 0.05);
    EXPECT_NEAR(computeDiluteGasViscosity(componentsOf({Methane, Nitrogen}), {0.9, 0.1}, 300), 118.8, 0.05);
}

TEST(HardSpheres, IdenticalSpheresFollowEnskogsFormula)
{
    constexpr double packing = 0.3;
    // Packing is the filled share of space, n * pi * d^3 / 6. With d = 4 and 0.3 this gives n =
    // 0.00895.
    const double numberDensity = packing * 6 / (M_PI * cube(4));
    // The pair distribution at contact, 0.85 / 0.343 = 2.478, which makes y = 2.974 and the
    // expected viscosity about 1.41.
    const double contact = (1 - packing / 2) / cube(1 - packing);
    const double y = 4 * packing * contact;
    const double enskog = std::sqrt(30) / square(4) / contact * (1 + 0.8 * y + 0.7712 * y * y);
    EXPECT_TRUE(withinPercent(nist14EnskogViscosity({1, {4}, {30}, {1}}, numberDensity), enskog, 0.01));
    // The same spheres entered as two components. Equal diameters and masses must give the
    // one-component value, which tests the sums over pairs.
    EXPECT_TRUE(withinPercent(nist14EnskogViscosity({2, {4, 4}, {30, 30}, {0.4, 0.6}}, numberDensity), enskog, 0.01));
}

} // namespace
} // namespace qd::test
