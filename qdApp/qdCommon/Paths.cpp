#include "qdCommon/Paths.h"

#include "platform/FileSystem.h"
#include "platform/LetterCase.h"

namespace qd {

namespace {

constexpr std::string_view separators = "\\/";

bool startsWithSeparator(std::string_view path)
{
    return path.find_first_of(separators) == 0;
}

/// By whole names: "\qdDataOld" does not begin with "\qdData".
bool startsWithRoot(std::string_view path, std::string_view root)
{
    return startsWithIgnoreCase(path, root) &&
           (path.size() == root.size() || startsWithSeparator(path.substr(root.size())));
}

std::string under(std::string_view root, std::string_view path)
{
    if (!root.empty() && startsWithRoot(path, root))
        return std::string(normalisePath(path.substr(root.size())) ? path : refusedPath);
    return normalisePath(path) ? joinPath(root, path) : std::string(refusedPath);
}

} // namespace

std::string dataPath(std::string_view path)
{
    return under(dataRoot, path);
}

std::string coldPath(std::string_view path)
{
    return under(coldRoot, path);
}

std::string deployPath(std::string_view path)
{
    return under(deployRoot, path);
}

std::string flashPath(std::string_view path)
{
    return under(flashRoot, path);
}

std::string rootPath(std::string_view path)
{
    return under("", path);
}

std::string dataPathJoin(std::string_view directory, std::string_view name)
{
    return dataPath(joinPath(directory, name));
}

std::string joinPath(std::string_view directory, std::string_view name)
{
    std::string path(directory.substr(0, directory.find_last_not_of(separators) + 1));
    if (!startsWithSeparator(name))
        path += '\\';
    return path.append(name);
}

std::string_view directoryOf(std::string_view path)
{
    const size_t separator = path.find_last_of(separators);
    return path.substr(0, separator == std::string_view::npos ? 0 : separator);
}

std::string_view fileNameOf(std::string_view path)
{
    return path.substr(path.find_last_of(separators) + 1);
}

std::string fullPath(std::string_view path, PathKind kind)
{
    return kind == PathKind::Data ? dataPath(path) : std::string(path);
}

} // namespace qd
