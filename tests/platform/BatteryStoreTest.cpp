/*
 * Checks a store that keeps a block of bytes through restarts and power cuts, in a file of two
 * copies written in turn. switchOn() stands for a restart: it drops the store and the board and
 * opens both again over the same folder. Loading picks the newest intact copy that belongs to the
 * given owner, and tear() damages one to force the choice.
 */
#include "platform/BatteryStore.h"
#include "platform/Board.h"
#include "platform/FileSystem.h"
#include "support/Folders.h"

#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qd {
namespace {

constexpr u64 owner = 0x1234;
constexpr size_t capacity = 64;

struct BatteryStoreTest : testing::Test {
    test::TempFolder folder;
    std::optional<Board> machine;
    std::optional<BatteryStore> store;

    BatteryStoreTest() { switchOn(); }

    void switchOn()
    {
        // The store goes before the board it was opened on, and the new one is opened only once a
        // board exists again.
        store.reset();
        machine.reset();
        machine.emplace(BoardOptions{.root = folder.path(), .speed = BoardOptions::stepped});
        store.emplace("slot-4", capacity);
    }
    static std::vector<u8> block(u8 fill, size_t size = 20) { return std::vector<u8>(size, fill); }

    /// Spoils one byte of a copy's block, as a save that the power cut short would.
    void tear(size_t which)
    {
        std::fstream file(board().boardFile("battery/slot-4.bin"), std::ios::in | std::ios::out | std::ios::binary);
        // A copy is a 32-byte head and 64 bytes of room, so tear(1) hits byte 96 + 32 + 3 = 131.
        // An open store may not notice; tests call switchOn() next.
        file.seekp(static_cast<std::streamoff>(which * (32 + capacity) + 32 + 3));
        file.put('\x5A');
    }
};

TEST_F(BatteryStoreTest, KeepsTheNewestCopyThroughACutThatTakesBackTheFlash)
{
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(store->load(owner), std::nullopt);
    EXPECT_TRUE(store->save(owner, block(1)));
    EXPECT_TRUE(store->save(owner, block(2, 64)));
    // From here the flash takes no more writes, yet the newest block must still come back.
    fileSystem().faults().cutPowerAfter(0);
    switchOn();
    EXPECT_EQ(store->load(owner), block(2, 64));

    // Saving goes on from the copy that it found.
    EXPECT_TRUE(store->save(owner, block(3)));
    switchOn();
    EXPECT_EQ(store->load(owner), block(3));
}

TEST_F(BatteryStoreTest, TakesTheCopyBeforeATornOneAndNoneThatIsTornOrForeign)
{
    store->save(owner, block(1));
    store->save(owner, block(2)); // into the second copy
    tear(1);
    switchOn();
    EXPECT_EQ(store->load(owner), block(1));
    EXPECT_EQ(store->load(owner + 1), std::nullopt);

    tear(0);
    switchOn();
    EXPECT_EQ(store->load(owner), std::nullopt);
}

TEST_F(BatteryStoreTest, ABlockThatDoesNotFitOrAClearLeavesNothing)
{
    store->save(owner, block(1));
    // One byte too many fails the save and also gives up the block saved before, so no outdated
    // one is loaded.
    EXPECT_FALSE(store->save(owner, block(2, capacity + 1)));
    EXPECT_EQ(store->load(owner), std::nullopt);

    // Two saves fill both copies; if clear() spared the older one, it would be loaded after the
    // restart.
    store->save(owner, block(3));
    store->save(owner, block(4));
    store->clear();
    switchOn();
    EXPECT_EQ(store->load(owner), std::nullopt);
}

TEST_F(BatteryStoreTest, ABlockSavedAgainIsNotWrittenAgainAndAnyOtherIs)
{
    const auto fileBytes = [] {
        std::ifstream file(board().boardFile("battery/slot-4.bin"), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(file), {});
    };
    // Both copies are in use, so a needless write would replace the older block(1) and show in the
    // file.
    store->save(owner, block(1));
    store->save(owner, block(2));
    const std::vector<char> before = fileBytes();
    const std::vector<u8> half = block(2, 10);
    const ConstBytes halves[] = {half, half};
    EXPECT_TRUE(store->save(owner, halves));
    EXPECT_EQ(fileBytes(), before) << "the same bytes, in two parts";

    // Another owner, another length, a byte changed at the end: each is written.
    std::vector<u8> lastByte = block(2);
    lastByte.back() = 7;
    const std::pair<u64, std::vector<u8>> saves[] = {
        {owner + 1, block(2)}, {owner + 1, block(2, 19)}, {owner + 1, lastByte}};
    for (const auto& [who, bytes] : saves) {
        EXPECT_TRUE(store->save(who, bytes));
        EXPECT_EQ(store->load(who), bytes);
    }
    // So is a block after a clear, though the copy that the clear unsealed held it.
    store->clear();
    EXPECT_TRUE(store->save(owner + 1, lastByte));
    fileSystem().faults().cutPowerAfter(0);
    switchOn();
    EXPECT_EQ(store->load(owner + 1), lastByte);
}

TEST_F(BatteryStoreTest, WhatAKilledProcessSavedIsThere)
{
    store->save(owner, block(1));
    const pid_t child = fork();
    if (child == 0) {
        // The kill cannot be caught, so no destructor or later flush runs in the child. The block
        // has to be in the file's shared contents by the time save() returns.
        store->save(owner, block(7));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the child died by a signal and did not exit by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    switchOn();
    EXPECT_EQ(store->load(owner), block(7));
}

} // namespace
} // namespace qd
