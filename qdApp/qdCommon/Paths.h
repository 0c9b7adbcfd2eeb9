#pragma once

#include <string>
#include <string_view>

namespace qd {

constexpr std::string_view dataRoot = "\\qdData";
constexpr std::string_view coldRoot = "\\Flash\\qdCold";
constexpr std::string_view deployRoot = "\\Flash\\Deploy";
constexpr std::string_view flashRoot = "\\Flash";

/// What a join gives for a path that would leave its root. No file can have this name, so every operation fails on it
/// and on whatever is built from it. (An empty text would not do: that names the data root.)
constexpr std::string_view refusedPath = "\\<refused>";

/// The path under that root; unchanged when it begins with the root already. "" gives the root and a backslash.
std::string dataPath(std::string_view path);
std::string coldPath(std::string_view path);
std::string deployPath(std::string_view path);
std::string flashPath(std::string_view path);
std::string rootPath(std::string_view path);

/// `dataPath` of `joinPath`.
std::string dataPathJoin(std::string_view directory, std::string_view name);

/// The two with one backslash between them. Checks nothing: test a name from outside with `isPlainName`.
std::string joinPath(std::string_view directory, std::string_view name);
/// What stands before the last separator; empty when there is none.
std::string_view directoryOf(std::string_view path);
/// What stands after the last separator.
std::string_view fileNameOf(std::string_view path);

/// How a file operation takes its path.
enum class PathKind {
    Data,     ///< through `dataPath`
    Absolute, ///< as given
};

std::string fullPath(std::string_view path, PathKind kind);

} // namespace qd
