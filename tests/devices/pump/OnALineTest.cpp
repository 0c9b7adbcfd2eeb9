/*
 * Runs a pump app against simulated drives over a simulated serial line. The fixture maps COM1: to
 * the line and adds the app. Each test then sets drive words and control modes, and writes the
 * port name last. It steps the device until decoded values show up in the pump's registers or a
 * request line is heard.
 */
#include "SimulatedDrive.h"
#include "comm/CommApps.h"
#include "devices/pump/PumpApps.h"
#include "devices/pump/PumpRequests.h"
#include "devices/pump/PumpSettings.h"
#include "framework/AppTypes.h"
#include "framework/Registers.h"
#include "support/Folders.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qd::test {
namespace {

using namespace pump;

/// A pump's state follows its settings in each of its arrays.
constexpr u32 stateGroup = 100;

/// A pump interface whose port "COM1:" leads to simulated drives.
struct PumpLine : testing::Test {
    RegAddr at(u32 array, u32 index) const { return {slot, array, index}; }
    RegAddr at(AppRegister reg) const { return reg.in(slot); }
    bool heard(const std::string& line) const { return std::ranges::count(drive.requests(), line) > 0; }

    // Members are initialised in this order, and each needs the ones before it: the drive needs
    // the path in the folder, and slot needs both the path and the device.
    TempFolder lines;
    const std::string linePath = lines.path() + "/ttyUSB0";
    SimulatedDrive drive{linePath};
    TestDevice device{{addCommApps, addPumpApps}, TestDevice::Power::Off};
    // The device begins powered off, so the line is mapped before restart brings it up and the app
    // is added.
    u8 slot = [this] {
        device.options().serialLines["COM1"] = linePath;
        device.restart();
        return device.addApp(AppType::Pump);
    }();
};

TEST_F(PumpLine, ADrivesAnswersLandInItsRegistersAndAStartGoesOutAsItsWord)
{
    // The fast read's first word is a signed value taken as a float.
    drive.setWord(1, 43, 0xFFFE);
    EXPECT_NE(writeRegU8(at(PumpRegister::controlMode), 1), 0u);
    EXPECT_NE(writeRegString(glossary::commApp::portName.in(slot), "COM1:"), 0u);
    ASSERT_TRUE(device.stepUntil([&] { return regFloat(at(PumpArray::floats, 112)) == -2.0f; }, 20));
    // A heard line gives station, function and first register, then +count for a read or the word
    // in hex for a write.
    EXPECT_TRUE(heard("1 f3 43+18")) << "drive register 43, as the drive numbers it";
    EXPECT_EQ(regU8(at(PumpRegister::driveLink)), 1) << "communicating";

    // Command 7 is a start, which drive type 0 takes as 170, or 0x00AA.
    EXPECT_NE(writeRegU8(at(PumpArray::bytes, stateGroup + StateByte::command), 7), 0u);
    ASSERT_TRUE(device.stepUntil([&] { return heard("1 f6 100 00AA"); }, 20)) << "170 to the command register";
}

TEST_F(PumpLine, ThirtyPumpsOnOneLineEachGetTheirOwnValues)
{
    constexpr u32 pumps = 31;
    EXPECT_NE(writeRegU8(at(PumpRegister::pumpCount), pumps), 0u);
    for (u32 p = 0; p < pumps; ++p) {
        // Pump p has station p + 1 by default. Each drive gets its own word, 100 + p, so an answer
        // stored under the wrong pump would show.
        drive.setWord(static_cast<u8>(p + 1), 43, static_cast<u16>(100 + p));
        EXPECT_NE(writeRegU8(at(PumpArray::bytes, p * indexesPerPump + Setting::controlMode), 1), 0u);
    }
    EXPECT_NE(writeRegString(glossary::commApp::portName.in(slot), "COM1:"), 0u);
    // Holds only once every pump has its own value, so a single unanswered station keeps it false
    // until the step limit.
    const auto allRead = [&] {
        for (u32 p = 0; p < pumps; ++p)
            if (regFloat(at(PumpArray::floats, p * indexesPerPump + 112)) != 100.0f + p)
                return false;
        return true;
    };
    EXPECT_TRUE(device.stepUntil(allRead, 120));
}

} // namespace
} // namespace qd::test
