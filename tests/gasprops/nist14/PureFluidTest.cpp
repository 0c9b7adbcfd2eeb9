/*
 * Checks the pure-fluid equations from the bottom up: first the MBWR pressure and its derivatives,
 * then the saturation and density solvers that work on them, then the phases and properties that
 * propertiesOf reports for a one-component analysis. Methane and propane are loaded once and
 * shared, unchanged, by the tests. The solvers report through a status argument as well as their
 * result, so the tests look at both. Temperatures are in kelvin, pressures in bar and densities in
 * mol/L.
 */
#include "Analyses.h"
#include "gasprops/nist14/FluidDensity.h"
#include "gasprops/nist14/Mbwr.h"
#include "gasprops/nist14/Saturation.h"

namespace qd::test {
namespace {

using namespace nist14;

const Nist14CurrentFluid methane = loadFluidConstants(Nist14FluidNumber::Methane);
const Nist14CurrentFluid propane = loadFluidConstants(Nist14FluidNumber::Propane);

TEST(PureFluid, EveryEquationPassesThroughItsCriticalPoint)
{
    for (size_t number = 1; number <= fluidCount; ++number) {
        SCOPED_TRACE(number);
        const Nist14CurrentFluid fluid = loadFluidConstants(static_cast<Nist14FluidNumber>(number));
        ASSERT_EQ(static_cast<size_t>(fluid.number), number);
        // On the critical isotherm the pressure curve is flat at the critical density, so the
        // pressure must equal the critical pressure and the slope must vanish together.
        const auto state = nist14MbwrPressure({fluid, fluid.critical.temperature}, fluid.critical.density);
        // Methane's published coefficients are rounded.
        const double tolerance = fluid.number == Nist14FluidNumber::Methane ? 1e-6 : 1e-9;
        EXPECT_NEAR(state.p / fluid.critical.pressure, 1, tolerance);
        // The slope is compared as an absolute figure, not a ratio, since its target is 0. Its
        // limit is 1e-3 for methane and 1e-6 for the others.
        EXPECT_NEAR(state.dPdRho, 0, 1000 * tolerance);
    }
}

TEST(PureFluid, DerivativesAgreeWithDifferences)
{
    // Propane as a thin gas below its critical temperature, near its critical density above that
    // temperature, and as a dense liquid, so that no group of terms goes untested.
    for (const auto& [rho, t] : {std::pair{0.5, 320.0}, {5.0, 400.0}, {13.0, 250.0}}) {
        const auto at = [&](double dRho, double dT) { return nist14MbwrResidual(propane, rho + dRho, t + dT); };
        const Nist14FluidResiduals r = at(0, 0);
        using R = Nist14FluidResiduals;
        const auto expectSlopes = [&](double R::*value, double byT, double byRho) {
            // A central difference: the two points lie 0.01 K either side, so the divisor is 0.02.
            // The density slope below does the same with 1e-4 mol/L.
            EXPECT_TRUE(withinPercent((at(0, 1e-2).*value - at(0, -1e-2).*value) / 2e-2, byT, 1e-4));
            EXPECT_TRUE(withinPercent((at(1e-4, 0).*value - at(-1e-4, 0).*value) / 2e-4, byRho, 1e-4));
        };
        expectSlopes(&R::aRes, r.daResdT, r.daResdRho);
        expectSlopes(&R::zMinus1, r.dZdT, r.dZdRho);
        expectSlopes(&R::uRes, r.duResdT, r.duResdRho);
        expectSlopes(&R::p, r.dPdT, r.dPdRho);
    }
}

TEST(PureFluid, SaturationMatchesKnownPoints)
{
    Nist14Status status{};
    const Saturation at150 = solveFluidSaturation(methane, 150, status);
    EXPECT_NEAR(at150.pressure, 10.41, 0.005);
    EXPECT_NEAR(at150.liquidDensity, 22.33, 0.005);
    EXPECT_NEAR(at150.vapourDensity, 1.020, 0.0005);
    EXPECT_NEAR(solveFluidSaturation(methane, 120, status).pressure, 1.919, 0.0005);
    EXPECT_NEAR(solveFluidSaturation(propane, 300, status).pressure, 9.97, 0.02);
    // So near to the critical temperature the two phases merge, and the solver returns the
    // critical density itself, hence the exact comparison.
    EXPECT_EQ(solveFluidSaturation(methane, 190.53 - 5e-7, status).liquidDensity, methane.critical.density);
    EXPECT_EQ(status, Nist14Status::Ok);
}

TEST(PureFluid, DensitySolverFindsTheRootAskedFor)
{
    using enum DensityRoot;
    Nist14Status status{};
    // Whatever root comes back must reproduce the requested pressure. Only then is it named a
    // phase, by the side of the critical density on which it falls.
    const auto solve = [&](double bar, DensityRoot root, double guess = 0) {
        const double density = solveFluidDensity(propane, bar, 300, root, status, guess);
        EXPECT_TRUE(withinPercent(nist14MbwrPressure({propane, 300}, density).p, bar, 1e-4));
        return density < propane.critical.density ? Vapour : Liquid;
    };
    // Propane boils at about 9.97 bar at 300 K, so 9.9 and 10.1 bar straddle the change of stable
    // phase.
    EXPECT_EQ(solve(9.9, Stable), Vapour);
    EXPECT_EQ(solve(10.1, Stable), Liquid);
    EXPECT_EQ(solve(9, Liquid), Liquid) << "superheated";
    EXPECT_EQ(solve(11, Vapour), Vapour) << "supersaturated";
    EXPECT_EQ(solve(100, Vapour), Liquid) << "beyond the spinodal";
    // A guess near the liquid density is followed to the liquid root, although vapour is the
    // stable phase at 9 bar. A guess of 2 mol/L lies between the phases and is dropped in favour
    // of the stable root.
    EXPECT_EQ(solve(9, Stable, 11.5), Liquid) << "a usable guess";
    EXPECT_EQ(solve(9, Stable, 2), Vapour) << "an unstable guess";
    EXPECT_EQ(status, Nist14Status::Ok);

    // No density reaches this pressure, so the search ends at the fluid's upper bound and says so
    // in the status.
    EXPECT_NEAR(solveFluidDensity(propane, 1e7, 300, Liquid, status), propane.maxDensity(), 1e-4);
    EXPECT_EQ(status, Nist14Status::DensityNotConverged);
}

TEST(PureFluid, PhaseFollowsTheSaturationCurve)
{
    Nist14Status status{};
    const double boiling = solveFluidSaturation(propane, 300, status).pressure;
    const Analysis pure = analysisOf({{C3, 100}});
    EXPECT_EQ(propertiesOf(pure, 300, boiling * 1.001).phaseFraction.liquid, 1);
    EXPECT_EQ(propertiesOf(pure, 300, boiling * 0.999).phaseFraction.vapour, 1);

    // At exactly the boiling pressure either phase fits, and the result is split evenly so that
    // both columns are filled.
    const Nist14Results both = propertiesOf(pure, 300, boiling);
    EXPECT_EQ(both.phaseFraction.liquid, 0.5);
    EXPECT_TRUE(withinPercent(both.enthalpy.vapour - both.enthalpy.liquid, 14.65, 0.5)) << "heat of vaporisation";
}

TEST(PureFluid, IsOnePhaseOnTheCriticalIsotherm)
{
    const Analysis pure = analysisOf({{C1, 100}});
    // 60 bar is above methane's critical pressure, so there is no boiling to decide the phase. The
    // fluid counts as vapour, and its density must join smoothly with that just above the critical
    // temperature.
    const Nist14Results at = propertiesOf(pure, methane.critical.temperature, 60);
    EXPECT_EQ(at.phaseFraction.vapour, 1);
    EXPECT_TRUE(withinPercent(at.density.total, propertiesOf(pure, 190.531, 60).density.total, 0.01));
}

TEST(PureFluid, MethaneIsSolvedJustBelowItsCriticalPoint)
{
    const Analysis pure = analysisOf({{C1, 100}});
    const Analysis mixed = analysisOf({{C1, 90}, {N2, 10}});
    // Fine steps of 2 mK, because a solver may fail at isolated temperatures here. 45 and 46.1 bar
    // stay below and above the boiling pressure over the whole span.
    for (double kelvin = 190.1; kelvin < 190.529; kelvin += 0.002) {
        EXPECT_EQ(propertiesOf(pure, kelvin, 45).phaseFraction.vapour, 1) << kelvin;
        EXPECT_EQ(propertiesOf(pure, kelvin, 46.1).phaseFraction.liquid, 1) << kelvin;
        EXPECT_EQ(propertiesOf(mixed, kelvin, 0.01).phaseFraction.vapour, 1) << kelvin;
    }
}

} // namespace
} // namespace qd::test
