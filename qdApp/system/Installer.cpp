#include "system/Installer.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "platform/Display.h"
#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "system/Package.h"
#include "system/SystemApp.h"

#include <fmt/core.h>

namespace qd {
namespace {

constexpr PathKind absolute = PathKind::Absolute;
constexpr std::string_view program = "\\Flash\\Quendaris.exe";
constexpr std::string_view newProgram = "\\Flash\\QuendarisNew.exe";
constexpr std::string_view oldProgram = "\\Flash\\QuendarisOld.exe";
constexpr std::string_view statusFile = "\\Flash\\status.txt";
constexpr std::string_view partNumberFile = "\\Flash\\Deploy\\FlashPartNumber";
/// Everything is copied here first, so that a copy that fails has replaced nothing.
constexpr std::string_view stagingFolder = "\\Flash\\Deploy\\.staged";
constexpr std::string_view stagedDataRoot = "\\qdCold";

constexpr RegAddr installedWebVersion(0, 0, 27);
constexpr RegAddr resetCommand(0, 7, 5);

/// The board's file operations give no reason; this is the general one of the log's error codes.
constexpr u32 failureCode = 0x1F;

template <class... Arguments>
void log(fmt::format_string<Arguments...> format, Arguments&&... arguments)
{
    logSystemMessage("- " + fmt::format(format, std::forward<Arguments>(arguments)...));
}

void showLcdLines(std::string_view first, std::string_view second = {})
{
    display().show(0, first);
    display().show(1, second);
}

std::string_view beforeComma(std::string_view text)
{
    return text.substr(0, text.find(','));
}

/// Each step that can fail reports its error and returns false.
class Installer {
public:
    explicit Installer(CsysApp& system) : system_(system) {}

    InstallResult run()
    {
        log("Installing Deploy folder items");
        log("initial free space = {}", system_.GetFlashFreeSpace());
        pruneOldestFiles(deployPath("*.tmp"), 0);
        log("free space after *.tmp delete = {}", system_.GetFlashFreeSpace());
        const std::string oldWebVersion = regString(installedWebVersion);

        if (!(checkTransfer() && checkPartNumber() && checkComponents() && stageProgram() && stageComponents() &&
              replaceProgram() && replaceComponents())) {
            dropStaged();
            log("installation aborted due to errors");
            return InstallResult::Nothing;
        }
        recordVersions();
        log("done.");
        return finish(oldWebVersion);
    }

private:
    static constexpr std::string_view heading = "New Components Detected:";

    bool fail(std::string_view message)
    {
        log("{}", message);
        system_.SetDeployStatus(message, CsysApp::DeployStatus::Error);
        return false;
    }

    /// Whoever fills the deployment folder sets the status to 0 first, and to 1 or 2 when all of it has arrived.
    bool checkTransfer()
    {
        if (!fileExists(statusFile, absolute))
            return fail(fmt::format("ERROR: {} not found", statusFile));
        const std::string status = readShortText(statusFile);
        if (status == "1" || status == "2")
            return true;
        fail("ERROR: The previous deployment failed to complete");
        log("ERROR: status.txt = {}", status);
        return false;
    }

    bool checkPartNumber()
    {
        if (!fileExists(partNumberFile, absolute))
            return fail("ERROR: FlashPartNumber file not found in deploy folder");
        const std::string accepted = readShortText(partNumberFile);
        return accepted.find(basePartNumber) != accepted.npos ||
               fail(fmt::format("ERROR: FlashPartNumber={}, Quendaris.exe part={}", accepted, programPartNumber));
    }

    bool checkComponents()
    {
        package_ = Package::inspect();
        if (!package_.components.empty())
            log("{}", heading);
        for (const std::string& error : package_.errors)
            fail(error);
        if (package_.errors.empty())
            showLcdLines(heading);
        return package_.errors.empty();
    }

    static void announce(std::string_view item)
    {
        const std::string line = fmt::format("Installing {}...", item);
        showLcdLines(heading, line);
        log("{}", line);
    }

    bool stageProgram()
    {
        constexpr u64 spareRoom = 100'000;
        if (!package_.hasProgram)
            return true;
        const std::string source = deployPath(Package::programName);
        const u32 size = fileSizeOf(source, absolute);
        announce(Package::programName);
        log("size of new Quendaris.exe = {}", size);
        if (system_.GetFlashFreeSpace() < size + spareRoom)
            return fail("ERROR: insufficient flash space");
        for (const std::string_view leftOver : {newProgram, oldProgram})
            if (!fileDelete(leftOver, absolute))
                return fail(fmt::format("ERROR:failed to delete {}: {:x}", fileNameOf(leftOver), failureCode));
        if (!fileSystem().copy(source, newProgram)) {
            log("ERROR:failed to copy Quendaris.exe: {:x}, {:x}", failureCode, fileAttributes(program, absolute));
            return fail("ERROR: failed to copy Quendaris.exe");
        }
        log("free space after qd.exe copy = {}", system_.GetFlashFreeSpace());
        return true;
    }

    bool stageComponents()
    {
        deleteTreeAll(stagingFolder, absolute);
        for (const Package::Component& component : package_.components) {
            announce(component.name);
            const std::string source = joinPath(deployRoot, component.name);
            if (!copyTree(source, joinPath(stagingFolder, component.name)) ||
                (component.replacesData && !(deleteIfThere(stagedDataRoot) && copyTree(source, stagedDataRoot))))
                return fail(fmt::format("ERROR: failed to copy {}", component.name));
        }
        return true;
    }

    bool rename(std::string_view from, std::string_view to)
    {
        if (fileMove(from, to, absolute)) {
            renamed_.emplace_back(from, to);
            return true;
        }
        undoRenames(); // first, since the error is recorded in the data root, which may have been moved
        const std::string what = fmt::format("failed to rename {} to {}", fileNameOf(from), fileNameOf(to));
        log("ERROR:{}: {:x}, {:x}", what, failureCode, fileAttributes(program, absolute));
        return fail("ERROR: " + what);
    }

    /// A program must never be left with the components of another.
    void undoRenames()
    {
        for (; !renamed_.empty(); renamed_.pop_back())
            fileMove(renamed_.back().second, renamed_.back().first, absolute);
    }

    bool replaceProgram()
    {
        return !package_.hasProgram ||
               ((!fileExists(program, absolute) || rename(program, oldProgram)) && rename(newProgram, program));
    }

    bool replaceComponents()
    {
        for (const Package::Component& component : package_.components) {
            const std::string target = joinPath(flashRoot, component.target);
            if (!replaceFolder(target, joinPath(stagingFolder, component.name)) ||
                (component.replacesData && !replaceDataRoot()))
                return false;
        }
        return true;
    }

    /// A component that comes without a program, and for the first time, sets the version that later ones must fit.
    void recordVersions() const
    {
        for (const Package::Component& component : package_.components) {
            const std::string recorded =
                fmt::format("{}\\{}\\{}\\{}", flashRoot, Package::versionsFolder, component.name, Package::versionFile);
            if (!package_.hasProgram && !fileExists(recorded, absolute))
                fileSystem().copy(joinPath(joinPath(flashRoot, component.target), Package::versionFile), recorded);
        }
    }

    /// The old folder is only moved aside, to go with the deployment folder.
    bool replaceFolder(std::string_view folder, std::string_view replacement)
    {
        const std::string aside = fmt::format("{}\\.replaced-{}", stagingFolder, renamed_.size());
        return (!dirExists(folder, absolute) || rename(folder, aside)) && rename(replacement, folder);
    }

    bool replaceDataRoot()
    {
        constexpr std::string_view systemLog = "System.log";
        fileSystem().copy(dataPath(systemLog), joinPath(stagedDataRoot, systemLog));
        return replaceFolder(dataRoot, stagedDataRoot);
    }

    static bool deleteIfThere(std::string_view folder)
    {
        return !dirExists(folder, absolute) || deleteTreeAll(folder, absolute);
    }

    static void dropStaged()
    {
        fileDelete(newProgram, absolute);
        deleteIfThere(stagingFolder);
        deleteIfThere(stagedDataRoot);
    }

    InstallResult finish(std::string_view oldWebVersion)
    {
        // Without its part number, what a power cut leaves of the package can never be installed.
        if (!fileDelete(partNumberFile, absolute) || !deleteIfThere(deployRoot)) {
            fail("ERROR: failed to delete deploy folder.");
            return InstallResult::InstalledButFolderRemains;
        }
        system_.SetDeployStatus(package_.hasWeb
                                    ? fmt::format("SUCCESS: Upgraded web {} to {}", beforeComma(oldWebVersion),
                                                  beforeComma(package_.webVersion))
                                    : "SUCCESS: Upgrade successful (web not included)",
                                CsysApp::DeployStatus::Success);
        log("free space upon completion = {}", system_.GetFlashFreeSpace());
        if (!package_.wantsReset)
            return InstallResult::Installed;
        log("Resetting System For Installed Items");
        showLcdLines("Resetting System...");
        writeRegU8(resetCommand, 1);
        return InstallResult::InstalledAndResetting;
    }

    CsysApp& system_;
    Package package_;
    std::vector<std::pair<std::string, std::string>> renamed_; ///< from and to, oldest first
};

} // namespace

InstallResult runDeploymentInstaller()
{
    fileDelete(oldProgram, absolute);
    const auto system = getAppAs<CsysApp>(0);
    return system && dirExists(deployRoot, absolute) ? Installer(*system).run() : InstallResult::Nothing;
}

} // namespace qd
