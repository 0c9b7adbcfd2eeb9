#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderWatch.h"
#include "qdCommon/Paths.h"

/// \file
/// File operations under the path roots. A path lies under the data root unless its `PathKind` or the comment says
/// otherwise. Failures are results and are not logged. Any thread; those who share a file take turns by their own
/// locks.

namespace qd {

class CStringSort;

// ---- Open files. Reading, writing and seeking are members of File.

/// As an offset: wherever the file's position is.
constexpr u32 currentPosition = 0xFFFFFFFF;

size_t fileReadAt(File& file, Bytes into, u32 offset);
size_t fileWriteAt(File& file, ConstBytes data, u32 offset);
/// Appends that many zero bytes.
bool fileExtendZero(File& file, u32 count);

/// An existing file, for reading and writing in place.
File fileOpen(std::string_view path, PathKind kind = PathKind::Data);
File fileOpenIn(std::string_view directory, std::string_view name);

/// An empty file, with the directories above it. It replaces the old one, whole, when it is closed or synced: check
/// the result of `File::close`.
File fileCreate(std::string_view path, PathKind kind = PathKind::Data);
File fileCreateIn(std::string_view directory, std::string_view name);
/// `fileCreate`, filled with zero bytes and positioned at its start. None when there is no room for it.
File fileCreateSized(std::string_view path, u32 size);

// ---- Whole files. Each operation opens and closes the file itself.

/// The bytes read; 0 when the file is missing.
size_t fileReadFrom(std::string_view path, Bytes into, u32 offset = 0, PathKind kind = PathKind::Data);
inline size_t fileReadFromAbs(std::string_view path, Bytes into, u32 offset = 0)
{
    return fileReadFrom(path, into, offset, PathKind::Absolute);
}
/// Writes into an existing file, in place, and syncs it. The bytes written; 0 when the file is missing.
size_t fileWriteTo(std::string_view path, ConstBytes data, u32 offset = 0);

std::optional<std::vector<u8>> fileReadAll(std::string_view path, PathKind kind = PathKind::Data);
std::optional<std::string> fileReadText(std::string_view path, PathKind kind = PathKind::Data);
/// Creates or replaces the file, whole or not at all.
bool fileReplace(std::string_view path, ConstBytes content, PathKind kind = PathKind::Data);

// ---- Queries

/// 0 when the file is missing.
u32 fileSizeOf(std::string_view path, PathKind kind = PathKind::Data);
u32 fileSizeOfIn(std::string_view directory, std::string_view name);
/// A file or a directory.
bool fileExists(std::string_view path, PathKind kind = PathKind::Data);
bool fileExistsIn(std::string_view directory, std::string_view name);
bool dirExists(std::string_view path, PathKind kind = PathKind::Data);
/// Bits of `FileAttribute`; 0 when the path does not exist.
u32 fileAttributes(std::string_view path, PathKind kind = PathKind::Data);
u32 fileAttributesIn(std::string_view directory, std::string_view name);
bool fileSetAttributes(std::string_view path, u32 attributes, PathKind kind = PathKind::Data);
/// When a file was last written; of a directory, the latest among its entries. 0 when there is none.
LocalSeconds newestFileTime(std::string_view path);
/// The entries of a directory that are not directories.
u32 countFiles(std::string_view directory, PathKind kind = PathKind::Data);

// ---- Directories, searches and deletion

bool dirCreateTree(std::string_view path, PathKind kind = PathKind::Data);

/// The files and directories that match a path whose last name may hold wildcards, sorted by name.
std::vector<FileInfo> findFiles(std::string_view pattern, PathKind kind = PathKind::Data);
/// All entries of a directory, sorted by name.
std::vector<FileInfo> findFilesIn(std::string_view directory, PathKind kind = PathKind::Data);

enum class EntryKind { Files, Directories };
/// The names that match an absolute pattern, sorted, without those that begin with a dot. See Collections.h.
CStringSort listFiles(std::string_view pattern, EntryKind wanted = EntryKind::Files);
/// Deletes the files that match an absolute pattern and sort first by name, until `keep` are left. Returns how many.
u32 pruneOldestFiles(std::string_view pattern, u32 keep);

/// Refuses when `to` exists.
bool fileMove(std::string_view from, std::string_view to, PathKind kind = PathKind::Data);
/// Also a read-only file. True when it is gone, or was never there.
bool fileDelete(std::string_view path, PathKind kind = PathKind::Data);
bool fileDeleteIn(std::string_view directory, std::string_view name);
/// Deletes the files of an absolute directory whose full path contains the text, in that letter case. True when
/// there were some and all are gone.
bool deleteFilesContaining(std::string_view directory, std::string_view text);

/// Deletes a directory with all below it but names that begin with a dot. False when the directory is still there.
/// The data root and the cold root, named with a backslash at the end, are only emptied; so "" empties the data root.
bool deleteTree(std::string_view directory, PathKind kind = PathKind::Data);
/// Names that begin with a dot too.
bool deleteTreeAll(std::string_view directory, PathKind kind = PathKind::Data);
/// `deleteTreeAll` under the deployment root.
bool deleteDeployTree(std::string_view directory);

// ---- Copies between the roots. `directory` is relative to both roots. A file that fails does not stop the others,
// but makes the result false; nothing to copy is success. Each file arrives whole or not at all.

enum class Subdirectories { Skip, Include };

/// From the cold root to the data root, only the files that are missing there.
bool restoreFromCold(std::string_view directory, Subdirectories subdirectories = Subdirectories::Skip);
/// Where `restoreMissingFromCold` puts a directory together, below the data root. No app may have it.
constexpr std::string_view coldRestoreStaging = "\\.restoring";
/// A directory that is missing from the data root, with all below it, from its cold copy: at one stroke, so that a
/// power cut leaves it missing or whole, never half filled. Empty when it has no cold copy; an existing directory is
/// left alone. One caller at a time (apps are created one after another).
bool restoreMissingFromCold(std::string_view directory);
/// From the data root to the cold root. Of subdirectories whose names match, all files are saved, one level deep.
bool saveToCold(std::string_view directory, std::string_view pattern,
                Subdirectories subdirectories = Subdirectories::Skip);
/// From the deployment root to the flash root, or to the root of the file system. The pattern holds at every level.
bool deployToFlash(std::string_view directory, std::string_view pattern, Subdirectories subdirectories);
bool deployToRoot(std::string_view directory, std::string_view pattern, Subdirectories subdirectories);
/// Everything below one absolute directory to another, replacing what is there.
bool copyTree(std::string_view from, std::string_view to);

enum class CopyTarget { Directory, File };
/// Copies a file under the data root to an absolute destination. Never replaces a file.
bool fileCopyTo(std::string_view source, std::string_view destination, CopyTarget target);

// ---- Watching

/// What `watchDirectory` remembers between calls, for one directory. Assign `{}` to stop watching.
struct DirectoryWatch {
    bool started = false;
    std::optional<u64> fingerprint;
    /// The host's notifications of a directory without its subdirectories, from the first call on.
    std::optional<FolderWatch> notifications;
};

/// True once for each change of names, sizes or write times since the last call, and when a directory that was
/// missing has appeared. The first call only starts the watch. Never waits. Without its subdirectories the directory
/// is looked at only when the host reports that it may have changed, or cannot tell; with them, at every call.
bool watchDirectory(DirectoryWatch& watch, std::string_view directory, Subdirectories subdirectories);
inline bool watchDirectoryFlat(DirectoryWatch& watch, std::string_view directory)
{
    return watchDirectory(watch, directory, Subdirectories::Skip);
}

} // namespace qd
