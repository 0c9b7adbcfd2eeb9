#include "measurement/equations/Nist14Flow.h"
#include "sumeters/nist14/Nist14Fixture.h"

namespace qd::test {
namespace {

constexpr double relative(double a, double b)
{
    return (a - b) / b;
}

TEST(Nist14Equations, MassFlowOfTheWorkedFigure)
{
    // beta 0.5, d 50.8 mm, Cd 0.6, Y 1, 50 kg/m3 and 100 mbar.
    const float ev = 1 / std::sqrt(1 - 0.0625f);
    EXPECT_NEAR(nist14MassFlowKgPerHour(50, 0.6f, 50.8f * 50.8f, ev, 1, 100), 4521.5, 0.05);
}

TEST_F(Nist14Run, MeasuresTheReferenceGasByEitherMethod)
{
    const struct {
        double method, y, lbmPerHour;
    } cases[] = {{16, 0.9988353, 15363.69}, {18, 0.9989921, 15366.10}};
    startReferenceGas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        set(0, 9, c.method);
        measure();
        EXPECT_NEAR(relative(get(32, 19), gasDensity), 0, 0.0075);
        EXPECT_NEAR(relative(get(7, 40), 0.712186), 0, 0.0003);
        EXPECT_NEAR(get(7, 42), 0.6027750, 1e-5);
        EXPECT_NEAR(get(7, 30), c.y, 1e-5);
        EXPECT_NEAR(relative(atReferenceDensity(get(7, 41), gasDensity), c.lbmPerHour), 0, 3e-5);
        EXPECT_EQ(get(34, 0), 0);
        EXPECT_EQ(get(34, 1), 0);
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        // The rate of each second is the period's mass over its base density.
        const double scfPerHour = get(7, 41) * 0.45359237 / get(7, 40) / 0.028316847;
        EXPECT_NEAR(relative(get(7, 19), scfPerHour * 24 / 1000), 0, 1e-5);
    }
}

TEST_F(Nist14Liquid, MeasuresTheReferenceLiquidWithoutExpansion)
{
    startReferenceLiquid();
    measure(); // with "Use Yexp" on, which the liquid ignores
    EXPECT_NEAR(relative(get(32, 19), liquidDensity), 0, 0.02);
    EXPECT_NEAR(get(7, 42), 0.6038388, 1e-5);
    EXPECT_EQ(get(7, 30), 1);
    EXPECT_NEAR(relative(atReferenceDensity(get(7, 41), liquidDensity), 31217.23), 0, 3e-5);
    EXPECT_NEAR(relative(atReferenceDensity(get(32, 18), liquidDensity), 297712.5), 0, 3e-5);
    EXPECT_EQ(get(32, 25), 1); // the liquid's phase fraction at flowing conditions
    EXPECT_EQ(get(32, 65), 1); // and at base conditions, where the vapour's is 0
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    // Where other apps read the run's rate: 7.17 on this run counts the seconds of the last minute.
    EXPECT_GT(get(7, 4), 0);
    EXPECT_EQ(get(3, 79), get(7, 4));
}

TEST_F(Nist14Run, TakesTheIsentropicExponentAndViscosityFromTheEngineWhenAsked)
{
    startReferenceGas();
    set(7, 13, 1.3);
    set(7, 14, 0.0103);
    set(31, 4, 1);
    measure();
    EXPECT_NEAR(relative(get(7, 56), 1.5358), 0, 0.015);
    EXPECT_NEAR(relative(get(7, 57), 0.01222), 0, 0.04);
    EXPECT_NEAR(get(7, 57), get(32, 24 + 3 * 10 + 2) * 1e-4, 1e-7); // the vapour's, in micropoise
}

/// A rich gas in the cold condenses in part: the run goes on with the whole fluid's density, raises the alarm, and
/// takes k and the viscosity from the column asked for, whatever the phase that it measures.
TEST_F(Nist14Run, InTwoPhasesMeasuresTheWholeFluidAndRaisesTheAlarm)
{
    startReferenceGas();
    setComposition({{0, 1}, {1, 2}, {5, 80}, {6, 9}, {7, 5}, {8, 1.2}, {9, 0.8}, {10, 0.4}, {11, 0.3}, {12, 0.3}});
    set(3, 4, 0);    // deg F
    set(3, 78, 600); // psia
    set(31, 3, 1);   // the liquid's k and viscosity
    set(31, 4, 1);
    measure();

    const auto property = [&](u32 number, u32 column) { return get(32, 24 + 3 * number + column); };
    const double vapour = property(0, 2);
    EXPECT_GT(vapour, 0.5);
    EXPECT_LT(vapour, 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_NEAR(get(32, 19) / (property(1, 0) * property(3, 0)), 1, 1e-6); // kg/m3 from g/mol and mol/dm3
    EXPECT_FLOAT_EQ(get(7, 56), property(7, 1));
    EXPECT_FLOAT_EQ(get(7, 57), property(10, 1) * 1e-4); // micropoise
    EXPECT_GT(get(7, 41), 0);
    EXPECT_GT(get(7, 19), 0);
}

TEST_F(Nist14Run, AStateOutsideTheEngineMeasuresNothingAndRaisesTheAlarm)
{
    startReferenceGas();
    measure();
    set(3, 4, -400); // deg F: below 54 K
    device.step(6);  // the period that the change fell in is done with
    const auto totals = [&] { return std::array{get(7, 6), get(32, 8), get(3, 84)}; };
    const auto before = totals();

    measure();
    EXPECT_EQ(get(34, 1), 0x001);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(7, 41), 0);
    EXPECT_EQ(get(7, 19), 0);
    EXPECT_EQ(totals(), before);
    for (const double total : totals())
        EXPECT_TRUE(std::isfinite(total));
}

TEST_F(Nist14Run, ANegativeFlowCountsNothing)
{
    startReferenceGas();
    measure();
    set(0, 7, 0x20); // the fixed Cd
    set(3, 12, -0.6);
    device.step(6);
    const auto totals = [&] { return std::array{get(7, 6), get(32, 8), get(3, 84)}; };
    const auto before = totals();
    measure();
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(get(7, 19), 0);
}

TEST_F(Nist14Run, ADifferentialAboveTheStaticPressureMeasuresWithoutExpansion)
{
    startReferenceGas();
    set(3, 78, 50);
    set(7, 55, 2000); // inH2O, 72 psi
    measure();
    EXPECT_EQ(get(7, 30), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_TRUE(std::isfinite(get(7, 41)));
    EXPECT_GT(get(7, 41), 0);
}

TEST_F(Nist14Run, NewBaseConditionsGiveANewBaseDensity)
{
    startReferenceGas();
    measure();
    const double base = get(7, 40);
    set(7, 10, 2 * 14.69595);
    measure();
    EXPECT_NEAR(get(7, 40) / base, 2, 0.006); // Z at base conditions differs by some 0.2 %
    set(7, 10, 14.69595);
    set(7, 11, 60);
    measure();
    EXPECT_NEAR(get(7, 40) / base, 518.67 / 519.67, 1e-4);
}

/// "Fixed or Last Good on Error": while the engine gives nothing, the run keeps what it last had, or takes the
/// fixed values.
TEST_F(Nist14Run, WithoutTransportValuesOfTheEngineKeepsTheLastOrTakesTheFixedOnes)
{
    startReferenceGas();
    set(31, 4, 3);
    measure();
    const double engineViscosity = get(7, 57);
    ASSERT_NE(engineViscosity, 0.01222f);

    atPeriodStart();
    set(3, 4, -400);
    measure();
    EXPECT_EQ(get(7, 57), engineViscosity);
    set(31, 4, 1);
    measure();
    EXPECT_FLOAT_EQ(get(7, 57), 0.01222f);
    EXPECT_FLOAT_EQ(get(7, 56), 1.5358f);
}

TEST_F(Nist14Run, BaseConditionsOutsideTheEngineGiveNoVolumeUntilTheyAreMended)
{
    startReferenceGas();
    set(7, 11, -400);
    measure();
    EXPECT_EQ(get(34, 0), 0x001);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(7, 19), 0);
    measure();
    EXPECT_EQ(get(34, 0), 0x001); // asked again each period, and failing
    set(7, 11, 59);
    measure();
    EXPECT_EQ(get(34, 0), 0);
    EXPECT_NEAR(relative(get(7, 40), 0.712186), 0, 0.0003);
    EXPECT_GT(get(7, 19), 0);
}

TEST_F(Nist14Run, APowerCutCostsNoSecondThatWasMeasured)
{
    startReferenceGas();
    set(2, 0, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

TEST_F(Nist14Liquid, APowerCutCostsNoSecondThatWasMeasured)
{
    startReferenceLiquid();
    set(2, 0, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

/// Over a long period the gas is the rate per unit of extension at the period's averages times the extension that its
/// seconds integrated: at a differential that moves, less than the rate at the average differential would bill.
TEST_F(Nist14Run, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    startReferenceGas();
    set(1, 6, 10);
    measure();
    // A second is measured in the tick after it was sampled: each period's samples begin a tick after its start.
    stepToEndOf(10);
    device.step(10);
    const double steady = get(7, 5); // at 100 inH2O
    ASSERT_GT(steady, 0);
    for (const double dp : {50.0, 150.0}) { // averages of 100 inH2O again
        set(7, 55, dp);
        device.step(5);
    }
    device.step(1);
    EXPECT_FLOAT_EQ(get(7, 27), 100);
    EXPECT_THAT(get(7, 5), WithinPpm(steady * (std::sqrt(50.0) + std::sqrt(150.0)) / (2 * std::sqrt(100.0)), 10));
}

} // namespace
} // namespace qd::test
