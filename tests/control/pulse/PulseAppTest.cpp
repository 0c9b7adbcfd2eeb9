#include "control/pulse/PulseApp.h"
#include "../shutdown/Cells.h"
#include "control/pulse/PulseRegisters.h"
#include "framework/Services.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/SystemEvents.h"
#include "system/SystemApps.h"

#include <cmath>
#include <gmock/gmock.h>

namespace qd::test {
namespace {

// Registers of the pulse accumulator that its header leaves to the app itself.
constexpr AppRegister contractHour{0, 0};       ///< u8, h
constexpr AppRegister resetLongTerm{0, 2};      ///< u8, a command
constexpr AppRegister resetAll{0, 3};           ///< u8, a command: the long-term total, the day and the window
constexpr AppRegister holdValue{0, 4};          ///< u8, 1 holds the totals but reads the pulses
constexpr AppRegister holdPolarity{0, 5};       ///< u8
constexpr AppRegister held{0, 6};               ///< u8, 1 while held
constexpr AppRegister kFactorType{0, 7};        ///< u8, 0 volume a pulse, 1 pulses a volume
constexpr AppRegister windowSeconds{1, 0};      ///< u16
constexpr AppRegister previousDaySeconds{2, 1}; ///< u32
constexpr AppRegister secondsSinceReset{2, 3};  ///< u32
constexpr AppRegister kFactor{3, 0};            ///< f32
constexpr AppRegister volumeLastSecond{3, 5};   ///< f32
constexpr AppRegister lastWindowVolume{3, 7};   ///< f32
constexpr AppRegister dailyRate{3, 9};          ///< f32, of the last window
constexpr AppRegister windowStart{5, 1};        ///< u32, s since 1970
constexpr AppRegister lastContractHour{5, 2};   ///< u32, s since 1970

/// A pulse accumulator that counts the pulses of a cell, and is held by another.
struct PulseAccumulator : testing::Test {
    enum Cell : u16 { Pulses, Hold };

    PulseAccumulator()
    {
        wire(0, cells.whole(Pulses));
        wire(1, cells.whole(Hold));
    }

    void wire(u16 input, RegAddr cell) { EXPECT_EQ(writeRegister({slot, 4, input}, bytesOf(cell)), 4u); }
    void put(Cell cell, s32 value) { writeRegS32(cells.whole(cell), value); }
    u32 set(u32 array, u32 index, double value) { return writeRegDouble({slot, array, index}, value); }
    double get(u32 array, u32 index) { return regDouble({slot, array, index}); }
    u32 set(AppRegister reg, double value) { return set(reg.array, reg.index, value); }
    double get(AppRegister reg) { return get(reg.array, reg.index); }
    /// Starts every total and the window anew, and steps to the end of that first window.
    void resetAndCloseWindow()
    {
        ASSERT_EQ(set(resetAll, 1), 1u);
        const double started = get(windowStart);
        ASSERT_TRUE(device.stepUntil([&] { return get(windowStart) != started; }, 61));
    }
    /// Makes the next hour the contract hour, starts anew and steps until the day closes there. Returns the time of
    /// the contract hour before.
    double stepToTheNextContractHour()
    {
        const u32 nextHour = (nowSeconds() / secondsPerHour + 1) % 24;
        EXPECT_EQ(set(contractHour, nextHour), 1u);
        resetAndCloseWindow();
        const double lastCrossing = get(lastContractHour);
        EXPECT_TRUE(device.stepUntil([&] { return get(lastContractHour) != lastCrossing; }, secondsPerHour + 1));
        return lastCrossing;
    }

    TestDevice device{addOperationsApps, addPulseApps, addSystemApps};
    Cells cells{device};
    const u8 slot = device.addApp(AppType::PulseAccumulator);
};

// 10 pulses a second at 0.5 a pulse: 5 a second, 300 a minute, 18000 an hour and 432000 a day.
TEST_F(PulseAccumulator, TurnsPulsesIntoVolumeAndTheRatesOfEachWindow)
{
    ASSERT_EQ(set(kFactor, 0.5), 4u);
    put(Pulses, 10);
    device.step(25);
    // The window's seconds start again with its volume, so that the first window after a reset is timed right.
    resetAndCloseWindow();
    EXPECT_EQ(get(PulseRegister::rate), 18000);
    EXPECT_EQ(get(dailyRate), 432000);

    const double startOfMinute = get(PulseRegister::total);
    device.step(60);
    EXPECT_EQ(get(PulseRegister::pulsesLastSecond), 10);
    EXPECT_EQ(get(volumeLastSecond), 5);
    EXPECT_EQ(get(lastWindowVolume), 300);
    EXPECT_EQ(get(PulseRegister::total) - startOfMinute, 300);
    EXPECT_EQ(get(PulseRegister::rate), 18000);
    EXPECT_EQ(get(dailyRate), 432000);
    EXPECT_EQ(get(windowStart), get(windowStart) - std::fmod(get(windowStart), 60)) << "windows end on the minute";

    ASSERT_EQ(set(kFactorType, 1), 1u);
    ASSERT_EQ(set(kFactor, 4), 4u);
    device.step();
    EXPECT_EQ(get(volumeLastSecond), 2.5) << "4 pulses a volume";
}

TEST_F(PulseAccumulator, AHoldStopsTheVolumeButNotTheCount)
{
    put(Pulses, 10);
    ASSERT_EQ(set(holdPolarity, 1), 1u);
    put(Hold, 7);
    device.step(3);
    const double total = get(PulseRegister::total), seconds = get(secondsSinceReset);
    device.step(5);
    EXPECT_EQ(get(held), 1);
    EXPECT_EQ(get(holdValue), 7) << "the hold value follows its input";
    EXPECT_EQ(get(PulseRegister::pulsesLastSecond), 0);
    EXPECT_EQ(get(volumeLastSecond), 0);
    EXPECT_EQ(get(PulseRegister::total), total);
    EXPECT_EQ(get(secondsSinceReset), seconds + 5);

    put(Hold, 0);
    device.step();
    EXPECT_EQ(get(held), 0);
    EXPECT_EQ(get(PulseRegister::total), total + 10);

    ASSERT_EQ(set(holdPolarity, 2), 1u);
    device.step();
    EXPECT_EQ(get(held), 1) << "held while the input is clear";
    EXPECT_EQ(get(PulseRegister::total), total + 10);
}

TEST_F(PulseAccumulator, NoKFactorMakesNoVolumeAndNoBadTotals)
{
    put(Pulses, 10);
    ASSERT_EQ(set(kFactorType, 1), 1u);
    ASSERT_EQ(set(kFactor, 0), 4u);
    resetAndCloseWindow();
    device.step(61);
    for (u32 index = 1; index <= 9; ++index) {
        EXPECT_TRUE(std::isfinite(get(3, index))) << index;
        EXPECT_EQ(get(3, index), 0) << index;
    }

    EXPECT_EQ(writeRegFloat({slot, 3, 0}, NAN), 0u);
    EXPECT_EQ(writeRegFloat({slot, 3, 0}, INFINITY), 0u);
    EXPECT_EQ(set(contractHour, 24), 0u) << "no such contract hour";
    EXPECT_EQ(get(kFactor), 0);
    EXPECT_EQ(get(contractHour), 0);
    for (const auto& [array, index] : {std::pair{0, 1}, {0, 6}, {2, 0}, {3, 3}, {5, 0}, {6, 0}})
        EXPECT_EQ(set(array, index, 1), 0u) << array << '.' << index;
}

TEST_F(PulseAccumulator, TheContractDayClosesAtItsHour)
{
    put(Pulses, 2);
    stepToTheNextContractHour();
    EXPECT_EQ(u32(get(lastContractHour)) % secondsPerHour, 0u);
    EXPECT_EQ(get(PulseRegister::volumeYesterday), 2 * get(previousDaySeconds));
    EXPECT_GT(get(previousDaySeconds), 0);
    EXPECT_EQ(get(PulseRegister::volumeToday), 0) << "the second of the hour ends the old day";
    device.step();
    EXPECT_EQ(get(PulseRegister::volumeToday), 2);
}

// The state file is written every minute; an orderly stop must keep what came since.
TEST_F(PulseAccumulator, TotalsAndSettingsOutliveARestart)
{
    put(Pulses, 10);
    ASSERT_EQ(set(kFactor, 0.25), 4u);
    ASSERT_EQ(set(windowSeconds, 30), 2u);
    device.step(100);
    ASSERT_EQ(set(resetLongTerm, 0), 1u);
    device.step(7);
    std::vector<double> before;
    const auto readAll = [&] {
        std::vector<double> values;
        for (u32 index = 0; index <= 9; ++index)
            values.push_back(get(3, index));
        for (u32 index = 0; index <= 4; ++index)
            values.push_back(get(2, index));
        for (u32 index = 0; index <= 2; ++index)
            values.push_back(get(5, index));
        values.push_back(get(windowSeconds));
        return values;
    };
    before = readAll();
    EXPECT_EQ(before[3], 17.5) << "seven seconds since the reset";

    device.shutDown();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(readAll(), before);

    // After an orderly stop, a state file put in place while the device is off is what it starts from.
    const std::string stateFile = "\\qdData\\Pulse-1\\Pulse.dat";
    const auto earlier = fileReadAll(stateFile);
    ASSERT_TRUE(earlier);
    device.step(5);
    device.shutDown();
    ASSERT_TRUE(fileReplace(stateFile, *earlier));
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(readAll(), before);
}

// A cut keeps what was counted since the minute's save, a contract day that closed in between included.
TEST_F(PulseAccumulator, ACutLosesNoneOfTheSecondsCountedSinceTheSave)
{
    put(Pulses, 4);
    const double lastCrossing = stepToTheNextContractHour();
    device.step(30);
    const double longTerm = get(PulseRegister::total), today = get(PulseRegister::volumeToday),
                 previousDay = get(PulseRegister::volumeYesterday), seconds = get(secondsSinceReset);
    ASSERT_EQ(today, 4 * 30);

    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(PulseRegister::total), longTerm);
    EXPECT_EQ(get(PulseRegister::volumeToday), today);
    EXPECT_EQ(get(PulseRegister::volumeYesterday), previousDay) << "the day closed once";
    EXPECT_EQ(get(lastContractHour), lastCrossing + secondsPerHour - u32(lastCrossing) % secondsPerHour);
    EXPECT_EQ(get(secondsSinceReset), seconds);

    // Totals whose file is gone, as after a cold start, start again, and so does a new accumulator in the slot.
    device.cutPower();
    ASSERT_TRUE(fileDelete("\\qdData\\Pulse-1\\Pulse.dat"));
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(PulseRegister::total), 0);
    ASSERT_TRUE(device.stepUntil([&] { return get(PulseRegister::total) > 0; }, 10));
    device.removeApp(slot);
    ASSERT_EQ(device.addApp(AppType::PulseAccumulator), slot);
    EXPECT_EQ(get(PulseRegister::total), 0);
}

TEST_F(PulseAccumulator, WrittenSettingsAreLoggedOnceAndCommandsAlways)
{
    const struct {
        u8 array;
        u16 index;
        double value;
        u16 code;
        std::string name;
    } cases[] = {{3, 0, 2, 8, "PulseAccum Kfactor Volume/Pulse"},
                 {1, 0, 90, 7, "PulseAccum Pulse Window in Seconds"},
                 {0, 0, 6, 0, "PulseAccum Contract Hour"},
                 {0, 2, 0, 1, "PulseAccum Reset Long Term Accum"},
                 {0, 3, 5, 2, "PulseAccum Reset Long Term Day and Window"}};
    for (const auto& [array, index, value, code, name] : cases) {
        const u16 before = newestEvent().sequence;
        ASSERT_NE(set(array, index, value), 0u);
        const EventRecord event = newestEvent();
        EXPECT_NE(u16{event.sequence}, before);
        EXPECT_EQ(u16{event.eventCode}, code);
        EXPECT_EQ(event.text.view(), name + " (" + formatDottedAddress({slot, array, index}) + ")");
        if (array == 0 && index >= 2) {
            EXPECT_EQ(event.newValue[0], 1);
        }
    }
    const u16 last = newestEvent().sequence;
    for (const auto& [array, index, value, code, name] : cases)
        if (array != 0 || index < 2) {
            EXPECT_NE(set(array, index, get(array, index)), 0u);
        }
    EXPECT_EQ(u16{newestEvent().sequence}, last) << "the same value again is no change";
}

} // namespace
} // namespace qd::test
