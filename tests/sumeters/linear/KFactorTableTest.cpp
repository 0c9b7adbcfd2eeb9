#include "sumeters/linear/SuLinearFixture.h"

namespace qd::test {
namespace {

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
    set(30, 4, 1);
    enterCurve({{20, 4}, {0, 2}});
    device.step();
    EXPECT_EQ(get(30, 7), 1);
    EXPECT_EQ(get(7, 35), 10);

    EXPECT_THAT(eventsOf([&] { commit(); }), ElementsAre(199, 200, 212, 201, 198));
    device.step();
    EXPECT_EQ(get(32, 1), 20);
    EXPECT_EQ(get(31, 0), 3);
    EXPECT_EQ(get(7, 35), 30);

    EXPECT_THAT(eventsOf([&] { commit(); }), IsEmpty());
    EXPECT_THAT(eventsOf([&] { set(31, 3, 15); }), ElementsAre(359));
    EXPECT_EQ(event().newValue.as<float>(), 3.5);
    EXPECT_EQ(writeRegU8(at(30, 2), 12) + writeRegFloat(at(32, 11), 1), 0u);
}

TEST_F(SuLinear, ForgetsACancelledEdit)
{
    enterCurve({{0, 2}, {20, 4}});
    commit();
    enterCurve({{0, 5}, {1, 5}, {2, 5}});
    set(30, 3, 1);
    EXPECT_EQ(get(30, 2), 2);

    set(33, 1, 6);
    EXPECT_THAT(eventsOf([&] { commit(); }), ElementsAre(201, 198));
}

TEST_F(SuLinear, KeepsPulsesFirstInStepWithItsUnits)
{
    set(7, 3, 4);
    EXPECT_THAT(eventsOf([&] { set(30, 0, 1); }), ElementsAre(356));
    device.step();
    EXPECT_EQ(get(19, 58), 128);
    EXPECT_EQ(get(7, 35), 2.5);

    set(19, 58, 0);
    EXPECT_EQ(get(30, 0), 0);
}

} // namespace
} // namespace qd::test
