#include "system/Package.h"

#include "qdCommon/Files.h"
#include "qdCommon/Text.h"

#include <fmt/core.h>

namespace qd {
namespace {

std::string majorOf(const std::string& versionPath)
{
    const std::string version = readShortText(versionPath);
    return version.substr(0, version.find('.'));
}

/// A version that does not begin with a number fits any other.
bool majorsConflict(const std::string& a, const std::string& b)
{
    return parseInt(a) != 0 && parseInt(b) != 0 && a != b;
}

/// The target is deleted with all that it holds, so it must be a folder of the flash root and no more.
bool isUsableTarget(const std::string& target)
{
    const std::string path = joinPath(flashRoot, target);
    return isPlainName(target) && !isWithin(path, deployRoot) && !endsWithIgnoreCase(target, ".exe") &&
           (!fileExists(path, PathKind::Absolute) || dirExists(path, PathKind::Absolute));
}

void checkVersion(Package& package, const std::string& name, const std::string& ownVersion)
{
    const auto require = [&](const std::string& path) {
        const bool exists = fileExists(path, PathKind::Absolute);
        if (!exists)
            package.errors.push_back(fmt::format("ERROR: {} not found", path));
        return exists;
    };
    const std::string expected = fmt::format("{}\\{}\\{}\\{}", package.hasProgram ? deployRoot : flashRoot,
                                             Package::versionsFolder, name, Package::versionFile);
    const bool expectationIsThere = !package.hasProgram || require(expected);
    if (require(ownVersion) && expectationIsThere && majorsConflict(majorOf(ownVersion), majorOf(expected)))
        package.errors.push_back(fmt::format("ERROR: {} version={}, {} flash version={}", name, majorOf(ownVersion),
                                             package.hasProgram ? "new" : "current", majorOf(expected)));
}

void addComponent(Package& package, const std::string& name)
{
    const auto own = [&](std::string_view file) { return fmt::format("{}\\{}\\{}", deployRoot, name, file); };
    std::string target = readShortText(own("TargetFolder.txt"));
    if (target.empty())
        target = name;
    if (!isUsableTarget(target))
        package.errors.push_back(fmt::format("ERROR: {} has an invalid target folder", name));
    const bool replacesData = name == "qdCold" && readShortText(own("ReplaceQdData.txt")) != "false";
    package.components.push_back({name, target, replacesData});
    package.wantsReset |= replacesData;

    if (equalsIgnoreCase(name, Package::versionsFolder)) {
        if (!package.hasProgram)
            package.errors.push_back(fmt::format("ERROR: {} component is not valid without a new Quendaris.exe", name));
        return;
    }
    if (equalsIgnoreCase(name, "web") || equalsIgnoreCase(target, "web")) {
        package.hasWeb = true;
        package.webVersion = readShortText(own(Package::versionFile));
    }
    package.wantsReset |= readShortText(own("Reset.txt")) == "true";
    checkVersion(package, name, own(Package::versionFile));
}

} // namespace

std::string readShortText(std::string_view absolutePath)
{
    u8 text[64] = {};
    fileReadFromAbs(absolutePath, text);
    return std::string(trim(textIn(text)));
}

Package Package::inspect()
{
    Package package;
    package.wantsReset = package.hasProgram = fileExists(deployPath(programName), PathKind::Absolute);
    for (const FileInfo& entry : findFilesIn(deployRoot, PathKind::Absolute))
        if (entry.isDirectory() && !entry.name.starts_with('.'))
            addComponent(package, entry.name);
    if (package.hasProgram && !package.hasWeb)
        package.errors.emplace_back("ERROR: Web component not found");
    return package;
}

} // namespace qd
