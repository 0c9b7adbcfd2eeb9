/*
 * Exercises the file helpers on a test file system with backslash paths, where relative names
 * belong under \qdData. The tests put files in place, call one helper and then look at what is
 * there, including what must have been left alone. Some switch on faults such as a full disk, to
 * see that a failed call keeps the old content.
 */
#include "WithFiles.h"
#include "qdCommon/Collections.h"

namespace qd {
namespace {

using Files = test::WithFiles;

TEST(Paths, JoinUnderTheirRootOrAreRefused)
{
    // Empty and "\" both mean the root itself. A path already under the root is kept with its own
    // letter case, but \qdDataOld shares just the first letters with it and so is joined below.
    // Any of these that climbs with ".." is refused, with either kind of slash, and a refused path
    // stays refused when joined again.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "\\qdData\\"},
        {"\\", "\\qdData\\"},
        {"a.cfg", "\\qdData\\a.cfg"},
        {"\\QDDATA\\a.cfg", "\\QDDATA\\a.cfg"},
        {"\\qdDataOld\\a", "\\qdData\\qdDataOld\\a"},
        {"..\\Flash", refusedPath},
        {"\\qdData\\..\\Flash", refusedPath},
        {"a/../../Flash", refusedPath},
        {refusedPath, refusedPath},
    };
    for (const auto& [path, joined] : cases)
        EXPECT_EQ(dataPath(path), joined) << path;
    EXPECT_EQ(dataPathJoin("\\Run-1", "\\a"), "\\qdData\\Run-1\\a");
    EXPECT_EQ(dataPathJoin("Run-1", "a"), "\\qdData\\Run-1\\a");
    EXPECT_EQ(rootPath("a"), "\\a");
}

TEST_F(Files, AreSizedWrittenAndReadAtOffsets)
{
    // Writing to a file that does not exist writes 0 bytes and does not create it, while
    // fileCreateSized makes the missing folders too.
    EXPECT_EQ(fileWriteTo("a\\b\\f", bytesOfText("x")), 0u);
    File file = fileCreateSized("a\\b\\f", 100'000);
    file.write(bytesOfText("head"));
    // The position stands at 4 after "head", so the mark lands right behind it. The size stays at
    // 100,000, since these writes fall inside it.
    EXPECT_EQ(fileWriteAt(file, bytesOfText("!"), currentPosition), 1u);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(fileSizeOfIn("a\\b", "f"), 100'000u);

    EXPECT_EQ(fileWriteTo("a\\b\\f", bytesOfText("E"), 1), 1u);
    fileSystem().faults().setDiskFull(true);
    // The failed creation must leave the existing file as it was, which the reading below
    // confirms.
    EXPECT_FALSE(fileCreateSized("a\\b\\f", 10));
    fileSystem().faults().cutPowerAfter(0);
    u8 read[8];
    EXPECT_EQ(fileReadFrom("a\\b\\f", read), 8u);
    EXPECT_EQ(textIn(read), "hEad!");
}

TEST_F(Files, AreListedAndPrunedByName)
{
    // Three of the five are listed: the name with a leading dot is passed over, and e.tmp is a
    // directory. "B.tmp" in the middle shows that the order ignores case.
    for (const char* name : {"c.tmp", "B.tmp", "a.tmp", ".d.tmp", "e.tmp\\inner"})
        put(joinPath("\\Temp", name));
    const CStringSort names = listFiles("\\Temp\\*.tmp");
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names.GetAt(1).ToNarrow(), "B.tmp");
    EXPECT_EQ(listFiles("\\Temp\\*.*", EntryKind::Directories).GetSize(), 1);

    // Age is judged by name: c.tmp was written first, yet it is the one kept.
    EXPECT_EQ(pruneOldestFiles("\\Temp\\*.tmp", 1), 2u);
    EXPECT_TRUE(exists("\\Temp\\c.tmp"));
    EXPECT_TRUE(deleteFilesContaining("\\Temp", "c.t"));
    EXPECT_EQ(countFiles("\\Temp", PathKind::Absolute), 1u);
}

TEST_F(Files, DeletingATreeStaysInsideIt)
{
    put("\\qdData\\a\\b\\f");
    put("\\qdData\\dotted\\.f");
    put("\\Flash\\keep");
    fileSetAttributes("a\\b\\f", FileAttribute::readOnly);

    // Each of these leads out of the data root or names no folder at all, and must be refused
    // before anything is deleted.
    EXPECT_FALSE(deleteTree("..\\Flash"));
    EXPECT_FALSE(deleteTree(dataPath("..")));
    EXPECT_FALSE(deleteTree("", PathKind::Absolute));
    EXPECT_FALSE(fileDelete("..\\Flash\\keep"));
    EXPECT_TRUE(exists("\\Flash\\keep") && fileExists("a\\b\\f"));

    // The file with a leading dot is left by deleteTree, so the folder cannot go. deleteTreeAll
    // takes such files as well.
    EXPECT_FALSE(deleteTree("dotted"));
    EXPECT_TRUE(deleteTreeAll("dotted"));
    // An empty relative path empties the data root but keeps the root folder itself.
    EXPECT_TRUE(deleteTree(""));
    EXPECT_TRUE(dirExists("") && findFilesIn("").empty());
    // A file that is already absent counts as deleted.
    EXPECT_TRUE(fileDelete("missing"));
}

TEST_F(Files, ColdStorageSavesOneLevelDownAndRestoresWhatIsMissing)
{
    for (const char* name : {"a.cfg", "sub\\b.map", "sub\\deep\\c.map"})
        put(dataPathJoin("App", name), "saved");
    put("\\Flash\\qdCold\\App\\a.cfg", "stale");
    // Replaces the stale copy and takes sub\b.map, but sub\deep lies two levels down and is not
    // saved.
    EXPECT_TRUE(saveToCold("\\App", "*.*", Subdirectories::Include));
    EXPECT_EQ(get("\\Flash\\qdCold\\App\\a.cfg"), "saved");
    EXPECT_FALSE(exists("\\Flash\\qdCold\\App\\sub\\deep"));

    deleteTree("App");
    // Restoring fills gaps: this newer file must not be overwritten by the saved one.
    put("\\qdData\\App\\a.cfg", "current");
    EXPECT_TRUE(restoreFromCold("\\App", Subdirectories::Include));
    EXPECT_EQ(get("\\qdData\\App\\a.cfg"), "current");
    EXPECT_EQ(get("\\qdData\\App\\sub\\b.map"), "saved");

    fileSystem().faults().setDiskFull(true);
    // The source now reads "current", so "saved" in the cold copy proves that the failed save did
    // not touch it.
    EXPECT_FALSE(saveToCold("\\App", "*.cfg"));
    EXPECT_EQ(get("\\Flash\\qdCold\\App\\a.cfg"), "saved");
}

TEST_F(Files, AMissingDirectoryIsRestoredWholeInOneMove)
{
    for (const char* name : {"a.cfg", "sub\\deep\\b.map"})
        put(joinPath("\\Flash\\qdCold\\Wells\\North", name), "saved");
    fileSystem().createFolder("\\Flash\\qdCold\\Wells\\North\\empty");
    // A remnant of an interrupted restore. It must not be carried into the restored folder, and
    // the staging folder must be gone afterwards.
    put("\\qdData\\.restoring\\North\\left.cfg", "from a cut");
    EXPECT_TRUE(restoreMissingFromCold("\\Wells\\North"));
    EXPECT_EQ(get("\\qdData\\Wells\\North\\sub\\deep\\b.map"), "saved");
    EXPECT_TRUE(dirExists("\\Wells\\North\\empty"));
    EXPECT_FALSE(fileExists("\\Wells\\North\\left.cfg"));
    EXPECT_FALSE(dirExists(coldRestoreStaging));

    put("\\qdData\\Wells\\North\\a.cfg", "current");
    fileDelete("\\Wells\\North\\sub\\deep\\b.map");
    // The directory exists now, so nothing is restored, not even the file just deleted from it.
    // This differs from restoreFromCold, which fills in single files.
    EXPECT_TRUE(restoreMissingFromCold("\\Wells\\North"));
    EXPECT_EQ(get("\\qdData\\Wells\\North\\a.cfg"), "current");
    EXPECT_FALSE(fileExists("\\Wells\\North\\sub\\deep\\b.map"));

    // With no cold copy to take from, an empty directory is made and the call succeeds.
    EXPECT_TRUE(restoreMissingFromCold("\\Fresh"));
    EXPECT_TRUE(dirExists("\\Fresh") && findFilesIn("\\Fresh").empty());
}

TEST_F(Files, DeploymentReplacesButASingleCopyDoesNot)
{
    put("\\Flash\\Deploy\\web\\x\\y\\page", "new");
    put("\\Flash\\web\\x\\y\\page", "old");
    // Unlike a save to cold storage, this reaches files more than one level down.
    EXPECT_TRUE(deployToFlash("web", "*.*", Subdirectories::Include));
    EXPECT_EQ(get("\\Flash\\web\\x\\y\\page"), "new");

    put("\\qdData\\a\\f");
    EXPECT_TRUE(fileCopyTo("a\\f", "\\SD Card\\out", CopyTarget::Directory));
    // The copy before made this file, and a copy to a file that exists is refused.
    EXPECT_FALSE(fileCopyTo("a\\f", "\\SD Card\\out\\f", CopyTarget::File));
}

// The folder is missing at first, and is later removed and made again, so that the host's watch of it is lost.
TEST_F(Files, AWatchReportsEachChangeOnce)
{
    // Each step pairs a change with whether it must be reported. The one inside sub is not,
    // because the watch covers a single level.
    const std::pair<std::function<void()>, bool> steps[] = {
        {[&] { put("\\qdData\\Shared\\users", "appears"); }, true},
        {[&] { put("\\qdData\\Shared\\users", "changes"); }, true},
        {[&] { dirCreateTree("Shared\\sub"); }, true},
        {[&] { put("\\qdData\\Shared\\sub\\below", "x"); }, false},
        {[&] { fileDelete("Shared\\users"); }, true},
        {[&] { deleteTreeAll("Shared"); }, true},
        {[&] { put("\\qdData\\Shared\\users", "again"); }, true},
        {[&] { put("\\qdData\\Shared\\users", "and again"); }, true},
    };
    DirectoryWatch watch;
    EXPECT_FALSE(watchDirectoryFlat(watch, "Shared"));
    for (size_t step = 0; step < std::size(steps); ++step) {
        steps[step].first();
        EXPECT_EQ(watchDirectoryFlat(watch, "Shared"), steps[step].second) << step;
        // Asking again without a change must give false, so the call before has used up the
        // report.
        EXPECT_FALSE(watchDirectoryFlat(watch, "Shared")) << step;
    }
}

} // namespace
} // namespace qd
