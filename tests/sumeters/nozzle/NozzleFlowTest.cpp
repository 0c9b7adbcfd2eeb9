#include "sumeters/nozzle/SuNozzleFixture.h"

#include <cmath>

namespace qd::test {
namespace {

TEST_F(SuNozzle, MeasuresGasThroughANozzleAndAnOrificePlate)
{
    const struct {
        double method, beta, cd, y, lbmPerHour, reynolds;
    } cases[] = {// beta: 2 (1 - 8 x 9.25e-6) / (4.026 (1 - 8 x 6.2e-6)) at 60 deg F
                 {2, 0.4967588, 0.9947448, 0.9954706, 18320.16, 2790484},
                 {10, 0.4967588, 0.6026929, 0.9979437, 11127.34, 1694890}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        set(0, 9, c.method);
        device.step(2);
        EXPECT_NEAR(get(7, 58), c.beta, 1e-5);
        EXPECT_NEAR(get(7, 42), c.cd, 1e-5);
        EXPECT_NEAR(get(7, 30), c.y, 1e-5);
        EXPECT_THAT(get(7, 41), WithinPpm(c.lbmPerHour, 20));
        EXPECT_THAT(get(32, 18), WithinPpm(c.reynolds, 20));
        EXPECT_EQ(get(0, 9), c.method);
    }
}

struct WaterCase {
    const char* what;
    double degF, psia, kgPerM3, cd, lbmPerHour, reynolds;
};

TEST_F(SuNozzle, MeasuresWaterAndSteamWithTheTableDensityAndViscosity)
{
    set(31, 4, 1);
    set(31, 3, 0);
    set(31, 7, 1);
    set(7, 9, 3.068);
    set(7, 8, 1.5);
    const WaterCase cases[] = {{"water", 150, 500, 981.5935, 0.9892723, 64532.96, 308045.8},
                               {"steam", 500, 200, 5.881111, 0.9914002, 5038.951, 561045.1}};
    for (const WaterCase& c : cases) {
        SCOPED_TRACE(c.what);
        set(3, 4, c.degF);
        set(3, 78, c.psia);
        device.step(2);
        EXPECT_THAT(get(32, 19), WithinPpm(c.kgPerM3, 100));
        EXPECT_THAT(get(7, 42), WithinPpm(c.cd, 100));
        EXPECT_THAT(get(7, 41), WithinPpm(c.lbmPerHour, 100));
        EXPECT_THAT(get(32, 18), WithinPpm(c.reynolds, 100));
        EXPECT_EQ(get(7, 30), 1);
        EXPECT_THAT(get(7, 40), WithinPpm(999.0156, 100)); // at 60 deg F and 14.73 psia
        if (c.degF == 150) {
            EXPECT_THAT(get(7, 33), WithinPpm(1053.103, 100)); // CF/h, at flowing conditions
        }
    }
}

TEST_F(SuNozzle, FlagsANozzleOnGasMeasuredWithoutItsExpansionFactor)
{
    device.step(2);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    set(0, 8, 0);
    device.step(2);
    EXPECT_EQ(get(7, 30), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    set(0, 9, 10); // the orifice plate's form does not flag it
    device.step(2);
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

TEST_F(SuNozzle, RefusesChoicesThatNothingCalculates)
{
    for (const u32 index : {3u, 4u}) {
        EXPECT_EQ(writeRegDouble(at(31, index), 2), 0u);
        set(31, index, 1);
    }
    EXPECT_EQ(get(31, 3), 1);
    EXPECT_EQ(get(31, 4), 1);
}

TEST_F(SuNozzle, ADifferentialAboveTheStaticPressureMeasuresWithoutExpansion)
{
    device.step(2);
    const double before = get(7, 7);
    set(7, 55, 20000); // inH2O, above 500 psia
    device.step(2);
    EXPECT_EQ(get(7, 30), 1);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
    EXPECT_TRUE(std::isfinite(get(7, 7)));
    EXPECT_GE(get(7, 7), before);
}

} // namespace
} // namespace qd::test
