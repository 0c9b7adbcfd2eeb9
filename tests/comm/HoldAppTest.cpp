#include "comm/CommApps.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

struct HoldingRegisters : testing::Test {
    HoldingRegisters()
    {
        writeRegU16({slot, 255, 255}, 2);
        writeRegU16({slot, 255, 0}, 10);
        writeRegU8({slot, 253, 1}, RegTypeSTRING);
        writeRegU16({slot, 255, 1}, 3);
    }

    test::TestDevice device{addCommApps};
    const u8 slot = device.addApp(AppType::HoldingRegisters);
};

TEST_F(HoldingRegisters, ArraysHaveTheConfiguredTypeAndSize)
{
    EXPECT_EQ(getRegisterType(slot, 0), RegTypeFLOAT);
    EXPECT_EQ(getRegisterSize(slot, 1), 65u);
    EXPECT_EQ(getRegisterType(slot, 2), RegTypeInvalid);
    EXPECT_EQ(writeRegFloat({slot, 0, 9}, 1.5f), 4u);
    EXPECT_EQ(writeRegFloat({slot, 0, 10}, 1.5f), 0u);
    EXPECT_EQ(writeRegU8({slot, 253, 0}, RegTypeBLOCK), 0u);
    EXPECT_EQ(writeRegU8({slot, 253, 2}, RegTypeUINT), 0u);
    EXPECT_EQ(writeRegU16({slot, 255, 255}, 21), 0u);

    writeRegU16({slot, 255, 0}, 20);
    EXPECT_EQ(regFloat({slot, 0, 9}), 1.5f);
    writeRegU8({slot, 253, 0}, RegTypeUINT);
    EXPECT_EQ(readRegisterAs<u16>({slot, 0, 19}), 0);
}

TEST_F(HoldingRegisters, EverythingSurvivesARestartAndTheLossOfTheDataRoot)
{
    writeRegFloat({slot, 0, 3}, 1.5f);
    writeRegString({slot, 1, 2}, "north pad");
    writeRegString({slot, 100, 3}, "casing pressure");
    setAppName(slot + 1, "Wells");
    const auto expectAll = [&] {
        EXPECT_EQ(regFloat({slot, 0, 3}), 1.5f);
        EXPECT_EQ(regString({slot, 1, 2}), "north pad");
        EXPECT_EQ(regString({slot, 100, 3}), "casing pressure");
        EXPECT_EQ(getAppNameString(slot + 1), "Wells");
    };
    device.restart();
    expectAll();

    saveConfig(0);
    saveToCold("", "*.cfg");
    device.shutDown();
    deleteTree(dataRoot, PathKind::Absolute);
    device.boot();
    expectAll();
}

TEST_F(HoldingRegisters, ValuesReachTheFlashWithinTenSecondsUnlessVolatile)
{
    writeRegU8({slot, 254, 1}, 1);
    device.step();
    writeRegFloat({slot, 0, 0}, 7);
    writeRegString({slot, 1, 0}, "polled");
    device.step(10);
    device.cutPower();
    device.boot();
    EXPECT_EQ(regFloat({slot, 0, 0}), 7);
    EXPECT_EQ(readRegisterAs<RegText>({slot, 1, 0}).value().view(), "");
}

// The saving thread makes no pass before the start gate opens; a value that a host writes then is saved at once.
TEST_F(HoldingRegisters, AValueWrittenBeforeTheFirstPassOutlivesAPowerCut)
{
    device.restart(test::TestDevice::Boot::AtTheStartGate);
    writeRegFloat({slot, 0, 4}, 2.5f);
    device.cutPower();
    device.boot();
    EXPECT_EQ(regFloat({slot, 0, 4}), 2.5f);
}

// What the device writes of its own accord, as a control loop does every second, waits for the passes: saved within
// ten seconds, and not at each write, also when the saving thread has had nothing to do since the start.
TEST_F(HoldingRegisters, TheDevicesOwnWritesAreSavedOnThePassesOnly)
{
    device.restart();
    device.step(2);
    const auto writesOf = [](auto write) {
        const u64 before = fileSystem().faults().writeCount();
        write();
        return fileSystem().faults().writeCount() - before;
    };
    const u64 ofASave = writesOf([&] { writeRegFloat({slot, 0, 0}, 100); });
    ASSERT_GT(ofASave, 0u);
    const u64 ofOwnWrites = writesOf([&] {
        for (int second = 1; second <= 20; ++second) {
            {
                const OwnWrites own;
                writeRegFloat({slot, 0, 0}, static_cast<float>(second));
            }
            device.step();
        }
    });
    EXPECT_LE(ofOwnWrites, 3 * ofASave);
    device.cutPower();
    device.boot();
    EXPECT_GE(regFloat({slot, 0, 0}), 10.0f);
}

// Once the saving thread serves the app, a host's write is still on the flash before it is answered, and the device's
// own writes of every second are at most ten seconds behind: after a cut the value kept is never older than that.
TEST_F(HoldingRegisters, AfterACutAHostsWriteIsKeptAndTheDevicesOwnAreAtMostTenSecondsBehind)
{
    device.restart();
    device.step(2);
    writeRegFloat({slot, 0, 1}, 42);
    device.cutPower();
    device.boot();
    EXPECT_EQ(regFloat({slot, 0, 1}), 42) << "written by a host";

    float oldestKept = 0;
    for (u32 cutAt = 1; cutAt <= 25; ++cutAt) {
        device.restart();
        device.step(2);
        float second = 0;
        for (u32 n = 0; n < cutAt; ++n) {
            {
                const OwnWrites own;
                writeRegFloat({slot, 0, 0}, ++second);
            }
            device.step();
        }
        device.cutPower();
        device.boot();
        oldestKept = std::max(oldestKept, second - regFloat({slot, 0, 0}));
    }
    EXPECT_LE(oldestKept, 10.0f);
}

} // namespace
} // namespace qd
