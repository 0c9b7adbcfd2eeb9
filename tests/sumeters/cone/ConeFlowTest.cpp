#include "measurement/RunFixture.h"
#include "sumeters/cone/SuConeApp.h"

namespace qd::test {
namespace {

/// A cone of 2.9 in in a 4.026 in pipe, on a gas of relative density 0.6 at 500 psia, 60 deg F and 100 inH2O, with
/// the fixed flow coefficient 0.80 and Y, without Fpv.
struct Cone : RunFixture {
    Cone() : RunFixture(addConeApps, AppType::ConeRun)
    {
        connect(1, at(7, 78));
        set(7, 78, 100);
        set(3, 78, 500);
        set(3, 4, 60);
        set(6, 0, 0x20); // upstream tap, fixed coefficient
        set(6, 8, 2);
        set(7, 43, 68);
        set(7, 44, 68);
        set(7, 9, 4.026);
        set(7, 8, 2.9);
        set(3, 12, 0.80);
        set(3, 14, 9.25);
        set(3, 15, 6.2);
        set(3, 20, 0.6);
        set(7, 13, 1.3);
        set(7, 14, 0.0103);
    }
};

TEST_F(Cone, MeasuresTheWorkedFlowWithAFixedCoefficient)
{
    device.step(2);
    EXPECT_NEAR(get(7, 59), 0.6936623, 1e-5);
    EXPECT_NEAR(get(7, 60), 0.9955016, 1e-5);
    EXPECT_NEAR(get(7, 63), 0.80, 1e-7);
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41, 20));
    EXPECT_THAT(get(7, 62), WithinPpm(4837520, 20));
    EXPECT_GT(get(7, 68), 0);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(Cone, ASinglePointTableGivesItsCoefficientAndAZeroPointTheFixedOne)
{
    set(6, 0, 0x28); // the calculated coefficient
    set(7, 82, 0.75);
    device.step(2);
    EXPECT_NEAR(get(7, 63), 0.75, 1e-7);
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41 * 0.75 / 0.80, 20));

    set(7, 82, 0);
    device.step(2);
    EXPECT_NEAR(get(7, 63), 0.80, 1e-7);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(Cone, ATableSolvesItsCoefficientAtTheFlowThatItGives)
{
    set(6, 0, 0x28);
    set(6, 5, 2);
    set(7, 81, 1e6);
    set(7, 82, 0.78);
    set(7, 83, 1e7);
    set(7, 84, 0.82);
    device.step(2);
    const double cd = get(7, 63);
    EXPECT_GT(cd, 0.78);
    EXPECT_LT(cd, 0.82);
    // The flow at that coefficient is the fixed flow scaled by it: the iteration's fixed point.
    EXPECT_THAT(get(7, 66), WithinPpm(31759.41 * cd / 0.80, 30));
}

TEST_F(Cone, RefusesOrCapsBadTableInput)
{
    set(6, 5, 20);
    EXPECT_EQ(get(6, 5), 16);
    set(7, 82, 0.75);
    set(7, 82, -1);
    EXPECT_NEAR(get(7, 82), 0.75, 1e-7);
    set(7, 43, -1);
    EXPECT_EQ(get(7, 43), 68);
}

TEST_F(Cone, KeepsItsSettingsAndTotalsOverARestart)
{
    set(6, 4, 1);
    set(6, 5, 3);
    set(7, 85, 2e6);
    set(7, 43, 70);
    set(7, 44, 72);
    device.step(120);
    const double accumulated = get(7, 68);
    ASSERT_GT(accumulated, 0);

    device.restart();
    awaitMeasurement();
    EXPECT_EQ(get(6, 4), 1);
    EXPECT_EQ(get(6, 5), 3);
    EXPECT_EQ(get(7, 85), 2e6);
    EXPECT_EQ(get(7, 43), 70);
    EXPECT_EQ(get(7, 44), 72);
    EXPECT_NEAR(get(7, 8), 2.9, 1e-6);
    EXPECT_NEAR(get(7, 9), 4.026, 1e-6);
    EXPECT_NEAR(get(3, 12), 0.80, 1e-7);
    EXPECT_GE(get(7, 68), accumulated);
}

TEST_F(Cone, MeasuresNothingUnderAMethodThatItDoesNotOffer)
{
    device.step(2);
    const double beta = get(7, 59);
    writeRegDouble(at(0, 9), 9);
    set(7, 8, 2.5);
    device.step(2);
    EXPECT_EQ(get(0, 9), 2);
    EXPECT_NE(get(7, 59), beta); // method 2 still measures: 9 was refused
}

} // namespace
} // namespace qd::test
