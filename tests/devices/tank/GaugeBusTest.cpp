/*
 * Runs the tank app against simulated gauges on a pseudo-terminal, from the question on the line
 * to the levels, volumes, day figures and error codes in the registers. The fixture maps COM1: to
 * that terminal, sets up two tanks and gives each gauge an answer. A test changes an answer, calls
 * pollBoth so that the device asks again, and then reads the registers. An array holds a fixed run
 * of registers per tank, so the readings of tank 1 start at index 6; a reading of -1 means there
 * is none.
 */
#include "SimulatedGauges.h"
#include "comm/CommApps.h"
#include "comm/CommRegisters.h"
#include "devices/tank/TankApp.h"
#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"
#include "support/Folders.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd::test {
namespace {

/// Two tanks on the gauges of "COM1:": tank 0 at address 7 with one level and a bias of 0.5 in, tank 1 at address 8
/// with two levels and a bias of -0.25 in on the lower one; both with the same four-point strapping.
struct GaugeBus : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    float number(u32 array, u32 index) const { return regFloat(at(array, index)); }
    void set(u32 array, u32 index, double value) const
    {
        // A write that takes nothing returns 0, so a wrong array or index fails here and not as an
        // odd reading later.
        EXPECT_NE(writeRegDouble(at(array, index), value), 0u) << array << "." << index;
    }
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    float number(AppRegister reg) const { return number(reg.array, reg.index); }
    void set(AppRegister reg, double value) const { set(reg.array, reg.index, value); }
    void strap(u32 t) const
    {
        constexpr float heights[] = {12, 36, 60, 96};
        constexpr float factors[] = {1.5f, 2, 2.5f, 3};
        // Each tank has ten places, so the points of tank 1 are at indexes 10 to 13.
        for (u32 point = 0; point < 4; ++point) {
            set(TankArray::strapHeights, 10 * t + point, heights[point]);
            set(TankArray::strapFactors, 10 * t + point, factors[point]);
        }
        set(TankArray::strapPointCount, t, 4);
    }
    /// Until both gauges have been asked again, and their answers taken.
    bool pollBoth()
    {
        // A gauge counts a question before it writes its answer: risen counts prove only that both
        // were asked, hence the second stepUntil.
        const int seven = gauges.questions(7), eight = gauges.questions(8);
        return device.stepUntil([&] { return gauges.questions(7) > seven && gauges.questions(8) > eight; }, 10) &&
               device.stepUntil([] { return true; }, 2);
    }

    // The order of these members matters: the folder must exist before the gauges put their link
    // in it, and the device, declared after the gauges, is destroyed before them.
    TempFolder lines;
    const std::string linePath = lines.path() + "/ttyUSB0";
    SimulatedGauges gauges{linePath};
    TestDevice device{{addCommApps, addTankApps}, TestDevice::Power::Off};
    u8 slot = [this] {
        // The port is mapped while the device is still off, so that the restart finds the line.
        device.options().serialLines["COM1"] = linePath;
        device.restart();
        return device.addApp(AppType::TankGauge);
    }();

    void SetUp() override
    {
        // The clock stands inside contract hour 6, so the first good poll also takes the day
        // figures.
        setLocalTimeSeconds(dateToSeconds({12, 28, 26, 6, 10, 0}));
        set(TankRegister::tankCount, 2);
        strap(0);
        strap(1);
        set(TankRegister::gaugeAddress, 7);
        set(TankArray::bias, 0, 0.5);
        set(TankArray::textResolution, 0, 3);
        set(TankArray::contractHour, 0, 6);
        set(TankArray::gauge, 4, 2);
        set(TankArray::gauge, 5, 8);
        set(TankArray::bias, 3, -0.25);
        set(TankArray::contractHour, 2, 6);
        // D carries a level, F the temperature and E the error code; the bias of 0.5 in makes
        // 71.75 in of this 71.25.
        gauges.setReply(7, "U07D071.25F072E0000W0000");
        gauges.setReply(8, "U08D048.00D010.25F068E0000W0000");
        writeRegU16(glossary::commApp::replyTimeout.in(slot), 200);
        writeRegString(glossary::commApp::portName.in(slot), "COM1:");
    }
};

TEST_F(GaugeBus, ReadsTwoGaugesAndGivesTheirVolumesAndDayFigures)
{
    ASSERT_TRUE(pollBoth());
    ASSERT_TRUE(pollBoth());
    // By hand: 4 x (12 x 1.5 + 24 x 2 + 24 x 2.5 + 11.75 x 3) up to 71.75 in; 936 full.
    EXPECT_EQ(number(TankRegister::level), 71.75f);
    // A tank's six readings are level 1, level 2, temperature, volume 1, volume 2 and the room
    // left, here 936 - 645 = 291.
    EXPECT_EQ(number(TankArray::readings, 2), 72);
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 645);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 5), 291);
    EXPECT_EQ(regString(at(TankArray::levelTexts, 0)), "5ft. 11 12/16in.");
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 0), 645) << "the first day";
    EXPECT_EQ(regU8(at(TankArray::contractHour, 1)), 2) << "the second poll in the contract hour";
    // Tank 1: 384 up to 48 in, 60 up to the lower level of 10 in.
    EXPECT_EQ(number(TankArray::readings, 7), 10);
    // Volume 1 excludes what lies below the lower level, 384 - 60 = 324, but the room left is
    // counted from the upper level: 936 - 384 = 552.
    EXPECT_FLOAT_EQ(number(TankArray::readings, 9), 324);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 10), 60);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 11), 552);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 6), 324);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 7), 60);
    EXPECT_EQ(regU8(at(TankRegister::pollStatus)), 0);
    EXPECT_TRUE(regString(at(TankRegister::readAtText)).starts_with("12/28/26 06:1"))
        << regString(at(TankRegister::readAtText));
}

TEST_F(GaugeBus, ASilentGaugeFailsItsTankAloneAndAnErrorKeepsTheLastLevels)
{
    ASSERT_TRUE(pollBoth());
    gauges.setReply(8, "");
    ASSERT_TRUE(pollBoth());
    // The question is counted at once, but the failure shows only when the reply time-out has run
    // out, so this waits for the reading itself.
    ASSERT_TRUE(device.stepUntil([&] { return number(TankArray::readings, 6) == -1; }, 5));
    EXPECT_EQ(number(TankArray::readings, 9), -1);
    EXPECT_FLOAT_EQ(number(TankArray::contractDay, 6), 324) << "the day figures stay";
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 645) << "the other tank is untouched";

    // The answer has error code 3, so its 80.00 in must not become the level.
    gauges.setReply(7, "U07D080.00F072E0003W0000");
    ASSERT_TRUE(pollBoth());
    EXPECT_EQ(regU16(at(TankRegister::errorCode)), 3);
    EXPECT_EQ(number(TankRegister::level), 71.75f) << "the level of the last good poll";
    ASSERT_TRUE(pollBoth());
    EXPECT_EQ(number(TankRegister::level), -1) << "a second such poll: the tank does not hold its readings";

    // With the bias this is 106 in, 10 in above the top point of 96.
    gauges.setReply(7, "U07D105.50F072E0000W0000");
    gauges.setReply(8, "U08D050.00D010.25F068E0000W0000");
    ASSERT_TRUE(pollBoth());
    ASSERT_TRUE(pollBoth());
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 936 + 4 * 10 * 3.0f) << "above the top point its factor goes on";
    EXPECT_EQ(number(TankArray::readings, 5), 0);
    EXPECT_FLOAT_EQ(number(TankArray::readings, 9), 4 * (18 + 48 + 14 * 2.5f) - 60) << "recovered";
    EXPECT_FLOAT_EQ(number(TankArray::readings, 11), 936 - 4 * (18 + 48 + 14 * 2.5f));
}

// A level below the bottom of the tank is no reading, and neither is silence: both fail, and nothing of the tank's
// last reading goes on looking current.
TEST_F(GaugeBus, AReadingThatNoGaugeCanGiveFailsAndLeavesNothingLookingCurrent)
{
    const auto polls = [this](CommCounter which) {
        return regU32(CommRegister::counters.next(static_cast<u16>(which)).in(slot));
    };
    ASSERT_TRUE(pollBoth());
    const u32 readAt = regU32(at(TankRegister::readAt));
    const u32 good = polls(CommCounter::GoodPolls);
    // The counters belong to the app, not to a tank: a second gauge that still answered would
    // raise the good polls, which must stand still below.
    gauges.setReply(8, "");
    // Below the bottom of the tank, a million inches deep, and temperatures that no tank holds (a ticket would be
    // corrected with them).
    for (const char* reply : {"U07D-05.00F068E0000W0000", "U07D1000000.00F068E0000W0000", "U07D071.25F9999E0000W0000",
                              "U07D071.25F-9999E0000W0000", "U07D071.25F401E0000W0000"}) {
        SCOPED_TRACE(reply);
        const u32 failed = polls(CommCounter::FailedPolls);
        gauges.setReply(7, reply);
        ASSERT_TRUE(pollBoth());
        for (const u32 t : {0u, 1u}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(number(TankArray::readings, 6 * t), -1);
            EXPECT_EQ(number(TankArray::readings, 6 * t + 2), -1) << "the temperature";
            EXPECT_EQ(number(TankArray::readings, 6 * t + 3), -1);
            EXPECT_EQ(regU16(at(TankArray::errorCodes, 4 * t)), TankRegister::noReadingCode);
        }
        EXPECT_EQ(regU8(at(TankRegister::pollStatus)), 2) << "invalid";
        EXPECT_EQ(regU32(at(TankRegister::readAt)), readAt) << "the time of the last good reading";
        EXPECT_EQ(polls(CommCounter::GoodPolls), good);
        EXPECT_GT(polls(CommCounter::FailedPolls), failed);
    }

    // 250 degrees is taken where 401 failed above, and one good answer is enough to clear the
    // error code.
    gauges.setReply(7, "U07D071.25F250E0000W0000"); // a heated tank
    ASSERT_TRUE(pollBoth());
    EXPECT_EQ(number(TankArray::readings, 2), 250);
    EXPECT_EQ(regU16(at(TankRegister::errorCode)), 0);
    EXPECT_FLOAT_EQ(number(TankRegister::volume), 645);
    EXPECT_GT(polls(CommCounter::GoodPolls), good);
}

} // namespace
} // namespace qd::test
