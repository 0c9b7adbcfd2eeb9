#include "framework/AppTable.h"
#include "qdCommon/Files.h"
#include "sumeters/wedge/SuWedgeFixture.h"

namespace qd::test {
namespace {

using testing::IsEmpty;

TEST_F(SuWedge, EachFindMethodAppliesItsOwnKd2)
{
    setTable();
    const struct {
        int method;
        double kd2;
    } cases[] = {{0, 3.56}, {1, 3.54}, {2, 3.55687}};
    // The last is the fixed point of KD2 = 3.54 + 0.04e-6 (Re - 2e6) with Re = 2.424e6 / 3.56 x KD2.
    for (const auto& [method, kd2] : cases) {
        SCOPED_TRACE(method);
        set(31, 4, method);
        device.step(2);
        EXPECT_NEAR(get(32, 58), kd2, 2e-4);
        EXPECT_THAT(get(7, 41), WithinPpm(referenceLbmPerHour / 3.56 * get(32, 58), 20));
    }
}

TEST_F(SuWedge, AnEmptyTableUnderTheTableMethodMeasuresNothingAndSaysSo)
{
    set(31, 4, 2);
    device.step(2);
    EXPECT_EQ(get(7, 41), 0);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuWedge, RefusesOrBoundsWhatDescribesNoWedge)
{
    const u32 kd2Point = 25;
    set(32, kd2Point, 3.5);
    EXPECT_EQ(writeRegDouble(at(32, 57), 1.0), 0u);
    EXPECT_EQ(writeRegDouble(at(32, 57), -0.1), 0u);
    EXPECT_EQ(writeRegDouble(at(31, 4), 3), 0u);
    EXPECT_EQ(writeRegDouble(at(7, 8), 1.0), 0u);
    EXPECT_EQ(writeRegDouble(at(32, kd2Point), -1), 0u);
    EXPECT_FLOAT_EQ(get(32, kd2Point), 3.5f);
    set(31, 3, 20);
    EXPECT_EQ(get(31, 3), 16);
    EXPECT_EQ(get(32, 56), 3.56f) << "the point count never runs into the settings behind the table";

    set(7, 9, 4.0);
    EXPECT_FLOAT_EQ(get(7, 8), 2.0f);
    set(32, 57, 0.25);
    EXPECT_FLOAT_EQ(get(7, 8), 1.0f);
}

TEST_F(SuWedge, ASegmentOfNoHeightIsMeasuredInTheFallbackPipeWithoutChangingTheSettings)
{
    set(32, 57, 0);
    device.step(2);
    EXPECT_FLOAT_EQ(get(7, 9), 4.026f);
    EXPECT_EQ(get(7, 8), 0);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_GT(get(7, 41), 0);
}

/// A change of method moves the coefficients of expansion to those of the other edition's list, and logs both.
TEST_F(SuWedge, AChangeOfMethodMovesTheCoefficientsOfExpansion)
{
    EXPECT_FLOAT_EQ(get(3, 14), 9.25f);
    EXPECT_FLOAT_EQ(get(3, 15), 6.2f);
    EXPECT_THAT(eventsOf([&] { set(0, 9, 2); }), testing::ElementsAre(136, 137));
    EXPECT_FLOAT_EQ(get(3, 14), 9.61f);
    EXPECT_FLOAT_EQ(get(3, 15), 6.2f);
    EXPECT_EQ(get(0, 9), 12);
}

TEST_F(SuWedge, ADownloadOfMoreThanSixteenPointsTakesSixteen)
{
    setTable();
    auto sent = wedgeDownloadFrom(bytesAt(82));
    constexpr size_t pointCount = 297 + 10;
    sent[pointCount] = 20;
    EXPECT_EQ(download(sent), 1u);
    EXPECT_EQ(get(31, 3), 16);
    EXPECT_FLOAT_EQ(get(32, 56), 3.56f) << "the settings behind the table";
    EXPECT_FLOAT_EQ(get(32, 57), 0.5f);
    EXPECT_FLOAT_EQ(get(32, 29), 3.58f);
}

TEST_F(SuWedge, KeepsSettingsAndTotalsOverARestart)
{
    setTable();
    set(31, 4, 1);
    set(7, 9, 3.5);
    set(31, 1, 2);
    set(32, 3, 70);
    set(32, 4, 72);
    device.step(130);
    const auto settings = bytesAt(82);
    const double accumulated = get(7, 6), kd2 = get(32, 58);

    device.shutDown();
    device.boot();
    EXPECT_EQ(bytesAt(82), settings);
    EXPECT_EQ(get(31, 1), 2);
    EXPECT_EQ(get(32, 3), 70);
    EXPECT_EQ(get(32, 4), 72);
    EXPECT_FLOAT_EQ(get(7, 8), 1.75f);
    EXPECT_EQ(get(32, 58), kd2);
    EXPECT_GE(get(7, 6), accumulated);
}

} // namespace
} // namespace qd::test
