/*
 * Deletes and copies directory trees. The tree deletions go through one recursive function that
 * empties a directory before it removes it, and the tree copies through another that is steered by
 * a CopyRule, so the public functions mostly choose the roots, the rule and whether names with a
 * leading dot take part. A failure on one entry is remembered in the result while the loop goes on
 * with the rest. Restoring a missing directory first builds it in a staging folder and then moves
 * it into place.
 */
#include "qdCommon/Files.h"
#include "qdCommon/Text.h"

#include <limits>

namespace qd {

namespace {

enum class DotNames { Skip, Include };
enum class Existing { Replace, Keep };

// Counts down by one for each level, from a number that no real tree is deep enough to use up.
constexpr unsigned anyDepth = std::numeric_limits<unsigned>::max();

bool isSkipped(const FileInfo& entry, DotNames dotNames)
{
    return dotNames == DotNames::Skip && entry.name.starts_with('.');
}

bool isKeptRoot(std::string_view directory)
{
    return equalsIgnoreCase(directory, dataPath("")) || equalsIgnoreCase(directory, coldPath(""));
}

bool deleteBelowAndSelf(const std::string& directory, DotNames dotNames)
{
    // An empty text is a path that someone failed to build; it must not stand for the whole device.
    if (normalisePath(directory).value_or("\\") == "\\")
        return false;
    bool emptied = true;
    for (const FileInfo& entry : fileSystem().list(directory)) {
        if (isSkipped(entry, dotNames))
            continue;
        const std::string path = joinPath(directory, entry.name);
        emptied &= entry.isDirectory() ? deleteBelowAndSelf(path, dotNames) : fileDelete(path, PathKind::Absolute);
    }
    if (isKeptRoot(directory))
        return emptied;
    // The earlier failures need no check here, as the result is whether the directory itself went;
    // a missing one gives false.
    return dirExists(directory, PathKind::Absolute) && fileSystem().remove(directory);
}

// Members are initialised in this order, so patternBelow copies a pattern that the caller has set:
// {.pattern = "*.bin"} uses "*.bin" at every level.
struct CopyRule {
    std::string_view pattern = "*";
    std::string_view patternBelow = pattern;
    unsigned levelsBelow = anyDepth;
    DotNames dotNames = DotNames::Skip;
    Existing existing = Existing::Replace;
    bool withEmptyDirectories = false;
};

unsigned levelsFor(Subdirectories subdirectories, unsigned levels = anyDepth)
{
    return subdirectories == Subdirectories::Include ? levels : 0;
}

bool copyFile(const std::string& from, const std::string& to, Existing existing)
{
    // Takes a read-only mark off the old file, which could otherwise stop the copy, and shows at
    // the same time that the target exists.
    const bool exists = fileSystem().setAttributes(to, FileAttribute::normal);
    if (existing == Existing::Keep && (exists || fileSystem().info(to)))
        return true;
    return fileSystem().copy(from, to);
}

bool copyMatching(std::string_view from, std::string_view to, const CopyRule& rule)
{
    if (!normalisePath(from) || !normalisePath(to))
        return false;
    CopyRule below = rule;
    below.pattern = rule.patternBelow;
    // From 0 this wraps round to the largest value, but the rule for below is then not used.
    --below.levelsBelow;

    bool all = true;
    // The pattern selects directories as well as files: one whose name does not match is not
    // entered.
    for (const FileInfo& entry : fileSystem().list(from, rule.pattern)) {
        if (isSkipped(entry, rule.dotNames))
            continue;
        const std::string source = joinPath(from, entry.name);
        const std::string target = joinPath(to, entry.name);
        if (!entry.isDirectory()) {
            all &= copyFile(source, target, rule.existing);
        } else if (rule.levelsBelow > 0) {
            // Made before the contents, so that a directory without files is copied too.
            all &= !rule.withEmptyDirectories || fileSystem().createFolder(target);
            all &= copyMatching(source, target, below);
        }
    }
    return all;
}

/// An app's directory may be given with the data root in front; its cold copy never has that.
std::string_view relativeToDataRoot(std::string_view directory)
{
    const bool hasRoot = startsWithIgnoreCase(directory, dataRoot) && isWithin(directory, dataRoot);
    return hasRoot ? directory.substr(dataRoot.size()) : directory;
}

} // namespace

bool deleteTree(std::string_view directory, PathKind kind)
{
    return deleteBelowAndSelf(fullPath(directory, kind), DotNames::Skip);
}

bool deleteTreeAll(std::string_view directory, PathKind kind)
{
    return deleteBelowAndSelf(fullPath(directory, kind), DotNames::Include);
}

bool deleteDeployTree(std::string_view directory)
{
    return deleteBelowAndSelf(deployPath(directory), DotNames::Include);
}

bool restoreFromCold(std::string_view directory, Subdirectories subdirectories)
{
    return copyMatching(
        coldPath(relativeToDataRoot(directory)), dataPath(directory),
        {.levelsBelow = levelsFor(subdirectories), .existing = Existing::Keep, .withEmptyDirectories = true});
}

bool restoreMissingFromCold(std::string_view directory)
{
    const std::string target = dataPath(directory);
    const std::string cold = coldPath(relativeToDataRoot(directory));
    if (dirExists(target, PathKind::Absolute))
        return true;
    // Once the empty directory exists, the next call returns at the test above.
    if (!dirExists(cold, PathKind::Absolute))
        return dirCreateTree(target, PathKind::Absolute);

    // Whatever a power cut left in the staging folder is of no use: the directory it was meant for is still missing.
    const std::string stagingRoot = dataPath(coldRestoreStaging);
    const std::string staged = joinPath(stagingRoot, fileNameOf(target));
    deleteTreeAll(stagingRoot, PathKind::Absolute);
    const bool copied = fileSystem().createFolder(staged) && copyMatching(cold, staged, {.withEmptyDirectories = true});
    // A file that could not be copied is missed as it would be in place; only a staging folder that cannot be moved
    // is left for the next attempt.
    const bool moved = dirCreateTree(directoryOf(target), PathKind::Absolute) && fileSystem().move(staged, target);
    fileSystem().remove(stagingRoot);
    return copied && moved;
}

bool saveToCold(std::string_view directory, std::string_view pattern, Subdirectories subdirectories)
{
    // With subdirectories, the pattern "a*" selects files and directories at the top; in those
    // directories "*" takes the files, and the 1 level is then used up.
    return copyMatching(dataPath(directory), coldPath(relativeToDataRoot(directory)),
                        {.pattern = pattern, .patternBelow = "*", .levelsBelow = levelsFor(subdirectories, 1)});
}

bool deployToFlash(std::string_view directory, std::string_view pattern, Subdirectories subdirectories)
{
    // Names with a leading dot are deployed here, but not by deployToRoot.
    return copyMatching(deployPath(directory), flashPath(directory),
                        {.pattern = pattern, .levelsBelow = levelsFor(subdirectories), .dotNames = DotNames::Include});
}

bool deployToRoot(std::string_view directory, std::string_view pattern, Subdirectories subdirectories)
{
    return copyMatching(deployPath(directory), rootPath(directory),
                        {.pattern = pattern, .levelsBelow = levelsFor(subdirectories)});
}

bool copyTree(std::string_view from, std::string_view to)
{
    // Tested before anything is created: a target inside the source would be listed as part of it
    // and copied into itself.
    return dirExists(from, PathKind::Absolute) && !isWithin(to, from) && fileSystem().createFolder(to) &&
           copyMatching(from, to, {.dotNames = DotNames::Include, .withEmptyDirectories = true});
}

bool fileCopyTo(std::string_view source, std::string_view destination, CopyTarget target)
{
    const std::string to =
        target == CopyTarget::File ? std::string(destination) : joinPath(destination, fileNameOf(source));
    return !fileSystem().info(to) && fileSystem().copy(dataPath(source), to);
}

} // namespace qd
