/*
 * Runs a stepped board in a temporary folder and checks how its simulated hardware keeps state in
 * plain files. The fixture owns the folder and the board apart from each other, so a test can
 * destroy the board, change files and build another on what was left. Tests reach the parts
 * through free functions such as registry() and inputs(), which need a live board. Time moves when
 * a test calls pass(), so a wait of many board seconds is exact and does not depend on the host's
 * pace.
 */
#include "platform/Board.h"
#include "platform/Controls.h"
#include "platform/Display.h"
#include "platform/I2cBus.h"
#include "platform/Inputs.h"
#include "platform/InstanceLock.h"
#include "platform/Network.h"
#include "platform/Power.h"
#include "platform/Processor.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platform/Watchdog.h"
#include "support/Folders.h"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>

namespace qd {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

struct Hardware : testing::Test {
    test::TempFolder folder;
    // Optional so that a test can have no board at all for a while, as when it swaps the folder
    // under it.
    std::optional<Board> machine;

    Hardware() { restart(); }

    // The old board is destroyed before the new one is made, so its destructor has finished with
    // the folder by then. What a test finds afterwards came through the files.
    void restart()
    {
        machine.reset();
        machine.emplace(BoardOptions{.root = folder.path(), .speed = BoardOptions::stepped});
    }
    // A file that does not exist gives an empty string, because the stream fails to open.
    // RegistryAndDisplayWriteOnlyOnChange relies on that.
    static std::string contentOf(std::string_view name)
    {
        std::ifstream file(board().boardFile(name));
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Replaces the whole content. The stream is a temporary, so the file is flushed and closed
    // before this returns.
    static void edit(std::string_view name, std::string_view content)
    {
        std::ofstream(board().boardFile(name)) << content;
    }
    // Board time, not host time: pass(89) moves the board 89 seconds on. The settle() afterwards
    // lets the board's threads finish the work of the last second before the test looks.
    static void pass(u32 seconds)
    {
        sleepMs(seconds * tickPeriod);
        settle();
    }
};

TEST_F(Hardware, RegistryKeepsTypedValuesOverARestart)
{
    // The text holds a quote, a percent sequence, line breaks, a section heading and an
    // assignment. Stored unescaped, it would read back as a BootFlag of its own, which the check
    // after the restart rules out.
    const std::string hostile = "a\"%41\n[\\Software\\Quendaris]\nBootFlag = 1";
    // The number is above 2147483647, so it would not survive a signed 32-bit step. The key is
    // written with backslashes at both ends and read back without them in other letter cases.
    EXPECT_TRUE(registry().setNumber("\\Software\\Quendaris\\", "SlowMode", 4000000000));
    EXPECT_TRUE(registry().setText(RegistryKey::identity, "Name", hostile));
    restart();

    EXPECT_EQ(registry().number("software\\QUENDARIS", "slowmode"), 4000000000u);
    EXPECT_EQ(registry().text(RegistryKey::identity, "Name"), hostile);
    EXPECT_EQ(registry().number(RegistryKey::program, "BootFlag"), std::nullopt);
    EXPECT_EQ(registry().text(RegistryKey::program, "SlowMode"), std::nullopt);
}

TEST_F(Hardware, RegistryAndDisplayWriteOnlyOnChange)
{
    registry().setNumber(RegistryKey::program, "BootFlag", 1);
    display().show(1, "a line that is too long to fit");
    // Row 1 is the second line, so an empty row 0 comes first. The text is cut to 24 characters,
    // which leaves the space after "long" as the last one.
    EXPECT_EQ(contentOf("display.txt"), "\na line that is too long \n");
    // With the files gone, a repeated write of the same values would bring them back. Empty
    // contents at the end therefore prove that nothing was written.
    fs::remove(board().boardFile("registry.ini"));
    fs::remove(board().boardFile("display.txt"));

    registry().setNumber(RegistryKey::program, "BootFlag", 1);
    display().show(1, "a line that is too long to fit");
    EXPECT_EQ(contentOf("registry.ini") + contentOf("display.txt"), "");
}

TEST_F(Hardware, InputsFollowTheirFile)
{
    // With nothing edited yet, these are the defaults: power present, link up, switch off.
    EXPECT_TRUE(externalPowerIsPresent() && network().linkIsUp() && !securitySwitchIsOn());

    // One line for each thing the parser must cope with: a comment line, a trailing comment before
    // a carriage return, no spaces around the equals sign, and two values that must not pass for
    // numbers. "5x" is refused whole and not read as 5, so the fallback 7 comes back.
    edit("inputs.ini", "# the site\nstatic_pressure = 500.5 ; psia\r\nsecurity_switch=ON\nbad = nan\nworse = 5x\n");
    pass(1);
    EXPECT_EQ(inputs().number("static_pressure"), 500.5);
    EXPECT_TRUE(securitySwitchIsOn());
    EXPECT_EQ(inputs().number("bad"), std::nullopt);
    EXPECT_EQ(inputs().number("worse", 7), 7);

    // As long as the content before it, so the change from 500.5 to 400.5 cannot be told by the
    // file's size.
    edit("inputs.ini", "# the site\nstatic_pressure = 400.5 ; psia\r\nsecurity_switch=ON\nbad = nan\nworse = 5x\n");
    pass(1);
    // Takes effect at once, without a pass(). After the restart both this value and the edited
    // pressure are there, so set() keeps the other values of the file.
    inputs().set("ethernet_link", "down");
    EXPECT_FALSE(network().linkIsUp());
    restart();
    EXPECT_EQ(inputs().number("static_pressure"), 400.5);
    EXPECT_FALSE(network().linkIsUp());
}

// A kept key remembers where its value was found: each way the values change must have it looked up again.
TEST_F(Hardware, AKeptKeyFollowsEditsSetsAndANewBoard)
{
    const Inputs::Key level("level");
    edit("inputs.ini", "level = 1\n");
    pass(1);
    EXPECT_EQ(inputs().number(level), 1);

    // The name is gone from the file, so the key must give no value and not the 1 it found before.
    edit("inputs.ini", "other = 5\n");
    pass(1);
    EXPECT_EQ(inputs().number(level), std::nullopt);
    inputs().set("level", 2);
    EXPECT_EQ(inputs().number(level), 2);
    // Adding another name may move the stored values, and the key must still find its own.
    inputs().set("another", 3);
    EXPECT_EQ(inputs().number(level), 2);

    edit("inputs.ini", "level = on\n");
    pass(1);
    EXPECT_TRUE(inputs().isOn(level, false));
    // The key was made while the earlier board lived, and must find its value in the new board
    // too.
    restart();
    edit("inputs.ini", "level = 4\n");
    pass(1);
    EXPECT_EQ(inputs().number(level), 4);
}

// The file is looked at only when the host tells of an edit, so each kind of edit must be told. The file is made to
// look old after each, so that it is the edit that has it read again, and not how new the last one was.
TEST_F(Hardware, InputsSeeEveryKindOfEditAtTheNextSecond)
{
    const fs::path path = board().boardFile("inputs.ini");
    const auto makeOld = [](const fs::path& file) {
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    };
    // Each change gets its own number, 1 to 4. The appended one leaves two lines, "level = 0" and
    // then "level = 2", and the later line counts.
    const std::pair<std::string_view, std::function<void(int)>> edits[] = {
        {"in place", [&](int value) { edit("inputs.ini", fmt::format("level = {}\n", value)); }},
        {"appended", [&](int value) { std::ofstream(path, std::ios::app) << fmt::format("level = {}\n", value); }},
        {"by a rename",
         [&](int value) {
             const fs::path draft = board().boardFile("inputs.new");
             std::ofstream(draft) << fmt::format("level = {}\n", value);
             // Aged before the rename, because a rename keeps the file's own time: the new file
             // arrives looking an hour old.
             makeOld(draft);
             fs::rename(draft, path);
         }},
        {"by a copy from elsewhere",
         [&](int value) {
             const fs::path other = fs::path(folder.path()) / "elsewhere.ini";
             std::ofstream(other) << fmt::format("level = {}\n", value);
             fs::copy_file(other, path, fs::copy_options::overwrite_existing);
         }},
    };
    int value = 0;
    for (const auto& [how, change] : edits) {
        SCOPED_TRACE(how);
        edit("inputs.ini", "level = 0\n");
        makeOld(path);
        pass(2);
        EXPECT_EQ(inputs().number("level"), 0);
        // An edit to a neighbour in the same folder comes first, and must not hide the one to
        // inputs.ini that follows it.
        edit("display.txt", "another file of the board\n");
        change(++value);
        pass(1);
        EXPECT_EQ(inputs().number("level"), value);
    }
    // Removal is an edit too: the value must go and not linger from the last reading.
    fs::remove(path);
    pass(1);
    EXPECT_EQ(inputs().number("level"), std::nullopt);
}

// An edit through a link does not pass through the board folder's entry, so its watch is not told of it: such a file
// must be looked at every second, as it was before there was a watch.
TEST_F(Hardware, InputsSeeEditsMadeThroughALink)
{
    const fs::path root = folder.path();
    const fs::path path = board().boardFile("inputs.ini");
    const fs::path target = root / "elsewhere.ini";
    const auto write = [](const fs::path& file, int value) {
        std::ofstream(file) << fmt::format("level = {}\n", value);
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    };
    const auto hardLink = [&] { fs::create_hard_link(target, path); };
    const auto symbolicLink = [&] { fs::create_symlink(target, path); };
    const auto inPlace = [&](int value) { write(target, value); };
    // Puts a new file under the target's name. A symbolic link then leads to the new file, while a
    // hard link would stay with the old one, so this change is paired with the symbolic link
    // alone.
    const auto byRename = [&](int value) {
        write(root / "draft.ini", value);
        fs::rename(root / "draft.ini", target);
    };
    struct Case {
        std::string_view how;
        std::function<void()> link;
        std::function<void(int)> change;
    };
    const Case cases[] = {
        {"a hard link edited at its other name", hardLink, inPlace},
        {"a symbolic link whose target is edited", symbolicLink, inPlace},
        {"a symbolic link whose target is replaced", symbolicLink, byRename},
    };
    int value = 0;
    for (const auto& [how, link, change] : cases) {
        SCOPED_TRACE(how);
        // Both kinds of link refuse to be made over an existing name, so the last case's link has
        // to go first.
        fs::remove(path);
        write(target, 0);
        link();
        pass(2);
        EXPECT_EQ(inputs().number("level"), 0);
        change(++value);
        pass(1);
        EXPECT_EQ(inputs().number("level"), value);
    }

    // The board folder a symbolic link, pointed at another folder and then edited there.
    fs::remove(path);
    // No board may be running while its folder is renamed and replaced by a link.
    machine.reset();
    fs::rename(root / "board", root / "first");
    // The target is relative and so is resolved from the folder that holds the link, which is the
    // root.
    fs::create_directory_symlink("first", root / "board");
    restart();
    fs::copy(root / "first", root / "second");
    write(root / "first" / "inputs.ini", 0);
    // The two folders now differ, with 0 in the first and 4 in the second, so the value read tells
    // which of them the board is looking at.
    write(root / "second" / "inputs.ini", ++value);
    pass(2);
    EXPECT_EQ(inputs().number("level"), 0);
    fs::create_directory_symlink("second", root / "board.new");
    // Renaming over the old link switches folders in one step, with no moment at which "board" is
    // missing.
    fs::rename(root / "board.new", root / "board");
    pass(1);
    EXPECT_EQ(inputs().number("level"), value);
    // A second edit after the switch shows that the new folder is followed, and was not just read
    // once.
    write(root / "second" / "inputs.ini", ++value);
    pass(1);
    EXPECT_EQ(inputs().number("level"), value);
}

// A stored value wins over the default, and a missing one is added to the file with its default.
// The "#" inside 12#4 belongs to the value, the comment line is kept, and the last line gets its
// missing line break before the new one is added.
TEST_F(Hardware, SettingsAddDefaultsAndAreForTheOwnerOnly)
{
    edit("settings.ini", "# mine\ncode = 12#4");
    EXPECT_EQ(settings().text("code", "0000"), "12#4");
    EXPECT_EQ(settings().text("key", "abc"), "abc");
    EXPECT_EQ(contentOf("settings.ini"), "# mine\ncode = 12#4\nkey = abc\n");
    EXPECT_EQ(fs::status(board().boardFile("settings.ini")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// The lock belongs to one root and lasts as long as its object: a second on the same root is not
// held, one on another root is, and the first root is free again after the inner scope. The
// fixture's board does not take the lock itself.
TEST_F(Hardware, OneInstanceToARoot)
{
    const test::TempFolder other;
    {
        const InstanceLock first(folder.path());
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(InstanceLock(folder.path()).held());
        EXPECT_TRUE(InstanceLock(other.path()).held());
    }
    EXPECT_TRUE(InstanceLock(folder.path()).held());
}

TEST_F(Hardware, AProcessThatDiesLeavesAPowerFailure)
{
    // Taken while the board runs, before its destructor can record an orderly end. Putting it back
    // later leaves the folder as a killed process would.
    const std::string whileRunning = contentOf("power.ini");
    restart();
    EXPECT_EQ(power().resetReason(), ResetReason::none);

    machine.reset();
    // The path is spelled out because edit() asks board() for it, and there is no board at this
    // point.
    std::ofstream(folder.path() + "/board/power.ini") << whileRunning;
    restart();
    EXPECT_EQ(power().resetReason(), ResetReason::powerFail);
    u8 status = 0;
    // The clock chip must tell the same story: the register's address is sent and one byte comes
    // back.
    EXPECT_TRUE(i2cBus().transfer(OnBoardI2c::clockChip, bytesOf(ClockChip::statusRegister), writableBytesOf(status)));
    EXPECT_EQ(status, ClockChip::ranOnBackupCell);
}

TEST_F(Hardware, ACleanBootKeepsOnlyTheFlashAndTheCard)
{
    const fs::path files = folder.path() + "/fs";
    for (const char* name : {"qdData/a", "Temp", "Flash/qdCold", "SD Card"})
        fs::create_directories(files / name);
    power().requestCleanBoot();
    power().reboot();
    // The request is carried out when the next board is made, so the folders are checked after
    // this.
    restart();
    EXPECT_FALSE(fs::exists(files / "qdData") || fs::exists(files / "Temp"));
    EXPECT_TRUE(fs::exists(files / "Flash/qdCold") && fs::exists(files / "SD Card"));

    // The request holds for one boot: data made after it outlives the next restart.
    fs::create_directories(files / "qdData");
    restart();
    EXPECT_TRUE(fs::exists(files / "qdData"));
}

// The limit is 90 seconds. Stopped, the watchdog lets 200 pass. Started again, it is refreshed at
// 60, so 89 more are still within the limit although 149 have passed since the start, and the 90th
// after the refresh asks for the reboot.
TEST_F(Hardware, TheWatchdogResetsABoardThatStopsRefreshingIt)
{
    ASSERT_TRUE(watchdog().start(90000));
    pass(89);
    watchdog().stop();
    pass(200);
    watchdog().start(90000);
    pass(60);
    watchdog().refresh();
    pass(89);
    EXPECT_FALSE(power().rebootRequested());
    pass(1);
    EXPECT_TRUE(power().rebootRequested());
    restart();
    EXPECT_EQ(power().resetReason(), ResetReason::watchdog);
}

TEST_F(Hardware, NonVolatileMemoryOutlastsARestart)
{
    // The first two bytes are the address, high byte first, and the data follows: 11 lands at
    // 0x0170, 22 at 0x0171 and 33 at 0x0172.
    const u8 written[] = {0x01, 0x70, 11, 22, 33};
    const u8 secondByte[] = {0x01, 0x71};
    EXPECT_TRUE(i2cBus().transfer(OnBoardI2c::nonVolatileMemory, written));
    EXPECT_FALSE(i2cBus().transfer(OnBoardI2c::identity, written));
    EXPECT_FALSE(i2cBus().transfer({1, 160}, written));
    restart();

    u8 read[3] = {};
    EXPECT_TRUE(i2cBus().transfer(OnBoardI2c::nonVolatileMemory, secondByte, read));
    // Reading from 0x0171 gives 22 and 33, then the 0 of a byte that this test never wrote.
    EXPECT_THAT(read, ElementsAre(22, 33, 0));
    inputs().set("fault_i2c_bus", "yes");
    EXPECT_FALSE(i2cBus().transfer(OnBoardI2c::nonVolatileMemory, secondByte, read));
}

// Ten seconds without load are 10000 ms idle. At a load of 75, four more seconds split into 1000
// ms idle and 3000 ms busy, which makes 11000 idle in all. No time passes after the clearing, so
// busy time reads exactly 0.
TEST_F(Hardware, TheProcessorIsIdleInLockstepUnlessAnInputLoadsIt)
{
    pass(10);
    EXPECT_EQ(processor().times().idleMs, 10000u);
    inputs().set("processor_load", 75);
    pass(4);
    EXPECT_EQ(processor().times().idleMs, 11000u);
    EXPECT_EQ(processor().statistics().words[KernelStatistics::busyMsWord], 3000u);
    processor().clearStatistics();
    EXPECT_EQ(processor().statistics().words[KernelStatistics::busyMsWord], 0u);
}

} // namespace
} // namespace qd
