#include "sumeters/nist14/Nist14Fixture.h"
#include "sumeters/nist14/Nist14Registers.h"
#include "sumeters/orifice/SuAga3App.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr AppRegister secondsThatWaited{34, 3}; ///< u32, seconds that waited between ticks

TEST_F(Nist14Run, StartsALiquidRunWithTheDefaultsOfALiquid)
{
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
    EXPECT_EQ(eventsOf([&] { EXPECT_NE(writeRegDouble(at(calcMethod), 16), 0u); }), std::vector<int>{});
}

/// The coefficients that the editions of 1992 and 2012 list for the same materials.
TEST_F(Nist14Run, ConvertsStandardExpansionCoefficientsBetweenTheMethods)
{
    const struct {
        double before, method, after;
    } steps[] = {{7.95, 18, 7.72}, {7.72, 16, 7.95}, {9.25, 18, 9.25}, {9.61, 16, 9.25}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.before);
        set(orificeExpansion, s.before);
        set(calcMethod, s.method);
        EXPECT_FLOAT_EQ(get(orificeExpansion), s.after);
    }
}

/// Each second is sampled and measured in its own tick, so none is left waiting between ticks.
TEST_F(Nist14Run, CountsTheSecondsThatWaited)
{
    EXPECT_EQ(get(Nist14Register::queueDepth), 0);
    set(secondsThatWaited, 0);
    EXPECT_EQ(get(secondsThatWaited), 0);
    device.step(2);
    EXPECT_EQ(get(secondsThatWaited), 1);
    EXPECT_EQ(get(Nist14Register::queueDepth), 0);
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

TEST(Nist14Queue, HoldsThreeMinutesAndGivesThemInOrder)
{
    Nist14Queue queue;
    for (u32 i = 0; i < Nist14Queue::capacity; ++i)
        ASSERT_TRUE(queue.push({.time = i}));
    EXPECT_FALSE(queue.push({.time = 999}));
    EXPECT_EQ(queue.depth(), 180u);

    const auto first = queue.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->second.time, 0u);
    EXPECT_EQ(first->depthBefore, 180u);
    EXPECT_TRUE(queue.push({.time = 180}));
    for (u32 i = 1; i <= Nist14Queue::capacity; ++i)
        ASSERT_EQ(queue.pop()->second.time, i);
    EXPECT_FALSE(queue.pop());
}

/// A cut loses no second that was sampled before it: the log period that a cut fell in is as short in a NIST14 run as
/// in an orifice run beside it.
TEST(Nist14Cut, CostsNoMoreSecondsThanAnotherRun)
{
    TestDevice device{addNist14Apps, addOrificeApps};
    const u8 runs[] = {device.addApp(AppType::Nist14GasRun), device.addApp(AppType::OrificeRun)};
    constexpr u32 logPeriod = 60;
    for (const u8 run : runs)
        ASSERT_NE(writeRegDouble({run, 2, 0}, logPeriod), 0u);
    const auto lastLogSeconds = [](u8 run) {
        std::vector<u8> bytes(getRegisterSize(run, TubeArray::LogsByAge));
        bytes.resize(readRegister({run, TubeArray::LogsByAge, 0}, bytes));
        return load<TubeLogRecord>(bytes).periodSeconds;
    };
    device.step(2 * logPeriod - nowSeconds() % logPeriod + 20);
    device.cutPower();
    device.boot();
    device.step(logPeriod + 1 - nowSeconds() % logPeriod);
    ASSERT_LT(lastLogSeconds(runs[1]), logPeriod);
    EXPECT_EQ(lastLogSeconds(runs[0]), lastLogSeconds(runs[1]));
}

} // namespace
} // namespace qd::test
