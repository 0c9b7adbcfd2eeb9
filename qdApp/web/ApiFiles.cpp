#include "qdCommon/Files.h"
#include "qdCommon/Text.h"
#include "web/Api.h"

namespace qd {
namespace {

/// The normalised path, unless it is relative or climbs anywhere.
std::optional<std::string> confined(std::string_view path)
{
    const std::string backslashed = replaceAll(path, "/", "\\") + '\\';
    if (path.empty() || !backslashed.starts_with('\\') || backslashed.find("\\..\\") != backslashed.npos)
        return std::nullopt;
    return normalisePath(path);
}

} // namespace

std::optional<std::string> confinedDevicePath(std::string_view path)
{
    return confined(path);
}

bool webAppCheckIfDirectoryPresent(std::string_view path)
{
    const auto folder = confined(path);
    return folder && dirExists(*folder, PathKind::Absolute);
}

int webAppDirectoryDelete(std::string_view path, int)
{
    const auto folder = confined(path);
    if (!folder || *folder == "\\")
        return 0;
    // Named with a final backslash, these two are emptied but stay.
    const bool isRoot = equalsIgnoreCase(*folder, dataRoot) || equalsIgnoreCase(*folder, coldRoot);
    return deleteTreeAll(isRoot ? *folder + '\\' : *folder, PathKind::Absolute);
}

bool webAppDeleteFileWithExtension(std::string_view folder, std::string_view text)
{
    const auto path = confined(folder);
    return path && deleteFilesContaining(*path, text);
}

} // namespace qd
