#include "sumeters/KFactorTable.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/linear/SuLinearFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

/// The table's own registers, at the run's arrays that KFactorRegister names.
constexpr AppRegister pulsesFirst{KFactorRegister::controls, KFactorRegister::pulsesFirst}; ///< u8, 1: pulses a unit
constexpr AppRegister pointCount{KFactorRegister::controls, KFactorRegister::pointCount};   ///< u8, of the points shown
constexpr AppRegister cancelEdit{KFactorRegister::controls, KFactorRegister::cancel};       ///< u8, a command
constexpr AppRegister useTable{KFactorRegister::controls, KFactorRegister::enable};         ///< u8
constexpr AppRegister editOpen{KFactorRegister::controls, 7};                               ///< u8
constexpr AppRegister tableKFactor{KFactorRegister::values, 0};                             ///< f32, of the last second
constexpr AppRegister testedKFactor{KFactorRegister::values, 3}; ///< f32; a write sets the test frequency
constexpr AppRegister pointFrequency(u16 point)
{
    return {KFactorRegister::frequencies, point};
}
constexpr AppRegister pointKFactor(u16 point)
{
    return {KFactorRegister::kFactors, point};
}
constexpr AppRegister uncorrectedFlowVolume{7, 35}; ///< f32, ACF, of the last flow period

using testing::ElementsAre;
using testing::IsEmpty;

TEST(KFactorTable, InterpolatesAndLevelsOff)
{
    MultiKFactorTable table{};
    EXPECT_EQ(table.LookupKFactor(5, 7), 7);

    table.active = {3, {}, {{10, 1}, {20, 2}, {40, 0}}};
    for (const auto& [frequency, kFactor] :
         {std::pair<float, float>{0, 1}, {10, 1}, {15, 1.5}, {20, 2}, {35, 0.5}, {1e9, 0}, {NAN, 1}})
        EXPECT_FLOAT_EQ(table.LookupKFactor(frequency, 7), kFactor) << frequency;

    table.enabled = table.pulsesFirst = true;
    EXPECT_EQ(table.SelectKFactor(20, 4), 0.5);
    EXPECT_EQ(table.SelectKFactor(40, 4), 4) << "a point of 0 pulses a unit leaves the single K factor uninverted";
    table.enabled = false;
    EXPECT_EQ(table.SelectKFactor(40, 4), 0.25);

    table.active.count = 200;
    table.active.points[1].frequency = NAN;
    EXPECT_EQ(table.LookupKFactor(50, 7), 0);
}

TEST_F(SuLinear, MeasuresByACurveOnlyOnceItIsCommitted)
{
    device.step();
    set(useTable, 1);
    enterCurve({{20, 4}, {0, 2}});
    device.step();
    EXPECT_EQ(get(editOpen), 1);
    EXPECT_EQ(get(uncorrectedFlowVolume), 10);

    EXPECT_THAT(eventsOf([&] { commit(); }), ElementsAre(199, 200, 212, 201, 198));
    device.step();
    EXPECT_EQ(get(pointFrequency(1)), 20);
    EXPECT_EQ(get(tableKFactor), 3);
    EXPECT_EQ(get(uncorrectedFlowVolume), 30);

    EXPECT_THAT(eventsOf([&] { commit(); }), IsEmpty());
    EXPECT_THAT(eventsOf([&] { set(testedKFactor, 15); }), ElementsAre(359));
    EXPECT_EQ(event().newValue.as<float>(), 3.5);
    EXPECT_EQ(writeRegU8(at(pointCount), 12) + writeRegFloat(at(pointFrequency(11)), 1), 0u);
}

TEST_F(SuLinear, ForgetsACancelledEdit)
{
    enterCurve({{0, 2}, {20, 4}});
    commit();
    enterCurve({{0, 5}, {1, 5}, {2, 5}});
    set(cancelEdit, 1);
    EXPECT_EQ(get(pointCount), 2);

    set(pointKFactor(1), 6);
    EXPECT_THAT(eventsOf([&] { commit(); }), ElementsAre(201, 198));
}

TEST_F(SuLinear, KeepsPulsesFirstInStepWithItsUnits)
{
    set(LinearRegister::kFactor, 4);
    EXPECT_THAT(eventsOf([&] { set(pulsesFirst, 1); }), ElementsAre(356));
    device.step();
    EXPECT_EQ(get(UnitsArray::pulsesFirst, SuRow::kFactor), 128);
    EXPECT_EQ(get(uncorrectedFlowVolume), 2.5);

    set(UnitsArray::pulsesFirst, SuRow::kFactor, 0);
    EXPECT_EQ(get(pulsesFirst), 0);
}

} // namespace
} // namespace qd::test
