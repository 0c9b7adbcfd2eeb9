/*
 * Checks how a deployment package under \Flash\Deploy reaches the flash of a test device. Each
 * test lays out an installed program and a package with `prepare`, then starts the installer
 * through a restart or calls it directly on the running device. The outcome is read from the
 * installer's result, the status register and the files. The last three tests find out how writes
 * behave by repeating the same installation with a fault at one write after another, so `prepare`
 * has to restore the starting point in each round.
 */
#include "system/Installer.h"
#include "system/SystemDevice.h"

namespace qd {
namespace {

/// By path below "\Flash". Without a content, the file is left out.
using Files = std::map<std::string, std::optional<std::string>>;

struct Installer : test::SystemDevice {
    static void put(const Files& files)
    {
        // An entry without content writes nothing, so its file is absent merely because `prepare`
        // has deleted its folder beforehand.
        for (const auto& [path, content] : files)
            if (content)
                fileReplace(flashPath(path), bytesOfText(*content), PathKind::Absolute);
    }
    static std::optional<std::string> flashFile(std::string_view path)
    {
        return fileReadText(flashPath(path), PathKind::Absolute);
    }
    /// An installed program with its pages, and a good package of new pages with the given changes.
    static void prepare(Files changes = {})
    {
        // Pages and packages of an earlier round would otherwise mix with the new ones, for
        // example a new.html that has already been installed.
        for (const char* folder : {"Deploy", "web", "QdExeInfo"})
            deleteTreeAll(flashPath(folder), PathKind::Absolute);
        fileDelete(flashPath("status.txt"), PathKind::Absolute);
        // `insert` keeps keys that are already in the map, so the caller's changes win over these
        // defaults. With {"status.txt", std::nullopt}, the default "1" is not taken and `put` then
        // leaves the file out.
        changes.insert({{"Quendaris.exe", "old program"},
                        {"web\\Version.txt", "2.0,a"},
                        {"web\\old.html", "old"},
                        {"QdExeInfo\\web\\Version.txt", "2.0"},
                        {"status.txt", "1"},
                        {"Deploy\\FlashPartNumber", "1234567," + std::string(programPartNumber)},
                        {"Deploy\\web\\Version.txt", "2.1,b"},
                        {"Deploy\\web\\pages\\new.html", "new"}});
        put(changes);
    }
    static std::string status() { return regString({0, 0, 28}); }
    static bool packageIsThere() { return dirExists(deployRoot, PathKind::Absolute); }

    // The information about the new program allows pages 2.5 while the package's own pages are
    // 2.1. The two share the major version 2, which is what the installer compares.
    const Files newProgram = {{"Deploy\\Quendaris.exe", "new program"}, {"Deploy\\QdExeInfo\\web\\Version.txt", "2.5"}};
};

TEST_F(Installer, NewPagesAreInstalledAtTheNextStartWithoutAReset)
{
    prepare({{"Deploy\\half.tmp", "x"}});
    // No test code calls the installer here: the start of the program runs it.
    device.restart();
    // The message takes the part of each Version.txt before the comma: "2.0,a" becomes 2.0.
    EXPECT_EQ(status(), "SUCCESS: Upgraded web 2.0 to 2.1");
    EXPECT_EQ(regU8({0, 7, 26}), 1);
    EXPECT_EQ(flashFile("web\\pages\\new.html"), "new");
    // The web folder is replaced as a whole and not merged, so a page missing from the package
    // disappears.
    EXPECT_EQ(flashFile("web\\old.html"), std::nullopt);
    EXPECT_FALSE(packageIsThere());
    // Restarts made by the test are not in this count, which holds the reboots that the program
    // asked for.
    EXPECT_EQ(device.reboots(), 0u);
}

TEST_F(Installer, ANewProgramGoesOntoTheFlashAndResetsTheDevice)
{
    prepare(newProgram);
    device.restart();
    EXPECT_EQ(device.reboots(), 1u);
    EXPECT_EQ(flashFile("Quendaris.exe"), "new program");
    EXPECT_EQ(flashFile("QuendarisOld.exe"), std::nullopt);
    EXPECT_EQ(flashFile("QdExeInfo\\web\\Version.txt"), "2.5");
}

TEST_F(Installer, AColdImageBecomesTheDataRootAndKeepsTheLog)
{
    // A relative path lies in the data root, so this file must vanish when the image takes the
    // root's place.
    fileReplace("left.cfg", bytesOfText("x"));
    prepare({{"Deploy\\qdCold\\Version.txt", "1.0"}, {"Deploy\\qdCold\\site.cfg", "site"}});
    EXPECT_EQ(runDeploymentInstaller(), InstallResult::InstalledAndResetting);
    EXPECT_EQ(fileReadText("site.cfg"), "site");
    EXPECT_EQ(flashFile("qdCold\\site.cfg"), "site");
    EXPECT_EQ(flashFile("QdExeInfo\\qdCold\\Version.txt"), "1.0");
    EXPECT_FALSE(fileExists("left.cfg"));
    // The line was logged by the boot before the installation, so finding it shows that the log
    // outlived the exchange of the data root.
    EXPECT_EQ(linesOf("Startup Complete."), 1);
}

TEST_F(Installer, AWrongPartialOrHostilePackageChangesNothing)
{
    const std::string badTarget = "ERROR: web has an invalid target folder";
    // Each case spoils one aspect of the good package and names the beginning of the expected
    // error. Empty braces as content make an empty optional, not an empty text, so they leave the
    // file out as `std::nullopt` does.
    const std::pair<Files, std::string> cases[] = {
        {{{"status.txt", std::nullopt}}, "ERROR: \\Flash\\status.txt not found"},
        {{{"status.txt", "0"}}, "ERROR: The previous deployment failed to complete"},
        {{{"Deploy\\FlashPartNumber", std::nullopt}}, "ERROR: FlashPartNumber file not found in deploy folder"},
        {{{"Deploy\\FlashPartNumber", "1234567"}}, "ERROR: FlashPartNumber=1234567, Quendaris.exe part="},
        {{{"Deploy\\web\\Version.txt", std::nullopt}}, "ERROR: \\Flash\\Deploy\\web\\Version.txt not found"},
        {{{"Deploy\\web\\Version.txt", "3.0"}}, "ERROR: web version=3, current flash version=2"},
        {{{"Deploy\\Quendaris.exe", "x"}, {"Deploy\\QdExeInfo\\web\\Version.txt", "4.0"}},
         "ERROR: web version=2, new flash version=4"},
        {{{"Deploy\\QdExeInfo\\web\\Version.txt", "2.0"}}, "ERROR: QdExeInfo component is not valid without a new"},
        {{{"Deploy\\Quendaris.exe", "x"}, {"Deploy\\web\\Version.txt", {}}, {"Deploy\\web\\pages\\new.html", {}}},
         "ERROR: Web component not found"},
        {{{"Deploy\\web\\TargetFolder.txt", ".."}}, badTarget},
        {{{"Deploy\\web\\TargetFolder.txt", "."}}, badTarget},
        {{{"Deploy\\web\\TargetFolder.txt", "deploy"}}, badTarget},
        {{{"Deploy\\web\\TargetFolder.txt", "../qdData"}}, badTarget},
        {{{"Deploy\\web\\TargetFolder.txt", "status.txt"}}, badTarget},
    };
    for (const auto& [changes, error] : cases) {
        prepare(changes);
        EXPECT_EQ(runDeploymentInstaller(), InstallResult::Nothing);
        EXPECT_THAT(status(), testing::StartsWith(error));
        EXPECT_EQ(flashFile("web\\old.html"), "old") << error;
        EXPECT_EQ(flashFile("Quendaris.exe"), "old program");
        EXPECT_TRUE(packageIsThere());
    }
}

TEST_F(Installer, AFailedWriteLeavesAllOfTheOldSoftwareOrAllOfTheNew)
{
    prepare(newProgram);
    // A first installation without faults counts the writes. The loop then repeats it once for
    // each of them, with the failure placed one write later every time.
    const u64 before = fileSystem().faults().writeCount();
    runDeploymentInstaller();
    const u64 writes = fileSystem().faults().writeCount() - before;

    for (u64 failing = 0; failing < writes; ++failing) {
        prepare(newProgram);
        fileSystem().faults().failWriteAfter(failing);
        const InstallResult result = runDeploymentInstaller();
        // A failure that is still armed would strike in the next round's `prepare` and spoil its
        // starting point.
        fileReplace("uses up the failure if the installer did not", {});
        // The result decides which state is expected. Program and version information must match
        // it together, since a new program beside old information would be a mixture.
        const bool isOld = result == InstallResult::Nothing;
        EXPECT_EQ(flashFile("Quendaris.exe"), isOld ? "old program" : "new program") << failing;
        EXPECT_EQ(flashFile("QdExeInfo\\web\\Version.txt"), isOld ? "2.0" : "2.5") << failing;
        if (isOld) {
            EXPECT_THAT(status(), testing::StartsWith("ERROR")) << failing;
            EXPECT_EQ(flashFile("web\\old.html"), "old") << failing;
            EXPECT_TRUE(packageIsThere());
        } else {
            EXPECT_EQ(flashFile("web\\pages\\new.html"), "new") << failing;
        }
    }
}

TEST_F(Installer, AColdImageThatFailsLeavesTheDataRoot)
{
    InstallResult result = InstallResult::Nothing;
    // The count of writes is not measured here. The check after the loop shows that 200 rounds are
    // enough to get past the failures that stop the installation.
    for (u64 failing = 0; failing < 200; ++failing) {
        // A successful round replaces the data root and this file with it, so it is written anew
        // each time.
        fileReplace("totals.dat", bytesOfText("x"));
        prepare({{"Deploy\\qdCold\\Version.txt", "1.0"}});
        fileSystem().faults().failWriteAfter(failing);
        result = runDeploymentInstaller();
        if (result == InstallResult::Nothing) {
            EXPECT_TRUE(fileExists("totals.dat")) << failing;
        }
        fileReplace("uses up the failure if the installer did not", {});
    }
    EXPECT_EQ(result, InstallResult::InstalledAndResetting);
}

TEST_F(Installer, APowerCutAtAnyWriteEndsWithTheWholePackageInstalled)
{
    const Files package = {{"Deploy\\Charts\\Version.txt", "1.0"}, {"Deploy\\Charts\\Axis.txt", "axis"}};
    prepare(package);
    const u64 before = fileSystem().faults().writeCount();
    runDeploymentInstaller();
    const u64 writes = fileSystem().faults().writeCount() - before;

    for (u64 done = 0; done < writes; ++done) {
        prepare(package);
        fileSystem().faults().cutPowerAfter(done);
        runDeploymentInstaller();
        // The cut ends the run in the middle of its work, and the boot that follows has to finish
        // the installation from what reached the flash.
        device.cutPower();
        device.boot();
        EXPECT_EQ(flashFile("Charts\\Axis.txt"), "axis") << done;
        EXPECT_EQ(flashFile("web\\pages\\new.html"), "new") << done;
    }
}

} // namespace
} // namespace qd
