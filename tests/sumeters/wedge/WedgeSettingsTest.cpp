#include "framework/AppTable.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "sumeters/wedge/SuWedgeFixture.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister tableLength{31, 3};  ///< u8, 0 to 16
constexpr AppRegister findMethod{31, 4};   ///< u8, 0 fixed, 1 mean of the table, 2 by Reynolds number
constexpr AppRegister fixedKd2{32, 56};    ///< f32
constexpr AppRegister heightRatio{32, 57}; ///< f32, H/D
constexpr AppRegister periodKd2{32, 58};   ///< f32, of the last period
constexpr AppRegister massFlowRate{7, 41}; ///< f32, of the last period, units row 14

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
        set(findMethod, method);
        device.step(2);
        EXPECT_NEAR(get(periodKd2), kd2, 2e-4);
        EXPECT_THAT(get(massFlowRate), WithinPpm(referenceLbmPerHour / 3.56 * get(periodKd2), 20));
    }
}

TEST_F(SuWedge, AnEmptyTableUnderTheTableMethodMeasuresNothingAndSaysSo)
{
    set(findMethod, 2);
    device.step(2);
    EXPECT_EQ(get(massFlowRate), 0);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
}

TEST_F(SuWedge, RefusesOrBoundsWhatDescribesNoWedge)
{
    const u32 kd2Point = 25;
    set(32, kd2Point, 3.5);
    EXPECT_EQ(writeRegDouble(at(heightRatio), 1.0), 0u);
    EXPECT_EQ(writeRegDouble(at(heightRatio), -0.1), 0u);
    EXPECT_EQ(writeRegDouble(at(findMethod), 3), 0u);
    EXPECT_EQ(writeRegDouble(at(DpRegister::orificeDiameter), 1.0), 0u);
    EXPECT_EQ(writeRegDouble(at(32, kd2Point), -1), 0u);
    EXPECT_FLOAT_EQ(get(32, kd2Point), 3.5f);
    set(tableLength, 20);
    EXPECT_EQ(get(tableLength), 16);
    EXPECT_EQ(get(fixedKd2), 3.56f) << "the point count never runs into the settings behind the table";

    set(DpRegister::pipeDiameter, 4.0);
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 2.0f);
    set(heightRatio, 0.25);
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 1.0f);
}

TEST_F(SuWedge, ASegmentOfNoHeightIsMeasuredInTheFallbackPipeWithoutChangingTheSettings)
{
    set(heightRatio, 0);
    device.step(2);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 4.026f);
    EXPECT_EQ(get(DpRegister::orificeDiameter), 0);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::CalculationError));
    EXPECT_GT(get(massFlowRate), 0);
}

/// A change of method moves the coefficients of expansion to those of the other edition's list, and logs both.
TEST_F(SuWedge, AChangeOfMethodMovesTheCoefficientsOfExpansion)
{
    EXPECT_FLOAT_EQ(get(orificeExpansion), 9.25f);
    EXPECT_FLOAT_EQ(get(pipeExpansion), 6.2f);
    EXPECT_THAT(eventsOf([&] { set(calcMethod, 2); }), testing::ElementsAre(136, 137));
    EXPECT_FLOAT_EQ(get(orificeExpansion), 9.61f);
    EXPECT_FLOAT_EQ(get(pipeExpansion), 6.2f);
    EXPECT_EQ(get(calcMethod), 12);
}

} // namespace
} // namespace qd::test
