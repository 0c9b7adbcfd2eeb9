#include "platform/FileSystem.h"
#include "platform/FolderWatch.h"

#include "platform/Board.h"
#include "support/Folders.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <thread>

namespace qd {
namespace {

namespace hostfs = std::filesystem;
using testing::ElementsAre;

struct DeviceFiles : testing::Test {
    DeviceFiles() { switchOn(); }

    void switchOn(u32 speed = BoardOptions::stepped)
    {
        machine.reset();
        machine.emplace(BoardOptions{.root = folder.path(), .speed = speed});
    }

    static bool put(std::string_view path, std::string_view text)
    {
        return fileSystem().replace(path, bytesOfText(text));
    }

    static std::string get(std::string_view path)
    {
        const auto content = fileSystem().readAll(path);
        return content ? std::string(content->begin(), content->end()) : "(missing)";
    }

    static std::vector<std::string> names(std::string_view path, std::string_view pattern = "*")
    {
        std::vector<std::string> found;
        for (const FileInfo& entry : fileSystem().list(path, pattern))
            found.push_back(entry.name);
        return found;
    }

    hostfs::path onHost(const char* path) const { return hostfs::path(folder.path()) / "fs" / path; }
    long hostEntries(const char* path) const { return std::distance(hostfs::directory_iterator(onHost(path)), {}); }

    test::TempFolder folder;
    std::optional<Board> machine;
};

TEST(PathNames, AreNormalisedOrRefused)
{
    EXPECT_EQ(normalisePath("/Flash//x/../qdCold/"), "\\Flash\\qdCold");
    EXPECT_EQ(normalisePath(".\\web\\*.ini"), "\\web\\*.ini");
    EXPECT_EQ(normalisePath(""), "\\");
    for (const std::string_view bad : {"..", "\\a\\..\\..\\b", "a\nb", "C:\\x"})
        EXPECT_EQ(normalisePath(bad), std::nullopt) << bad;
    EXPECT_EQ(normalisePath({"a\0b", 3}), std::nullopt);

    EXPECT_TRUE(isWithin("/QDDATA/x", "\\qdData\\"));
    EXPECT_FALSE(isWithin("\\qdDataX", "\\qdData"));
    EXPECT_FALSE(isWithin("\\qdData\\..\\Flash", "\\qdData"));

    EXPECT_TRUE(matchesWildcard("noDot", "*.*"));
    EXPECT_TRUE(matchesWildcard("a.cfg.CFG", "?*.cfg"));
    EXPECT_FALSE(matchesWildcard("a.cfg.old", "*.cfg"));
}

TEST_F(DeviceFiles, NamesAreFoundInAnyCaseAndKeepTheirFirstSpelling)
{
    switchOn(1);
    ASSERT_TRUE(put("\\qdData\\Run-1\\Tube.cfg", "old"));
    ASSERT_TRUE(put("/QDDATA//run-1/tube.CFG", "new"));
    ASSERT_TRUE(put("\\qdData\\Run-1\\alarm.log", ""));
    EXPECT_EQ(get("\\qddata\\RUN-1\\TUBE.CFG"), "new");
    EXPECT_THAT(names("\\qdData\\run-1"), ElementsAre("alarm.log", "Tube.cfg"));
    EXPECT_THAT(names("\\"), ElementsAre("Flash", "qdData", "SD Card", "Temp"));

    EXPECT_FALSE(fileSystem().move("\\qdData\\Run-1\\alarm.log", "\\qdData\\Run-1\\TUBE.cfg"));
    EXPECT_TRUE(fileSystem().move("\\qdData\\Run-1\\ALARM.log", "\\temp\\a.log"));
    EXPECT_FALSE(fileSystem().remove("\\qdData\\Run-1"));
    EXPECT_FALSE(fileSystem().remove("\\"));
    EXPECT_FALSE(put("\\qdData", "over a folder"));
    EXPECT_FALSE(put("\\qdData\\*.cfg", "wild"));
}

TEST_F(DeviceFiles, NoPathLeavesTheDevice)
{
    std::ofstream(folder.path() + "/board/secret") << "secret";
    hostfs::create_directory_symlink("../../board", onHost("Temp/folder"));
    hostfs::create_symlink("../../board/secret", onHost("Temp/file"));

    for (const char* path :
         {"\\..\\board\\secret", "\\Temp\\folder\\secret", "\\Temp\\FOLDER\\secret", "\\Temp\\file"}) {
        EXPECT_EQ(get(path), "(missing)") << path;
        EXPECT_FALSE(fileSystem().open(path)) << path;
        EXPECT_FALSE(fileSystem().remove(path)) << path;
        put(path, "x");
    }
    EXPECT_EQ(hostfs::file_size(folder.path() + "/board/secret"), 6u);
}

TEST_F(DeviceFiles, ACreatedFileAppearsWholeAtCloseOrSync)
{
    put("\\a\\f", "old");
    File file = fileSystem().create("\\a\\f");
    file.write(bytesOfText("new"));
    EXPECT_EQ(get("\\a\\f"), "old");
    EXPECT_THAT(names("\\a"), ElementsAre("f"));
    EXPECT_TRUE(file.sync());
    file.write(bytesOfText("er"));
    EXPECT_EQ(get("\\a\\f"), "newer");

    file = fileSystem().create("\\a\\f");
    file.discard();
    EXPECT_EQ(get("\\a\\f"), "newer");
    EXPECT_EQ(hostEntries("a"), 1);
}

// A replaced file is kept beside its successor and written over as the next draft, unless the program still reads it.
TEST_F(DeviceFiles, AReaderOfAReplacedFileKeepsItsBytesAndTheFolderOnlyTheFile)
{
    put("\\a\\f", "first");
    File reader = fileSystem().open("\\a\\f");
    for (const char* text : {"second", "third", "fourth", "fifth"})
        put("\\a\\f", text);
    std::array<u8, 8> read{};
    EXPECT_EQ(reader.readAt(0, read), 5u);
    EXPECT_EQ(std::string(read.begin(), read.begin() + 5), "first");
    reader.close();
    EXPECT_EQ(get("\\a\\f"), "fifth");
    EXPECT_THAT(names("\\a"), ElementsAre("f"));
    EXPECT_LE(hostEntries("a"), 2) << "the file and one spare";

    machine.reset();
    EXPECT_EQ(hostEntries("a"), 1) << "the spares go at the shutdown";
}

// A site of many apps replaces hundreds of files in turn. Each is written over a spare of its own, and the spares of a
// folder share one descriptor of the host; at most 192 of the files keep two open between their replacements, those
// replaced last.
TEST_F(DeviceFiles, HundredsOfFilesReplacedInTurnEachKeepASpare)
{
    constexpr int files = 300, folders = 20;
    const auto descriptors = [] { return std::distance(hostfs::directory_iterator("/proc/self/fd"), {}); };
    const auto hostFiles = [&] {
        long count = 0;
        for (int f = 0; f < folders; ++f)
            count += hostEntries(("d" + std::to_string(f)).c_str());
        return count;
    };
    const long before = descriptors();
    for (const char* text : {"first", "second", "third"})
        for (int n = 0; n < files; ++n)
            ASSERT_TRUE(put("\\d" + std::to_string(n % folders) + "\\f" + std::to_string(n), text));
    EXPECT_EQ(hostFiles(), 2 * files);
    EXPECT_LE(descriptors() - before, folders + 2 + 2 * 192);
    EXPECT_EQ(get("\\d7\\f147"), "third");

    machine.reset();
    EXPECT_EQ(hostFiles(), files);
}

// Each folder that holds spares keeps a descriptor open: across many folders they stay well within what a host lets
// a program have (often 1024), and the files beyond them are replaced as well, without a spare.
TEST_F(DeviceFiles, SparesInManyFoldersKeepFewDescriptors)
{
    constexpr int folders = 300;
    const auto descriptors = [] { return std::distance(hostfs::directory_iterator("/proc/self/fd"), {}); };
    const long before = descriptors();
    for (const char* text : {"first", "second", "third"})
        for (int n = 0; n < folders; ++n)
            ASSERT_TRUE(put("\\many\\d" + std::to_string(n) + "\\f", text));
    EXPECT_LE(descriptors() - before, 128 + 2 + 2 * 128) << "the folders, and the two files of each one's spare";
    const auto hostFiles = [&] {
        long count = 0;
        for (int n = 0; n < folders; ++n)
            count += hostEntries(("many/d" + std::to_string(n)).c_str());
        return count;
    };
    EXPECT_EQ(hostFiles(), folders + 128) << "a spare in each folder that may keep one";
    for (int n = 0; n < folders; ++n)
        EXPECT_EQ(get("\\many\\d" + std::to_string(n) + "\\f"), "third") << n;
    machine.reset();
    EXPECT_EQ(hostFiles(), folders);

    // A folder's descriptor goes with its last spare.
    switchOn();
    const long again = descriptors();
    for (int n = 0; n < folders; ++n)
        ASSERT_TRUE(put("\\many\\d" + std::to_string(n) + "\\f", "fourth"));
    EXPECT_GT(descriptors() - again, 100);
    for (int n = 0; n < folders; ++n)
        ASSERT_TRUE(fileSystem().remove("\\many\\d" + std::to_string(n) + "\\f"));
    EXPECT_LE(descriptors() - again, 2);
}

// The spare still holds an older version: a draft written over it shows and keeps only its own bytes.
TEST_F(DeviceFiles, ADraftWrittenOverASpareHoldsOnlyItsOwnBytes)
{
    put("\\a\\f", "a long first version");
    put("\\a\\f", "second");
    File file = fileSystem().create("\\a\\f");
    EXPECT_EQ(file.size(), 0u);
    file.write(bytesOfText("new"));
    std::array<u8, 32> read{};
    EXPECT_EQ(file.readAt(0, read), 3u);
    EXPECT_EQ(file.size(), 3u);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(get("\\a\\f"), "new");

    file = fileSystem().create("\\a\\f");
    file.write(bytesOfText("0123456789"));
    ASSERT_TRUE(file.resize(4));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(get("\\a\\f"), "0123");
    EXPECT_EQ(fileSystem().info("\\a\\f")->size, 4u);

    // Nor do the spares stand in the way of removing or moving what they were kept for.
    put("\\b\\c\\g", "1");
    put("\\b\\c\\g", "2");
    EXPECT_TRUE(fileSystem().move("\\b\\c\\g", "\\b\\g"));
    EXPECT_TRUE(fileSystem().remove("\\b\\c"));
    put("\\b\\g", "3");
    EXPECT_TRUE(fileSystem().remove("\\b\\g"));
    EXPECT_TRUE(fileSystem().remove("\\b"));
    EXPECT_FALSE(hostfs::exists(onHost("b")));

    // Even when the folder moves while the draft is open.
    put("\\m\\f", "1");
    file = fileSystem().create("\\m\\f");
    file.write(bytesOfText("2"));
    EXPECT_TRUE(fileSystem().move("\\m", "\\n"));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(get("\\n\\f"), "2");
    EXPECT_TRUE(fileSystem().remove("\\n\\f"));
    EXPECT_TRUE(fileSystem().remove("\\n"));
}

// Where a draft over a spare skips bytes or grows, it holds zeros there, as a new file would.
TEST_F(DeviceFiles, ADraftOverASpareGrowsWithZeros)
{
    const std::string expected = std::string(4, '\0') + "Z";
    const std::function<void(File&)> ways[] = {
        [](File& file) { file.writeAt(4, bytesOfText("Z")); },
        [](File& file) {
            file.resize(4);
            file.writeAt(4, bytesOfText("Z"));
        },
    };
    for (size_t way = 0; way < std::size(ways); ++way) {
        const std::string path = "\\g" + std::to_string(way);
        put(path, "an older and longer version");
        put(path, "x");
        File file = fileSystem().create(path);
        ways[way](file);
        std::array<u8, 32> read{};
        EXPECT_EQ(file.size(), 5u) << way;
        EXPECT_EQ(std::string(read.begin(), read.begin() + file.readAt(0, read)), expected) << way;
        ASSERT_TRUE(file.close()) << way;
        EXPECT_EQ(get(path), expected) << way;
    }
}

// Placing a draft asks the host nothing that it told already, unless the file changed while the draft was open: a
// writer that grew the old file leaves a longer spare, and permissions changed meanwhile still pass to the new file.
TEST_F(DeviceFiles, AFileChangedWhileItsDraftIsOpenIsLookedAtAgain)
{
    put("\\a\\f", "old");
    put("\\a\\f", "x");
    File draft = fileSystem().create("\\a\\f");
    File writer = fileSystem().open("\\a\\f");
    writer.write(bytesOfText("a much longer text"));
    writer.close();
    draft.write(bytesOfText("new"));
    ASSERT_TRUE(draft.close());
    EXPECT_EQ(get("\\a\\f"), "new");
    put("\\a\\f", "y"); // over the spare that the writer grew
    EXPECT_EQ(get("\\a\\f"), "y");

    draft = fileSystem().create("\\a\\f");
    fileSystem().restrictToOwner("\\a\\f");
    draft.write(bytesOfText("secret"));
    ASSERT_TRUE(draft.close());
    EXPECT_EQ(hostfs::status(onHost("a/f")).permissions(), hostfs::perms::owner_read | hostfs::perms::owner_write);
}

// The old file grows while its draft is open, with nothing that the program does after the draft was made: a writer
// that had it open before, or the host. The spare that it becomes is as long as it grew, and the next draft written
// over it, of the length that the old file had, keeps none of those bytes.
TEST_F(DeviceFiles, AnOldFileThatGrewUnseenMakesASpareOfItsRealLength)
{
    const std::function<void(File&, const hostfs::path&)> ways[] = {
        [](File& writer, const hostfs::path&) {
            writer.write(bytesOfText("a much longer text"));
            writer.close();
        },
        [](File&, const hostfs::path& onHost) { std::ofstream(onHost, std::ios::app) << "a much longer text"; },
    };
    for (size_t way = 0; way < std::size(ways); ++way) {
        const std::string path = "\\grew\\f" + std::to_string(way);
        put(path, "old");
        put(path, "x");
        File writer = fileSystem().open(path);
        File draft = fileSystem().create(path);
        ways[way](writer, onHost(("grew/f" + std::to_string(way)).c_str()));
        writer.close();
        draft.write(bytesOfText("new"));
        ASSERT_TRUE(draft.close()) << way;
        EXPECT_EQ(get(path), "new") << way;
        put(path, "y"); // over the spare that grew
        EXPECT_EQ(get(path), "y") << way;
    }
}

// The files of a target stay open between its replacements, and the host puts another file in its place: that file,
// not the one held open, becomes the spare, and the versions after it are whole.
TEST_F(DeviceFiles, AFileThatTheHostPutInPlaceBetweenReplacementsIsNotTakenForTheOneHeldOpen)
{
    for (const char* text : {"1", "2", "3", "4"})
        ASSERT_TRUE(put("\\h\\f", text));
    std::ofstream(onHost("h/from-host")) << "from the host, and longer";
    hostfs::rename(onHost("h/from-host"), onHost("h/f"));
    EXPECT_EQ(get("\\h\\f"), "from the host, and longer");
    for (const char* text : {"5", "6", "7", "8"}) {
        ASSERT_TRUE(put("\\h\\f", text));
        EXPECT_EQ(get("\\h\\f"), text);
        EXPECT_EQ(fileSystem().info("\\h\\f")->size, 1u);
    }
    EXPECT_LE(hostEntries("h"), 2);
}

// A file that the host put in place of the old one while the draft was open becomes the spare: one that a reader has
// open is not written over.
TEST_F(DeviceFiles, AFileThatTheHostPutInPlaceKeepsItsBytesForItsReader)
{
    put("\\h\\f", "old");
    File draft = fileSystem().create("\\h\\f");
    std::ofstream(onHost("h/from-host")) << "from the host";
    hostfs::rename(onHost("h/from-host"), onHost("h/f"));
    File reader = fileSystem().openToRead("\\h\\f");
    draft.write(bytesOfText("new"));
    ASSERT_TRUE(draft.close());
    put("\\h\\f", "next");
    std::array<u8, 32> read{};
    EXPECT_EQ(std::string(read.begin(), read.begin() + reader.readAt(0, read)), "from the host");
    EXPECT_EQ(get("\\h\\f"), "next");
}

TEST_F(DeviceFiles, APowerCutLeavesTheOldFileOrTheNewOne)
{
    bool finished = false;
    for (u64 writes = 0; !finished; ++writes) {
        put("\\a\\f", "old");
        EXPECT_LE(hostEntries("a"), 2) << "the file and its spare: the last cut's draft is swept away";
        fileSystem().faults().cutPowerAfter(writes);
        File file = fileSystem().create("\\a\\f");
        file.write(bytesOfText("first "));
        file.write(bytesOfText("second"));
        finished = file.close();
        switchOn();
        EXPECT_EQ(get("\\a\\f"), finished ? "first second" : "old");
    }
}

// The draft is written over a spare that holds a longer, older version, in a folder whose other files keep spares on
// the same descriptor: a cut at any step leaves the old file or the new one, the others as they were, no spare in
// sight, and the next start replaces the file as ever.
TEST_F(DeviceFiles, APowerCutWhileADraftIsWrittenOverASpareLeavesTheOldFileOrTheNewOne)
{
    const std::function<void(File&)> ways[] = {
        [](File& file) { file.write(bytesOfText("new")); },
        [](File& file) {
            file.write(bytesOfText("new and more"));
            file.resize(3);
        },
        [](File& file) {
            file.writeAt(2, bytesOfText("w"));
            file.writeAt(0, bytesOfText("ne"));
        },
    };
    for (size_t way = 0; way < std::size(ways); ++way) {
        bool finished = false;
        for (u64 writes = 0; !finished; ++writes) {
            for (const char* text : {"first", "an older and much longer version", "old"})
                for (const char* path : {"\\s\\f", "\\s\\g"})
                    ASSERT_TRUE(put(path, text));
            fileSystem().faults().cutPowerAfter(writes);
            File file = fileSystem().create("\\s\\f");
            ways[way](file);
            finished = file.close();
            switchOn();
            EXPECT_EQ(get("\\s\\f"), finished ? "new" : "old") << way << " after " << writes;
            EXPECT_EQ(get("\\s\\g"), "old") << way << " after " << writes;
            EXPECT_THAT(names("\\s"), ElementsAre("f", "g"));
            ASSERT_TRUE(put("\\s\\f", "next"));
            EXPECT_EQ(get("\\s\\f"), "next");
            EXPECT_LE(hostEntries("s"), 4) << "the files and their spares: the cut's draft is swept away";
        }
    }
}

// Files replaced lately keep their spares open; then the host moves their folder away and puts a copy in its place,
// spares and all, or removes it and makes it again. The next version goes to the folder that the path leads to now,
// not through a file held open in the old one: a cut at any step leaves the old file or the new one there.
TEST_F(DeviceFiles, AFolderThatTheHostMovedOrMadeAgainGetsTheNewVersionOrKeepsTheOld)
{
    const std::function<void()> hostWays[] = {
        [this] {
            hostfs::copy(onHost("s"), onHost("copy"), hostfs::copy_options::recursive);
            hostfs::rename(onHost("s"), onHost("away"));
            hostfs::rename(onHost("copy"), onHost("s"));
        },
        [this] {
            hostfs::remove_all(onHost("s"));
            hostfs::create_directory(onHost("s"));
            for (const char* name : {"s/f", "s/g"})
                std::ofstream(onHost(name)) << "old";
        },
    };
    for (size_t way = 0; way < std::size(hostWays); ++way) {
        bool finished = false;
        for (u64 writes = 0; !finished && writes < 16; ++writes) {
            hostfs::remove_all(onHost("away"));
            for (const char* text : {"first", "an older and much longer version", "old"})
                for (const char* path : {"\\s\\f", "\\s\\g"})
                    ASSERT_TRUE(put(path, text));
            hostWays[way]();
            fileSystem().faults().cutPowerAfter(writes);
            File file = fileSystem().create("\\s\\f");
            file.write(bytesOfText("new"));
            finished = file.close();
            switchOn();
            EXPECT_EQ(get("\\s\\f"), finished ? "new" : "old") << way << " after " << writes;
            EXPECT_EQ(get("\\s\\g"), "old") << way << " after " << writes;
            ASSERT_TRUE(put("\\s\\f", "next"));
            ASSERT_TRUE(put("\\s\\f", "last"));
            EXPECT_EQ(get("\\s\\f"), "last") << way << " after " << writes;
        }
        EXPECT_TRUE(finished) << way;
    }
}

TEST_F(DeviceFiles, APowerCutTakesBackWhatWasNotSynced)
{
    put("\\log", "0123");
    put("\\cut", "abcdef");
    File log = fileSystem().open("\\log");
    log.writeAt(0, bytesOfText("A"));
    fileSystem().open("\\LOG").sync();
    log.writeAt(2, bytesOfText("BBBB"));
    fileSystem().open("\\cut").resize(2);

    fileSystem().faults().cutPowerAfter(0);
    EXPECT_FALSE(log.sync());
    EXPECT_FALSE(fileSystem().remove("\\cut"));
    EXPECT_EQ(get("\\log"), "A123");
    EXPECT_EQ(get("\\cut"), "abcdef");
}

TEST_F(DeviceFiles, AFailedWriteOrAFullDiskKeepsTheOldFile)
{
    put("\\f", "old");
    File file = fileSystem().create("\\f");
    fileSystem().faults().failWriteAfter(0);
    EXPECT_EQ(file.write(bytesOfText("lost")), 0u);
    EXPECT_EQ(file.write(bytesOfText("rest")), 4u);
    EXPECT_FALSE(file.close());

    ASSERT_TRUE(put("\\f", "old")); // the same again, which leaves a spare for the next draft
    fileSystem().faults().setDiskFull(true);
    EXPECT_FALSE(put("\\f", "new"));
    EXPECT_EQ(fileSystem().space().free, 0u);
    EXPECT_EQ(get("\\f"), "old");
    EXPECT_TRUE(fileSystem().remove("\\f"));
}

// From the fourth version on, a draft is written through the spare held open since the last replacement, or through
// one opened again after a sync placed the version before: each version shows its own bytes, length, device time and
// permissions, a shorter one none of the longer one's tail.
TEST_F(DeviceFiles, VersionsWrittenThroughAHeldSpareShowTheirOwnLengthTimeAndRights)
{
    const char* const versions[] = {"a long first version", "2nd", "a long third version", "4", "fifth", "", "7"};
    LocalSeconds time = 1'000'000'000;
    for (size_t n = 0; n < std::size(versions); ++n) {
        setLocalTime(time += 60);
        if (n == 4)
            fileSystem().restrictToOwner("\\h\\f");
        if (n == 3) { // placed by a sync, and closed after
            File file = fileSystem().create("\\h\\f");
            file.write(bytesOfText(versions[n]));
            ASSERT_TRUE(file.sync());
            ASSERT_TRUE(file.close());
        } else {
            ASSERT_TRUE(put("\\h\\f", versions[n])) << n;
        }
        EXPECT_EQ(get("\\h\\f"), versions[n]) << n;
        const auto info = fileSystem().info("\\h\\f");
        EXPECT_EQ(info->size, std::string_view(versions[n]).size()) << n;
        EXPECT_EQ(info->modified, time) << n;
        EXPECT_EQ(hostfs::file_size(onHost("h/f")), std::string_view(versions[n]).size()) << n;
        if (n >= 4) {
            EXPECT_EQ(hostfs::status(onHost("h/f")).permissions(),
                      hostfs::perms::owner_read | hostfs::perms::owner_write)
                << n;
        }
    }
}

TEST_F(DeviceFiles, ProtectionOutlivesReplacementAndCopying)
{
    put("\\key", "");
    fileSystem().restrictToOwner("\\key");
    put("\\key", "secret");
    fileSystem().copy("\\key", "\\Flash\\key");
    for (const char* path : {"key", "Flash/key"})
        EXPECT_EQ(hostfs::status(onHost(path)).permissions(), hostfs::perms::owner_read | hostfs::perms::owner_write);

    fileSystem().setAttributes("\\key", FileAttribute::readOnly);
    EXPECT_FALSE(fileSystem().open("\\key"));
    EXPECT_FALSE(put("\\key", "other"));
    EXPECT_FALSE(fileSystem().remove("\\key"));
    EXPECT_EQ(get("\\key"), "secret");
}

TEST_F(DeviceFiles, WritesCarryTheDeviceTimeAndChangeTheFingerprint)
{
    setLocalTime(1'000'000'000);
    put("\\a\\b\\f", "1");
    sleepMs(5000);
    EXPECT_EQ(fileSystem().info("\\a\\b\\f")->modified, 1'000'000'000u);

    const auto flat = fileSystem().fingerprint("\\a", false);
    for (const char* text : {"2", "3"}) {
        const auto deep = fileSystem().fingerprint("\\a", true);
        fileSystem().open("\\a\\b\\f").write(bytesOfText(text));
        EXPECT_NE(fileSystem().fingerprint("\\a", true), deep);
    }
    EXPECT_EQ(fileSystem().fingerprint("\\a", false), flat);
    EXPECT_EQ(fileSystem().fingerprint("\\none", false), std::nullopt);
}

TEST_F(DeviceFiles, ThreadsThatSpellANameDifferentlyShareOneFile)
{
    const auto writeAll = [](std::string prefix) {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(put(prefix + std::to_string(i), prefix));
    };
    std::thread other(writeAll, "\\DIR\\FILE");
    writeAll("\\dir\\file");
    other.join();
    EXPECT_EQ(names("\\", "dir").size(), 1u);
    EXPECT_EQ(names("\\dir").size(), 50u);
}

TEST_F(DeviceFiles, AWatchedFolderTellsOfEveryChangeFromTheProgramOrTheHostAndOfNothingElse)
{
    FolderWatch watch("\\maps");
    EXPECT_TRUE(watch.mayHaveChanged()); // missing: only a look can tell
    EXPECT_TRUE(watch.mayHaveChanged());
    fileSystem().createFolder("\\maps\\sub");
    EXPECT_TRUE(watch.mayHaveChanged()); // watched from now on
    EXPECT_FALSE(watch.mayHaveChanged());

    put("\\maps\\sub\\deeper", "not this folder's");
    put("\\elsewhere", "nor this");
    EXPECT_FALSE(watch.mayHaveChanged());

    const auto changes = [&](const std::function<void()>& change) {
        change();
        return watch.mayHaveChanged() && !watch.mayHaveChanged();
    };
    EXPECT_TRUE(changes([] { put("\\maps\\a.mrm", "1"); }));
    EXPECT_TRUE(changes([] { fileSystem().open("\\maps\\a.mrm").write(bytesOfText("2")); }));
    EXPECT_TRUE(changes([&] { std::ofstream(onHost("maps/b.mrm")) << "from the host"; }));
    EXPECT_TRUE(changes([] { fileSystem().remove("\\maps\\b.mrm"); }));

    // A folder that goes and comes back is watched again.
    hostfs::remove_all(onHost("maps"));
    EXPECT_TRUE(watch.mayHaveChanged());
    EXPECT_TRUE(watch.mayHaveChanged());
    fileSystem().createFolder("\\maps");
    EXPECT_TRUE(watch.mayHaveChanged());
    EXPECT_TRUE(changes([] { put("\\maps\\c.mrm", "3"); }));

    // So is one that another folder replaces by a rename, and it is that one whose changes are told.
    fileSystem().createFolder("\\new");
    EXPECT_FALSE(watch.mayHaveChanged());
    hostfs::rename(onHost("maps"), onHost("old"));
    hostfs::rename(onHost("new"), onHost("maps"));
    EXPECT_TRUE(watch.mayHaveChanged());
    EXPECT_TRUE(watch.mayHaveChanged()); // watched again
    EXPECT_TRUE(changes([] { put("\\maps\\d.mrm", "4"); }));
}

} // namespace
} // namespace qd
