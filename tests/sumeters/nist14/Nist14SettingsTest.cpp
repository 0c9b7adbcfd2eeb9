#include "sumeters/nist14/Nist14Fixture.h"

namespace qd::test {
namespace {

TEST_F(Nist14Run, StartsWithTheDefaultsOfItsFluid)
{
    EXPECT_EQ(get(0, 9), 16);
    EXPECT_EQ(get(31, 3), 2);
    EXPECT_FLOAT_EQ(get(3, 14), 9.25f);
    EXPECT_FLOAT_EQ(get(3, 15), 6.2f);
    EXPECT_EQ(get(0, 12), 15);
    EXPECT_EQ(get(1, 6), 5);
    EXPECT_EQ(get(1, 4), 0x8000);

    const u8 liquid = device.addApp(AppType::Nist14LiquidRun);
    EXPECT_EQ(readRegisterAs<double>({liquid, 0, 9}), 17);
    EXPECT_EQ(readRegisterAs<double>({liquid, 31, 3}), 1);
}

TEST_F(Nist14Run, RefusesWhatItCannotMeasure)
{
    const struct {
        u32 array, index;
        double value;
    } refused[] = {{31, 3, 3}, {0, 9, 17}, {0, 9, 19}, {0, 9, 2}, {0, 12, 11}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.array << "." << r.index << " = " << r.value);
        const double before = get(r.array, r.index);
        EXPECT_EQ(writeRegDouble(at(r.array, r.index), r.value), 0u);
        EXPECT_EQ(get(r.array, r.index), before);
    }
    const u8 liquid = device.addApp(AppType::Nist14LiquidRun);
    EXPECT_EQ(writeRegDouble({liquid, 0, 9}, 16), 0u);
    EXPECT_EQ(eventsOf([&] { EXPECT_NE(writeRegDouble(at(0, 9), 16), 0u); }), std::vector<int>{});
}

TEST_F(Nist14Run, RecordsEachPropertyOptionThatChanges)
{
    set(31, 4, 2);
    EXPECT_EQ(eventsOf([&] { set(31, 4, 1); }), (std::vector<int>{664, 665}));
    EXPECT_EQ(eventsOf([&] { set(31, 3, 1); }), std::vector<int>{663});
}

/// The coefficients that the editions of 1992 and 2012 list for the same materials.
TEST_F(Nist14Run, ConvertsStandardExpansionCoefficientsBetweenTheMethods)
{
    const struct {
        double before, method, after;
    } steps[] = {{7.95, 18, 7.72}, {7.72, 16, 7.95}, {9.25, 18, 9.25}, {9.61, 16, 9.25}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.before);
        set(3, 14, s.before);
        set(0, 9, s.method);
        EXPECT_FLOAT_EQ(get(3, 14), s.after);
    }
}

/// Each second is sampled in its tick and measured in the next.
TEST_F(Nist14Run, CountsTheSecondsThatWaited)
{
    EXPECT_EQ(get(34, 2), 1);
    set(34, 3, 0);
    EXPECT_EQ(get(34, 3), 0);
    device.step(2);
    EXPECT_EQ(get(34, 3), 1);
    EXPECT_EQ(get(34, 2), 1);
}

/// One thread serves every NIST14 run, whichever slots they are in and whichever of them goes.
TEST_F(Nist14Run, GoesOnMeasuringWhenAnotherRunIsRemoved)
{
    const u8 other = device.addApp(AppType::Nist14GasRun);
    ASSERT_GT(other, slot);
    device.removeApp(other);
    awaitMeasurement();

    device.removeApp(slot);
    slot = device.addApp(AppType::Nist14LiquidRun);
    awaitMeasurement();
}

} // namespace
} // namespace qd::test

namespace qd::test {
namespace {

TEST(Nist14Queue, HoldsThreeMinutesAndGivesOnlyWhatWaited)
{
    Nist14Queue queue;
    for (u32 i = 0; i < Nist14Queue::capacity; ++i)
        ASSERT_TRUE(queue.push({.time = i, .queuedAtMs = i * 1000}));
    EXPECT_FALSE(queue.push({.time = 999}));
    EXPECT_EQ(queue.depth(), 180u);

    const auto first = queue.pop(2000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->second.time, 0u);
    EXPECT_EQ(first->depthBefore, 2u);
    EXPECT_TRUE(queue.pop(2000));
    EXPECT_FALSE(queue.pop(2000)); // sampled in the pass's own tick
    EXPECT_TRUE(queue.push({.time = 180}));
}

} // namespace
} // namespace qd::test
