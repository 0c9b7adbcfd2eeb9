#include "platform/Watchdog.h"
#include "system/SystemDevice.h"
#include "system/SystemRegisters.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using SystemAppTable = SystemDevice;

// The number by which the type registers and the inventory know `AppType::OrificeRun`.
constexpr u8 orificeRun = 20;

TEST_F(SystemAppTable, WritingATypeCreatesAnAppThatIsThereAfterARestart)
{
    EXPECT_EQ(writeRegU8({0, 3, 11}, orificeRun), 1u);
    EXPECT_EQ(getAppType(10), AppType::OrificeRun);
    device.restart();
    EXPECT_EQ(regU8({0, 3, 11}), orificeRun);
    EXPECT_EQ(regString({0, 4, 11}), "suAGA-3 Measurement");
    EXPECT_EQ(regString({0, 6, 11}), "Dir = \\StandIn-1");
    // Index 0 holds the number of slots instead of a type.
    EXPECT_EQ(regU8({0, 3, 0}), 254);
    EXPECT_EQ(regString({0, 2, 1}), "System");

    // 255 marks an empty slot, so writing it removes the app together with its folder.
    writeRegU8({0, 3, 11}, 255);
    EXPECT_FALSE(getApp(10) || dirExists("\\StandIn-1"));
}

TEST_F(SystemAppTable, TheSystemAppCanBeNeitherReplacedNorDoubled)
{
    const u8 slot = device.addApp(AppType::OrificeRun);
    EXPECT_EQ(writeRegU8({0, 3, 1}, orificeRun), 0u);
    EXPECT_EQ(writeRegU8({0, 3, 0}, 0), 0u);
    // This write and the next report their full size although they change nothing, so the refusal
    // shows in the state after the restart.
    EXPECT_EQ(writeRegU32({0, 20, 1}, 1), 4u);
    EXPECT_EQ(writeText({0, 6, 1}, "Dir = \\Elsewhere"), 65u);
    // Type 0 belongs to the system app. A second one in slot 10 would raise the count below to 3.
    writeRegU8({0, 3, 11}, 0);

    device.restart();
    EXPECT_EQ(countApps(), 2u);
    EXPECT_EQ(getAppType(slot), AppType::OrificeRun);
    EXPECT_EQ(regString({0, 6, 1}), "Dir = \\");
    // The system app's folder is the root, so removing the app with its files would have taken the
    // log along.
    EXPECT_TRUE(fileExists("\\Event.log"));
    EXPECT_TRUE(watchdog().isRunning());
}

TEST_F(SystemAppTable, AnAppIsRecreatedFromItsColdCopy)
{
    const u8 slot = device.addApp(AppType::OrificeRun);
    writeRegU32({slot, 1, 0}, 1);
    writeRegU8({0, 21, 0}, 1);
    device.step();
    // The cold copy was made while the setting was 1, so the value tells which of the two the app
    // was loaded from.
    writeRegU32({slot, 1, 0}, 2);

    // Writing 0 is no request, and the app keeps its 2. Writing 1 recreates it from the cold copy.
    writeRegU32({0, 20, slot + 1u}, 0);
    EXPECT_EQ(regU32({slot, 1, 0}), 2u);
    writeRegU32({0, 20, slot + 1u}, 1);
    EXPECT_EQ(regU32({slot, 1, 0}), 1u);

    writeText({0, 6, slot + 1u}, "Dir = \\Moved");
    EXPECT_EQ(getApp(slot)->AppDir(), "\\Moved");
}

TEST_F(SystemAppTable, SettingsComeBackFromColdStorageAfterAColdBoot)
{
    const u8 slot = device.addApp(AppType::OrificeRun);
    writeRegU32({slot, 1, 0}, 1234);
    writeText({0, 0, 4}, "KEPT");
    fileReplace("\\Shared\\users.cfg", bytesOfText("users"));
    // The update must drop files that the data root does not have, or this one would turn up there
    // after the cold boot.
    fileReplace(coldPath("stale.cfg"), {}, PathKind::Absolute);
    const u32 threads = regU32({0, 9, 9});
    {
        // The update needs this lock, so its request bits stay readable inside the block. The
        // block has to end before the step, which waits for the work.
        const AppLock keepTheUpdateWaiting(*getApp(0));
        writeRegU8({0, 21, 0}, 3);
        EXPECT_EQ(regU8({0, 21, 0}), 0);
        // Single requests are collected as bits, 1 and 2 giving 3, while the 3 written at once
        // above was ignored.
        writeRegU8({0, 21, 0}, 1);
        writeRegU8({0, 21, 0}, 2);
        EXPECT_EQ(regU8({0, 21, 0}), 3);
        EXPECT_EQ(regString({0, 15, 0}), "qdCold Update");
    }
    device.step();
    EXPECT_EQ(regU8({0, 21, 0}), 0);
    EXPECT_EQ(regU32({0, 9, 9}), threads);

    writeText({0, 0, 4}, "LOST");
    writeText({0, 0, 0}, "cold");
    device.step();
    EXPECT_EQ(device.reboots(), 1u);
    EXPECT_EQ(regString({0, 0, 4}), "KEPT      ");
    EXPECT_EQ(regU32({slot, 1, 0}), 1234u);
    EXPECT_TRUE(fileExists("\\Shared\\users.cfg"));
    EXPECT_FALSE(fileExists("\\stale.cfg"));
    EXPECT_EQ(regString({0, 0, 24}), "03/26/15");
}

TEST_F(SystemAppTable, TheInventoryListsAppsAndTypes)
{
    device.addApp(AppType::OrificeRun);
    std::vector<u8> block(getRegisterSize(SystemRegister::inventory.app, SystemRegister::inventory.array));
    // A header of 138 bytes is followed by 254 type bytes and 44 bytes for each of the 2 apps.
    // Each of the 18 types takes 33 bytes, and 40 more complete the 1114.
    ASSERT_EQ(readRegister(SystemRegister::inventory, block), 178u + 254 + 2 * 44 + 18 * 33);

    const ConstBytes bytes = block;
    EXPECT_EQ(block[0], 138);
    EXPECT_EQ(load<u32>(block, 4), block.size());
    EXPECT_THAT((load<std::array<u8, 7>>(block, 10)), ElementsAre(254, 2, 32, 12, 40, 18, 32));
    EXPECT_EQ(textIn(bytes.subspan(82)), "7310900");
    EXPECT_EQ(textIn(bytes.subspan(94)), "QUENDARIS ");
    EXPECT_THAT((load<std::array<u8, 5>>(block, 138)), ElementsAre(0, 255, 255, 255, orificeRun));
    EXPECT_EQ(textIn(bytes.subspan(138 + 254 + 44)), "suAGA-3 Measurement");
    EXPECT_EQ(textIn(bytes.subspan(138 + 254 + 44 + 32)), regString({0, 5, 5}));
    // The literal is in two pieces because a hex escape takes all hex digits that follow, and the
    // F of "Facility" is one.
    EXPECT_EQ(textIn(bytes.last(33)), "\x6C"
                                      "Facility Management App");
}

TEST_F(SystemAppTable, ABurstOfChangesRebuildsTheLayoutOnce)
{
    const auto second = [&] {
        settle();
        device.step();
    };
    device.addApp(AppType::Facility);
    writeRegU8({0, 3, 11}, orificeRun);
    device.step(5);
    EXPECT_THAT(std::exchange(neighbours.calls, {}), ElementsAre("sync", "prune unassociated", "prune"));

    device.addApp(AppType::Web);
    // Each request puts the rebuild off again, so three requests a second apart cause no call. The
    // last one asks for a shorter wait, and the rebuild comes in the second step after it.
    for (int request = 0; request < 3; ++request) {
        writeRegU8({0, 7, 25}, 2);
        second();
    }
    writeRegU8({0, 7, 25}, 1);
    second();
    EXPECT_THAT(neighbours.calls, IsEmpty());
    second();
    EXPECT_THAT(neighbours.calls, ElementsAre("layout"));

    writeText({0, 29, 1}, "a^b");
    writeRegister({0, 29, 0}, bytesOf(u8{1}));
    second();
    EXPECT_THAT(neighbours.calls, ElementsAre("layout", "update a^b", "layout"));
    device.step(10);
    EXPECT_EQ(neighbours.calls.size(), 3u);
}

} // namespace
} // namespace qd::test
