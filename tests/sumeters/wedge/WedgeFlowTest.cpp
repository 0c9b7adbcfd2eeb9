#include "sumeters/SuUnitFactors.h"
#include "sumeters/wedge/SuWedgeFixture.h"

namespace qd::test {
namespace {

TEST_F(SuWedge, MeasuresTheWorkedFigures)
{
    device.step(2);
    EXPECT_EQ(get(0, 9), 12);
    EXPECT_NEAR(get(7, 8), 2.013, 1e-6);
    EXPECT_NEAR(get(7, 58), referenceBeta, 1e-5);
    EXPECT_NEAR(get(7, 30), referenceY, 1e-5);
    EXPECT_NEAR(get(32, 58), 3.56, 1e-6);
    EXPECT_THAT(get(7, 41), WithinPpm(referenceLbmPerHour, 20));
    EXPECT_THAT(get(32, 18), WithinPpm(referenceReynolds, 20));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));
}

/// The element and the inputs in metric rows measure the same gas as in US rows: the factors of the rows reach the
/// equations, and the second's estimate agrees with the period's rate.
TEST_F(SuWedge, MeasuresTheSameGasInMetricRows)
{
    set(16, SuRow::orificeReferenceTemperature, UnitCode::degC);
    set(16, SuRow::pipeReferenceTemperature, UnitCode::degC);
    set(16, SuRow::staticPressure, UnitCode::kPa);
    set(16, SuRow::differentialPressure, UnitCode::kPa);
    set(16, SuRow::dpSource, UnitCode::kPa);
    set(16, SuRow::temperature, UnitCode::degC);
    set(32, 3, 20);
    set(32, 4, 20);
    set(3, 78, 500 * 6.894757);
    set(3, 4, 15.555556);
    set(7, 55, 100 * 0.24884);
    device.step(3);
    EXPECT_NEAR(get(7, 58), referenceBeta, 1e-5);
    EXPECT_NEAR(get(7, 30), referenceY, 1e-5);
    EXPECT_THAT(get(7, 41), WithinPpm(referenceLbmPerHour, 30));
    EXPECT_THAT(get(7, 4), WithinPpm(get(7, 33), 10));

    set(32, 4, 68); // now 68 deg C: the pipe is larger at 60 deg F than it was made
    device.step(2);
    const auto fa = [](double pipeReferenceDegF) { return 1 + 6.2e-6 * (60 - pipeReferenceDegF); };
    EXPECT_THAT(get(7, 41), WithinPpm(referenceLbmPerHour * fa(154.4) / fa(68), 10));
}

/// 60 s at KD2 3.50; then 30 s at 3.62 with flow and 30 s without.
struct SuWedgeLogs : SuWedge {
    static constexpr double poundsPerTon = 2000;

    SuWedgeLogs()
    {
        set(2, 0, 60);
        set(32, 56, 3.50);
        stepToEndOf(60);
        device.step(60);
        set(32, 56, 3.62);
        device.step(30);
        set(7, 55, 0);
        device.step(30);
    }
};

TEST_F(SuWedgeLogs, RecordTheKd2WeightedByTheSecondsOfFlow)
{
    EXPECT_EQ(u32{logRecord(0).flowSeconds}, 30u);
    EXPECT_NEAR(get(214, 0), 3.62, 1e-5);
    EXPECT_NEAR(get(214, 1), 3.50, 1e-5);
    const double before = dailyRecord(0).flowSeconds - 90.0; // since the start, at 3.50 too
    EXPECT_NEAR(get(234, 0), ((before + 60) * 3.50 + 30 * 3.62) / (before + 90), 1e-5);
}

TEST_F(SuWedgeLogs, KeepTheirMassesAndKd2OverARestart)
{
    const auto closed = [&] { return std::array{get(210, 0), get(210, 1), get(214, 0), get(214, 1), get(234, 0)}; };
    const auto before = closed();
    EXPECT_THAT(before[1], WithinPpm(referenceLbmPerHour / 3.56 * 3.50 / 60 / poundsPerTon, 50));
    device.shutDown();
    device.boot();
    EXPECT_EQ(closed(), before);
}

TEST_F(SuWedge, APowerCutCostsNoSecondThatWasMeasured)
{
    set(2, 0, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}}, 60);
}

TEST_F(SuWedge, ALongPeriodBillsItsIntegralValueTimesTheMultiplierOfItsAverages)
{
    expectALongPeriodIntegrates(300, 20, 180);
}

} // namespace
} // namespace qd::test
