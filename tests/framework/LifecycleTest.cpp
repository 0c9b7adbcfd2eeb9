/*
 * Runs a simulated device through starts, restarts, power cuts and removals, and checks what
 * becomes of its apps, their files, options and threads. Most tests put a probe app on a fresh
 * device, where it lands in slot 4 with the directory \Probe-1, then disturb the device and look
 * at registers, the app table, the file system or the system log. Power-cut tests repeat one
 * operation with the cut falling a write later at each pass, so that the break is tried at many
 * points. Slot numbers count from 0, while the functions for app names, table texts and options
 * count from 1, hence the "+ 1" in their calls.
 */
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "framework/AppTableFiles.h"
#include "framework/ProbeApp.h"
#include "platform/BatteryStore.h"
#include "platform/Display.h"
#include "platform/TickDevice.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"
#include "support/TestDevice.h"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <thread>

namespace qd {
namespace {

using test::ProbeApp;

struct Lifecycle : testing::Test {
    // Age 0 is the newest line; higher ages go back in time.
    static std::string newestLogLine() { return std::string(readSystemLog(0).value().message()); }
    // Thread 0 is the probe's own thread and 1 the shared one; both add one to their count at a
    // tick.
    static u32 ticks(u8 slot, u32 thread) { return regU32({slot, ProbeApp::ticksArray, thread}); }

    test::TestDevice device{test::addProbeApp};
};

TEST_F(Lifecycle, AFreshDeviceStartsWithTheDefaultTable)
{
    EXPECT_EQ(newestLogLine(), "Startup Complete.");
    EXPECT_THAT(display().line(0), testing::StartsWith("Quendaris.exe Startup"));
    // That is 254 records of 66 bytes.
    EXPECT_EQ(fileSizeOf(appTableFile), 16764u);
    EXPECT_EQ(getAppCount(), 254u);
    // The app count itself is the answer when no app has the type, so a caller must compare with
    // the count before using the result as a slot.
    EXPECT_EQ(findAppOfType(ProbeApp::type), 254u);
}

TEST_F(Lifecycle, AppsAndTheirOptionsComeBackAfterARestart)
{
    const u8 first = device.addApp(ProbeApp::type);
    const u8 second = device.addApp(ProbeApp::type);
    // The delay holds back only the app's own thread: of the 20 ticks below it counts 20 - 8 = 12,
    // while the shared thread counts all 20 for the same app.
    saveAppOptions("wait=18.0,delay=8", second);
    // Nothing in the catalog makes type 200, so the slot must still read as empty after the
    // restart.
    createAppInSlot(9, static_cast<AppType>(200));
    device.restart();
    device.step(20);

    EXPECT_EQ(getAppNameString(second + 1), "Operations-2");
    EXPECT_EQ(getAppTableText(second + 1), "Dir = \\Probe-2");
    EXPECT_EQ(readAppTableRecord(9).value().type, AppType::None);
    EXPECT_EQ(ticks(first, 0), 20u);
    EXPECT_EQ(ticks(second, 0), 12u);
    EXPECT_EQ(ticks(second, 1), 20u);
    // The path is resolved and compared without regard to case before the owner is sought. The
    // next check guards against a bare prefix match: \Probe-20 begins with \Probe-2 but is not
    // inside it.
    EXPECT_EQ(findAppByPath("\\qdData\\x\\..\\probe-2\\a.cfg"), second);
    EXPECT_EQ(findAppByPath("\\qdData\\Probe-20"), 0u);
}

TEST_F(Lifecycle, RemovingAnAppTakesItsFilesOptionsAndThreads)
{
    const size_t threadsBefore = namedThreads().size();
    const u8 slot = device.addApp(ProbeApp::type);
    saveAppOptions("delay=1", slot);
    // One thread of the app's own and one shared thread, which starts with its first member and
    // must end with its last.
    EXPECT_EQ(namedThreads().size(), threadsBefore + 2);
    device.removeApp(slot);
    EXPECT_FALSE(dirExists("\\Probe-1"));
    EXPECT_EQ(readAppOptions(slot + 1), "");
    EXPECT_EQ(namedThreads().size(), threadsBefore);
}

TEST_F(Lifecycle, AnAppInUseIsDeletedOnlyWhenItsUserIsDone)
{
    const u8 slot = device.addApp(ProbeApp::type);
    // Holding this reference keeps the app object and its directory alive through the removal.
    AppRef user = getApp(slot);
    device.removeApp(slot);
    EXPECT_EQ(user->GetType(), ProbeApp::type);
    EXPECT_TRUE(dirExists("\\Probe-1"));
    // Dropping the last reference only permits the deletion; a step of the device has to follow
    // before the directory is expected to be gone.
    user = AppRef();
    device.step();
    EXPECT_FALSE(dirExists("\\Probe-1"));
}

// Roots, shared folders, paths that climb with "..", wildcards, the table's own file and overlong
// names are all refused as directories, and the app falls back to its default \Probe-1. Removing
// it at the end of each pass frees that name for the next one; otherwise the fallback would get
// another number.
TEST_F(Lifecycle, NoAppIsGivenADirectoryThatHoldsOthersData)
{
    const std::string tooLong(70, 'x');
    for (const std::string_view hostile :
         std::initializer_list<std::string_view>{"\\", "\\Shared", "\\a\\..\\shared\\", "..", "\\..\\Flash", "\\qdData",
                                                 "\\*", "\\appTable.cfg", "\\.restoring\\x", tooLong}) {
        createAppInSlot(4, ProbeApp::type, std::string("Dir = ").append(hostile));
        EXPECT_EQ(getApp(4)->AppDir(), "\\Probe-1") << hostile;
        device.removeApp(4);
    }
    createAppInSlot(4, ProbeApp::type, "Dir = \\Wells");
    // With its slashes turned, its last one dropped and case ignored, this is the directory that
    // slot 4 already has, so the new app gets a numbered one beside it.
    createAppInSlot(5, ProbeApp::type, "Dir = /wells/");
    EXPECT_EQ(getApp(5)->AppDir(), "\\wells-2");
}

// The second app is placed first above and then below the directory of slot 4. Removing it must
// not delete a tree that contains, or lies within, the directory of an app that stays.
TEST_F(Lifecycle, RemovingAnAppSparesTheFilesOfOneAboveOrBelowIt)
{
    createAppInSlot(4, ProbeApp::type, "Dir = \\Wells\\North");
    fileReplace("\\Wells\\North\\Logs\\daily.log", bytesOfText("x"));
    for (const char* record : {"Dir = \\wells", "Dir = \\Wells\\North\\Logs"}) {
        createAppInSlot(5, ProbeApp::type, record);
        device.removeApp(5);
        EXPECT_TRUE(fileExists("\\Wells\\North\\Logs\\daily.log")) << record;
    }
}

TEST_F(Lifecycle, RemovingTheAppOfTheDataRootSparesWhatItHolds)
{
    createAppInSlot(0, ProbeApp::type, "Dir = \\");
    // Slot 0 may have the root, which slot 4 is denied in an earlier test. Without it the checks
    // below would prove nothing, so the test stops here.
    ASSERT_EQ(getApp(0)->AppDir(), "\\");
    fileReplace("\\Shared\\users.cfg", bytesOfText("x"));
    device.removeApp(0);
    EXPECT_TRUE(fileExists("\\Shared\\users.cfg"));
    EXPECT_TRUE(fileExists(appTableFile));
}

TEST_F(Lifecycle, ALongDirectoryRecordKeepsItsZeroAndSparesItsNeighbour)
{
    // This call counts slots from 1, so the text goes into the record at index 4, and the record
    // at index 5 read below is the neighbour that an overrun would hit.
    EXPECT_TRUE(setAppTableText(5, std::string(70, 'x')));
    EXPECT_EQ(getAppTableText(5), std::string(64, 'x'));
    // The last byte of the written record: 64 characters are kept of the 70 and the closing zero
    // stays in place.
    EXPECT_EQ(fileReadAll(appTableFile).value()[5 * sizeof(AppTableRecord) - 1], 0);
    EXPECT_EQ(readAppTableRecord(5).value().type, AppType::None);
}

// Makes no expectation of its own; it passes if nothing crashes or hangs while two threads read
// and write a slot whose app is made and removed 30 times. The readers' results are ignored
// because the slot may be empty at that moment.
TEST_F(Lifecycle, AppsComeAndGoWhileOtherThreadsReadThem)
{
    std::atomic<bool> done = false;
    const auto read = [&] {
        while (!done) {
            ticks(4, 0);
            writeRegFloat({4, RegTypeFLOAT, 0}, 1);
            // Counts from 1, so this is slot 4 again.
            getAppNameString(5);
            std::this_thread::yield();
        }
    };
    std::thread readers[] = {std::thread(read), std::thread(read)};
    for (int round = 0; round < 30; ++round) {
        device.addApp(ProbeApp::type);
        device.step();
        device.removeApp(4);
    }
    // Must come before the joins, or the readers would never leave their loops.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
}

/// The boot flag that each app of the probe's type found when it was made.
std::vector<u32> bootFlagsSeen;

void addProbeAppThatSeesTheBootFlag(AppCatalog& catalog)
{
    // Sets the maker directly instead of using add, so that the flag is read at the moment the app
    // is constructed, in the middle of a start.
    catalog.makers[ProbeApp::type] = [](const AppSetup& setup) {
        bootFlagsSeen.push_back(getRegistryFlag(RegistryFlag::boot));
        return std::make_unique<ProbeApp>(setup);
    };
}

TEST(LifecycleOfStarts, AStartThatDiedIsTriedAgainUntilThreeInARowHaveDied)
{
    test::TestDevice device{addProbeAppThatSeesTheBootFlag};
    const u8 slot = device.addApp(ProbeApp::type);
    // Gives the lines oldest first: a count of 2 reads age 1 and then age 0.
    const auto newestLines = [](u32 count) {
        std::vector<std::string> lines;
        for (u32 age = count; age-- > 0;)
            lines.emplace_back(readSystemLog(age).value().message());
        return lines;
    };
    // What a cut left while the flag counted the starts in a row that had not completed.
    for (const u32 unfinished : {1u, 2u}) {
        SCOPED_TRACE(unfinished);
        device.cutPower();
        // Set after the cut and before the boot, so the next start finds it as if left by starts
        // that died.
        setRegistryFlag(RegistryFlag::boot, unfinished);
        bootFlagsSeen.clear();
        device.boot();
        EXPECT_EQ(getAppType(slot), ProbeApp::type);
        // The start counts itself before it makes apps: with 1 left behind, the app sees 2. A
        // single entry also shows that the app was made once.
        EXPECT_EQ(bootFlagsSeen, std::vector{unfinished + 1});
        EXPECT_EQ(newestLines(2),
                  (std::vector<std::string>{
                      fmt::format("Last start never completed ({} in a row), starting again.", unfinished),
                      "Startup Complete."}));
        // Only a completed start clears the count, which ends the row of failures.
        EXPECT_EQ(getRegistryFlag(RegistryFlag::boot), 0u);
    }

    device.cutPower();
    // Three dead starts in a row are the limit: the next one makes no apps and goes to the Device
    // Loader instead.
    setRegistryFlag(RegistryFlag::boot, 3);
    bootFlagsSeen.clear();
    device.boot();
    EXPECT_EQ(getAppCount(), 0u);
    EXPECT_TRUE(bootFlagsSeen.empty());
    EXPECT_EQ(newestLines(1), std::vector<std::string>{"Exit Startup, Entering Device Loader."});
    device.restart();
    // The start into the loader ended the row, so this one counts from the beginning and the app
    // is made again.
    EXPECT_EQ(bootFlagsSeen, std::vector{1u});
    EXPECT_EQ(newestLines(1), std::vector<std::string>{"Startup Complete."});
}

// Both flags are set before the first step. That step must pass without a reboot, and the second
// must bring exactly one, after which the device runs again.
TEST_F(Lifecycle, TheShutdownFlagCountsDownAndTheResetFlagReboots)
{
    setRegistryFlag(RegistryFlag::reset, 1);
    setRegistryFlag(RegistryFlag::shutdown, 99);
    device.step();
    EXPECT_EQ(device.reboots(), 0u);
    device.step();
    EXPECT_EQ(device.reboots(), 1u);
    EXPECT_TRUE(device.isRunning());
}

TEST_F(Lifecycle, ADeadTickRebootsTheBoard)
{
    device.addApp(ProbeApp::type);
    tickDevice().setFailing(true);
    // The bound of 10 makes a reboot that never comes fail the test instead of hanging it.
    EXPECT_TRUE(device.stepUntil([&] { return device.reboots() == 1; }, 10));
}

TEST_F(Lifecycle, ClosingTheTickAtShutdownIsNoFailure)
{
    device.addApp(ProbeApp::type);
    device.step(5);
    device.shutDown();
    // A closed tick ends the waiting threads just as a dead one might; the newest line staying the
    // same shows that shutdown was not logged as a failure.
    EXPECT_EQ(newestLogLine(), "Startup Complete.");
}

TEST_F(Lifecycle, AColdStartThatLosesPowerGoesOnAtTheNextStart)
{
    device.addApp(ProbeApp::type);
    fileReplace("\\Probe-1\\well.cfg", bytesOfText("x"));
    saveToCold("", "*.*", Subdirectories::Include);
    // Each pass lets one more write through before the power goes, from 1 to 11, so the copy from
    // cold storage is broken off at different points.
    for (u64 writes = 1; writes < 12; ++writes) {
        device.shutDown();
        deleteTree(dataRoot, PathKind::Absolute);
        // Armed after the data root is emptied, so that the writes counted are those of the
        // rebuilding and not those of the deletion.
        fileSystem().faults().cutPowerAfter(writes);
        CqdBaseApp(true).InitDirectories();
        dirCreateTree("\\Probe-1");
        device.restart();
        EXPECT_EQ(getAppType(4), ProbeApp::type) << writes;
        EXPECT_TRUE(fileExists("\\Probe-1\\well.cfg")) << writes;
    }
    // Once a restore has completed, an ordinary start must not copy again, or files deleted on
    // purpose would come back.
    fileDelete("\\Probe-1\\well.cfg");
    device.restart();
    EXPECT_FALSE(fileExists("\\Probe-1\\well.cfg"));
}

// The cell that kept the data folder kept the battery stores: a start that finds the folder gone finds no store either,
// or an app would take back counts that belong to nothing that the cold copy restores.
TEST_F(Lifecycle, AColdStartFindsNoBatteryStore)
{
    const u8 counted[] = {1, 2, 3};
    BatteryStore("slot-4", sizeof counted).save(7, counted);
    device.restart();
    // Loads with the same name, size and key as the last check, which shows that the later failure
    // comes from the cold start and not from a mismatch.
    EXPECT_TRUE(BatteryStore("slot-4", sizeof counted).load(7)) << "an ordinary start keeps it";
    device.shutDown();
    deleteTree(dataRoot, PathKind::Absolute);
    device.restart();
    EXPECT_FALSE(BatteryStore("slot-4", sizeof counted).load(7));
}

TEST_F(Lifecycle, AnAppRestoredFromColdStorageComesBackWholeOrNotAtAll)
{
    constexpr const char* saved[] = {"a.cfg", "b.cfg", "c.cal", "sub\\d.map"};
    const u8 slot = device.addApp(ProbeApp::type);
    for (const char* name : saved)
        fileReplace(dataPathJoin("\\Probe-1", name), bytesOfText(name));
    // Saved while the app still has all four files; this copy is what the creations below restore
    // from.
    saveToCold("\\Probe-1", "*.*", Subdirectories::Include);
    const auto restoredFiles = [&] {
        return std::ranges::count_if(saved,
                                     [](const char* name) { return fileExists(dataPathJoin("\\Probe-1", name)); });
    };

    bool finished = false;
    // Lets 0, 1, 2 and more writes through until a creation finishes with power to spare, so the
    // loop covers the break points without knowing how many writes a restore takes.
    for (u64 writes = 0; !finished; ++writes) {
        device.removeApp(slot);
        deleteTree("\\Probe-1");
        fileSystem().faults().cutPowerAfter(writes);
        createAppInSlot(slot, ProbeApp::type);
        // Read right after the creation, before the test's own cut and boot below.
        finished = !fileSystem().faults().powerIsCut();
        device.cutPower();
        device.boot();
        // Either all four files are back or the directory must be gone; and without all four, the
        // slot must not hold a probe app, which would run on part of its files.
        const bool whole = restoredFiles() == std::ssize(saved);
        EXPECT_EQ(dirExists("\\Probe-1"), whole) << writes;
        EXPECT_TRUE(whole || getAppType(slot) != ProbeApp::type) << writes;
    }
    EXPECT_EQ(getAppType(slot), ProbeApp::type);
    // The files hold their own names, so this also proves that the content came back under the
    // right path.
    EXPECT_EQ(textIn(fileReadAll("\\Probe-1\\sub\\d.map").value()), "sub\\d.map");
}

TEST_F(Lifecycle, TheFactoryCopyFillsAnEmptyDevice)
{
    device.shutDown();
    deleteTree(dataRoot, PathKind::Absolute);
    // Without the cold copy as well, the factory folder is the only source left.
    deleteTree(coldRoot, PathKind::Absolute);
    // Four empty records put the app into slot 4. The length of this table, not the default 254,
    // gives the count of 5 below.
    const AppTableRecord table[] = {{}, {}, {}, {}, {ProbeApp::type, "Dir = \\Wells"}};
    fileReplace("\\Flash\\Factory\\qdCold\\appTable.cfg", bytesOf(table), PathKind::Absolute);
    for (const char* name : {"Wells\\well.cfg", "Shared\\users\\list.cfg"})
        fileReplace(std::string("\\Flash\\Factory\\qdCold\\") + name, bytesOfText("x"), PathKind::Absolute);
    device.boot();

    EXPECT_EQ(getRegistryFlag(RegistryFlag::factoryConfig), 1u);
    EXPECT_EQ(getAppCount(), 5u);
    EXPECT_TRUE(fileExists("\\Wells\\well.cfg"));
    EXPECT_TRUE(fileExists("\\Shared\\users\\list.cfg"));
}

TEST_F(Lifecycle, AHeadedFileIsOnlyReadWholeAndByItsOwnType)
{
    const AppRef app = getApp(device.addApp(ProbeApp::type));
    u32 block = 300;
    ASSERT_TRUE(app->SaveCfgBlock("a.cfg", bytesOf(block)));
    // The file opens with 18, the code of Operations, and ends with the block, low byte first: 300
    // is 0x2C + 1 * 256.
    EXPECT_THAT(fileReadAll("\\Probe-1\\a.cfg").value(), testing::ElementsAre(18, 1, 0, 0x2C, 1, 0, 0));

    // Asks for 8 bytes where the file has 4: the load must fail and leave the caller's value as it
    // was.
    u64 larger = 7;
    EXPECT_FALSE(app->LoadCfgBlock("a.cfg", writableBytesOf(larger)));
    EXPECT_EQ(larger, 7u);
    // Puts another type's code at the head, after which the block must be refused although its
    // size fits.
    fileWriteTo("\\Probe-1\\a.cfg", bytesOf(AppType::Trend));
    EXPECT_FALSE(app->LoadCfgBlock("a.cfg", writableBytesOf(block)));

    File file = app->CreateCfg("\\Probe-1\\b.cfg");
    fileSystem().faults().failWriteAfter(1);
    EXPECT_FALSE(CqdBaseApp::WriteRecord(file, bytesOf(block), 1, 1));
}

} // namespace
} // namespace qd
