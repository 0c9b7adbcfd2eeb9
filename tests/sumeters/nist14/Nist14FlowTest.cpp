#include "measurement/equations/Nist14Flow.h"
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisters.h"
#include "sumeters/nist14/Nist14Fixture.h"
#include "sumeters/nist14/Nist14Registers.h"

namespace qd::test {
namespace {

constexpr AppRegister runFlowRate{3, 79};            ///< f32, units row 19
constexpr AppRegister accumulatedEnergy{3, 84};      ///< f32
constexpr AppRegister accumulatedVolume{7, 6};       ///< f32, as stored
constexpr AppRegister expansionFactor{7, 30};        ///< f32, Y
constexpr AppRegister baseDensity{7, 40};            ///< f32
constexpr AppRegister dischargeCoefficient{7, 42};   ///< f32, Cd
constexpr AppRegister specificHeatRatioInUse{7, 56}; ///< f32
constexpr AppRegister viscosityInUse{7, 57};         ///< f32
constexpr AppRegister accumulatedMass{32, 8};        ///< f32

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
        set(TubeRegister::calcMethod, c.method);
        measure();
        EXPECT_NEAR(relative(get(Nist14Register::flowingDensity), gasDensity), 0, 0.0075);
        EXPECT_NEAR(relative(get(baseDensity), 0.712186), 0, 0.0003);
        EXPECT_NEAR(get(dischargeCoefficient), 0.6027750, 1e-5);
        EXPECT_NEAR(get(expansionFactor), c.y, 1e-5);
        EXPECT_NEAR(relative(atReferenceDensity(get(OrificeRegister::periodMassRate), gasDensity), c.lbmPerHour), 0,
                    3e-5);
        EXPECT_EQ(get(Nist14Register::baseStatus), 0);
        EXPECT_EQ(get(Nist14Register::flowingStatus), 0);
        EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
        // The rate of each second is the period's mass over its base density.
        const double scfPerHour = get(OrificeRegister::periodMassRate) * 0.45359237 / get(baseDensity) / 0.028316847;
        EXPECT_NEAR(relative(get(DifferentialResults::shownFlowRate), scfPerHour * 24 / 1000), 0, 1e-5);
    }
}

TEST_F(Nist14Liquid, MeasuresTheReferenceLiquidWithoutExpansion)
{
    startReferenceLiquid();
    measure(); // with "Use Yexp" on, which the liquid ignores
    EXPECT_NEAR(relative(get(Nist14Register::flowingDensity), liquidDensity), 0, 0.02);
    EXPECT_NEAR(get(dischargeCoefficient), 0.6038388, 1e-5);
    EXPECT_EQ(get(expansionFactor), 1);
    EXPECT_NEAR(relative(atReferenceDensity(get(OrificeRegister::periodMassRate), liquidDensity), 31217.23), 0, 3e-5);
    EXPECT_NEAR(relative(atReferenceDensity(get(Nist14Register::reynoldsNumber), liquidDensity), 297712.5), 0, 3e-5);
    EXPECT_EQ(get(Nist14Register::flowingProperties.next(1)), 1); // the liquid's phase fraction at flowing conditions
    EXPECT_EQ(get(Nist14Register::baseProperties.next(1)), 1);    // and at base conditions, where the vapour's is 0
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    // Where other apps read the run's rate: 7.17 on this run counts the seconds of the last minute.
    EXPECT_GT(get(DifferentialResults::flowRate), 0);
    EXPECT_EQ(get(runFlowRate), get(DifferentialResults::flowRate));
}

TEST_F(Nist14Run, TakesTheIsentropicExponentAndViscosityFromTheEngineWhenAsked)
{
    startReferenceGas();
    set(DpRegister::specificHeatRatio, 1.3);
    set(DpRegister::viscosity, 0.0103);
    set(Nist14Register::propertyOptions, 1);
    measure();
    EXPECT_NEAR(relative(get(specificHeatRatioInUse), 1.5358), 0, 0.015);
    EXPECT_NEAR(relative(get(viscosityInUse), 0.01222), 0, 0.04);
    // The vapour's, in micropoise.
    EXPECT_NEAR(get(viscosityInUse), get(Nist14Register::flowingProperties.next(3 * 10 + 2)) * 1e-4, 1e-7);
}

/// A rich gas in the cold condenses in part: the run goes on with the whole fluid's density, raises the alarm, and
/// takes k and the viscosity from the column asked for, whatever the phase that it measures.
TEST_F(Nist14Run, InTwoPhasesMeasuresTheWholeFluidAndRaisesTheAlarm)
{
    startReferenceGas();
    setComposition({{0, 1}, {1, 2}, {5, 80}, {6, 9}, {7, 5}, {8, 1.2}, {9, 0.8}, {10, 0.4}, {11, 0.3}, {12, 0.3}});
    set(TubeRegister::fixedTemperature, 0); // deg F
    set(TubeRegister::fixedPressure, 600);  // psia
    set(Nist14Register::column, 1);         // the liquid's k and viscosity
    set(Nist14Register::propertyOptions, 1);
    measure();

    const auto property = [&](u32 number, u32 column) {
        return get(Nist14Register::flowingProperties.next(3 * number + column));
    };
    const double vapour = property(0, 2);
    EXPECT_GT(vapour, 0.5);
    EXPECT_LT(vapour, 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_NEAR(get(Nist14Register::flowingDensity) / (property(1, 0) * property(3, 0)), 1,
                1e-6); // kg/m3 from g/mol and mol/dm3
    EXPECT_FLOAT_EQ(get(specificHeatRatioInUse), property(7, 1));
    EXPECT_FLOAT_EQ(get(viscosityInUse), property(10, 1) * 1e-4); // micropoise
    EXPECT_GT(get(OrificeRegister::periodMassRate), 0);
    EXPECT_GT(get(DifferentialResults::shownFlowRate), 0);
}

TEST_F(Nist14Run, AStateOutsideTheEngineMeasuresNothingAndRaisesTheAlarm)
{
    startReferenceGas();
    measure();
    set(TubeRegister::fixedTemperature, -400); // deg F: below 54 K
    device.step(6);                            // the period that the change fell in is done with
    const auto totals = [&] {
        return std::array{get(accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy)};
    };
    const auto before = totals();

    measure();
    EXPECT_EQ(get(Nist14Register::flowingStatus), 0x001);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(OrificeRegister::periodMassRate), 0);
    EXPECT_EQ(get(DifferentialResults::shownFlowRate), 0);
    EXPECT_EQ(totals(), before);
    for (const double total : totals())
        EXPECT_TRUE(std::isfinite(total));
}

TEST_F(Nist14Run, ANegativeFlowCountsNothing)
{
    startReferenceGas();
    measure();
    set(TubeRegister::options1992, 0x20); // the fixed Cd
    set(TubeRegister::fixedCd, -0.6);
    device.step(6);
    const auto totals = [&] {
        return std::array{get(accumulatedVolume), get(accumulatedMass), get(accumulatedEnergy)};
    };
    const auto before = totals();
    measure();
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(get(DifferentialResults::shownFlowRate), 0);
}

TEST_F(Nist14Run, ADifferentialAboveTheStaticPressureMeasuresWithoutExpansion)
{
    startReferenceGas();
    set(TubeRegister::fixedPressure, 50);
    set(OrificeRegister::fixedDp, 2000); // inH2O, 72 psi
    measure();
    EXPECT_EQ(get(expansionFactor), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_TRUE(std::isfinite(get(OrificeRegister::periodMassRate)));
    EXPECT_GT(get(OrificeRegister::periodMassRate), 0);
}

TEST_F(Nist14Run, NewBaseConditionsGiveANewBaseDensity)
{
    startReferenceGas();
    measure();
    const double base = get(baseDensity);
    set(DpRegister::basePressure, 2 * 14.69595);
    measure();
    EXPECT_NEAR(get(baseDensity) / base, 2, 0.006); // Z at base conditions differs by some 0.2 %
    set(DpRegister::basePressure, 14.69595);
    set(DpRegister::baseTemperature, 60);
    measure();
    EXPECT_NEAR(get(baseDensity) / base, 518.67 / 519.67, 1e-4);
}

/// "Fixed or Last Good on Error": while the engine gives nothing, the run keeps what it last had, or takes the
/// fixed values.
TEST_F(Nist14Run, WithoutTransportValuesOfTheEngineKeepsTheLastOrTakesTheFixedOnes)
{
    startReferenceGas();
    set(Nist14Register::propertyOptions, 3);
    measure();
    const double engineViscosity = get(viscosityInUse);
    ASSERT_NE(engineViscosity, 0.01222f);

    atPeriodStart();
    set(TubeRegister::fixedTemperature, -400);
    measure();
    EXPECT_EQ(get(viscosityInUse), engineViscosity);
    set(Nist14Register::propertyOptions, 1);
    measure();
    EXPECT_FLOAT_EQ(get(viscosityInUse), 0.01222f);
    EXPECT_FLOAT_EQ(get(specificHeatRatioInUse), 1.5358f);
}

TEST_F(Nist14Run, BaseConditionsOutsideTheEngineGiveNoVolumeUntilTheyAreMended)
{
    startReferenceGas();
    set(DpRegister::baseTemperature, -400);
    measure();
    EXPECT_EQ(get(Nist14Register::baseStatus), 0x001);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_EQ(get(DifferentialResults::shownFlowRate), 0);
    measure();
    EXPECT_EQ(get(Nist14Register::baseStatus), 0x001); // asked again each period, and failing
    set(DpRegister::baseTemperature, 59);
    measure();
    EXPECT_EQ(get(Nist14Register::baseStatus), 0);
    EXPECT_NEAR(relative(get(baseDensity), 0.712186), 0, 0.0003);
    EXPECT_GT(get(DifferentialResults::shownFlowRate), 0);
}

TEST_F(Nist14Run, APowerCutCostsNoSecondThatWasMeasured)
{
    startReferenceGas();
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

TEST_F(Nist14Liquid, APowerCutCostsNoSecondThatWasMeasured)
{
    startReferenceLiquid();
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

/// Over a long period the gas is the rate per unit of extension at the period's averages times the extension that its
/// seconds integrated: at a differential that moves, less than the rate at the average differential would bill.
TEST_F(Nist14Run, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    startReferenceGas();
    set(TubeRegister::calcPeriod, 10);
    measure();
    // A second is measured in the tick after it was sampled: each period's samples begin a tick after its start.
    stepToEndOf(10);
    device.step(10);
    const double steady = get(OrificeRegister::periodVolume); // at 100 inH2O
    ASSERT_GT(steady, 0);
    for (const double dp : {50.0, 150.0}) { // averages of 100 inH2O again
        set(OrificeRegister::fixedDp, dp);
        device.step(5);
    }
    device.step(1);
    EXPECT_FLOAT_EQ(get(OrificeRegister::periodDp), 100);
    EXPECT_THAT(get(OrificeRegister::periodVolume),
                WithinPpm(steady * (std::sqrt(50.0) + std::sqrt(150.0)) / (2 * std::sqrt(100.0)), 10));
}

} // namespace
} // namespace qd::test
