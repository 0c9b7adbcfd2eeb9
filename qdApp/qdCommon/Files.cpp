/*
 * Turns a path and its kind into a full path and hands the work to the file system object, adding
 * rules for missing files, blank paths, read-only files and partial writes. The In variants that
 * take a name join it to the directory and call their plain counterparts. Searches return entries
 * in the order the file system lists them, sorted by name, and the listing and pruning functions
 * rely on that. Only watchDirectory carries state from call to call, and it keeps that in the
 * caller's DirectoryWatch.
 */
#include "qdCommon/Files.h"

#include "qdCommon/Collections.h"
#include "qdCommon/Text.h"

#include <algorithm>

namespace qd {

namespace {

constexpr u32 zeroChunkSize = 64 * 1024;

std::optional<FileInfo> infoOf(std::string_view path, PathKind kind)
{
    return fileSystem().info(fullPath(path, kind));
}

std::vector<FileInfo> visibleEntries(std::string_view pattern, EntryKind wanted)
{
    auto entries = findFiles(pattern, PathKind::Absolute);
    std::erase_if(entries, [&](const FileInfo& entry) {
        return entry.name.starts_with('.') || entry.isDirectory() != (wanted == EntryKind::Directories);
    });
    return entries;
}

} // namespace

// The value currentPosition selects the read that goes on from the file's position, so it cannot
// serve as a real offset.
size_t fileReadAt(File& file, Bytes into, u32 offset)
{
    return offset == currentPosition ? file.read(into) : file.readAt(offset, into);
}

size_t fileWriteAt(File& file, ConstBytes data, u32 offset)
{
    return offset == currentPosition ? file.write(data) : file.writeAt(offset, data);
}

// The zeros are written out, so that the room for them is taken now and not when a record needs it.
bool fileExtendZero(File& file, u32 count)
{
    const std::vector<u8> zeros(std::min(count, zeroChunkSize));
    // Appends wherever the position was before, and leaves it at the end. 150000 bytes go out as
    // 65536, 65536 and 18928, all from one buffer.
    file.seek(file.size());
    while (count > 0) {
        const u32 piece = std::min(count, zeroChunkSize);
        if (file.write({zeros.data(), piece}) != piece)
            return false;
        count -= piece;
    }
    return true;
}

File fileOpen(std::string_view path, PathKind kind)
{
    return fileSystem().open(fullPath(path, kind));
}

File fileOpenIn(std::string_view directory, std::string_view name)
{
    return fileOpen(joinPath(directory, name));
}

File fileCreate(std::string_view path, PathKind kind)
{
    return fileSystem().create(fullPath(path, kind));
}

File fileCreateIn(std::string_view directory, std::string_view name)
{
    return fileCreate(joinPath(directory, name));
}

File fileCreateSized(std::string_view path, u32 size)
{
    File file = fileCreate(path);
    // A file that is only partly filled must be discarded, or closing it would put it in the place
    // of the old one.
    if (!fileExtendZero(file, size))
        file.discard();
    file.seek(0);
    return file;
}

size_t fileReadFrom(std::string_view path, Bytes into, u32 offset, PathKind kind)
{
    File file = fileSystem().openToRead(fullPath(path, kind));
    return fileReadAt(file, into, offset);
}

size_t fileWriteTo(std::string_view path, ConstBytes data, u32 offset)
{
    File file = fileOpen(path);
    const size_t written = fileWriteAt(file, data, offset);
    // Bytes whose sync failed may not have reached the storage, so they count as not written.
    return file.sync() ? written : 0;
}

std::optional<std::vector<u8>> fileReadAll(std::string_view path, PathKind kind)
{
    return fileSystem().readAll(fullPath(path, kind));
}

std::optional<std::string> fileReadText(std::string_view path, PathKind kind)
{
    const auto content = fileReadAll(path, kind);
    if (!content)
        return std::nullopt;
    return std::string(content->begin(), content->end());
}

bool fileReplace(std::string_view path, ConstBytes content, PathKind kind)
{
    return fileSystem().replace(fullPath(path, kind), content);
}

u32 fileSizeOf(std::string_view path, PathKind kind)
{
    // A missing file is read as a default FileInfo, so its size looks like that of an empty file;
    // fileExists tells them apart.
    return infoOf(path, kind).value_or(FileInfo{}).size;
}

u32 fileSizeOfIn(std::string_view directory, std::string_view name)
{
    return fileSizeOf(joinPath(directory, name));
}

bool fileExists(std::string_view path, PathKind kind)
{
    return infoOf(path, kind).has_value();
}

bool fileExistsIn(std::string_view directory, std::string_view name)
{
    return fileExists(joinPath(directory, name));
}

bool dirExists(std::string_view path, PathKind kind)
{
    return (fileAttributes(path, kind) & FileAttribute::directory) != 0;
}

u32 fileAttributes(std::string_view path, PathKind kind)
{
    return infoOf(path, kind).value_or(FileInfo{}).attributes;
}

u32 fileAttributesIn(std::string_view directory, std::string_view name)
{
    return fileAttributes(joinPath(directory, name));
}

bool fileSetAttributes(std::string_view path, u32 attributes, PathKind kind)
{
    return fileSystem().setAttributes(fullPath(path, kind), attributes);
}

LocalSeconds newestFileTime(std::string_view path)
{
    // A directory goes on to the loop, which looks at its direct entries only, and so does a
    // missing path, which has none.
    if (const auto info = infoOf(path, PathKind::Data); info && !info->isDirectory())
        return info->modified;
    LocalSeconds newest = 0;
    for (const FileInfo& entry : findFilesIn(path))
        newest = std::max(newest, entry.modified);
    return newest;
}

u32 countFiles(std::string_view directory, PathKind kind)
{
    // Counts the entries for which isDirectory gives false; names with a leading dot are included.
    return static_cast<u32>(std::ranges::count(findFilesIn(directory, kind), false, &FileInfo::isDirectory));
}

bool dirCreateTree(std::string_view path, PathKind kind)
{
    const std::string full = fullPath(path, kind);
    return !trim(full).empty() && fileSystem().createFolder(trim(full));
}

std::vector<FileInfo> findFiles(std::string_view pattern, PathKind kind)
{
    const std::string full = fullPath(pattern, kind);
    return fileSystem().list(directoryOf(full), fileNameOf(full));
}

std::vector<FileInfo> findFilesIn(std::string_view directory, PathKind kind)
{
    return fileSystem().list(fullPath(directory, kind));
}

CStringSort listFiles(std::string_view pattern, EntryKind wanted)
{
    CStringSort names;
    for (const FileInfo& entry : visibleEntries(pattern, wanted))
        names.SetAtGrow(names.GetSize(), CWideString(entry.name));
    return names;
}

u32 pruneOldestFiles(std::string_view pattern, u32 keep)
{
    const auto files = visibleEntries(pattern, EntryKind::Files);
    u32 deleted = 0;
    // Written as a sum because files.size() - keep would wrap when there are fewer files than
    // that. With 10 files and keep 3, the first 7 go; with keep 12, none.
    for (size_t i = 0; i + keep < files.size(); ++i)
        deleted += fileSystem().remove(joinPath(directoryOf(pattern), files[i].name));
    return deleted;
}

bool fileMove(std::string_view from, std::string_view to, PathKind kind)
{
    return fileSystem().move(fullPath(from, kind), fullPath(to, kind));
}

bool fileDelete(std::string_view path, PathKind kind)
{
    const std::string full = fullPath(path, kind);
    const auto info = fileSystem().info(full);
    // Absence is success only for a path that can be normalised; an unusable one gives false.
    if (!info)
        return normalisePath(full).has_value();
    return !info->isDirectory() && fileSystem().setAttributes(full, FileAttribute::normal) && fileSystem().remove(full);
}

bool fileDeleteIn(std::string_view directory, std::string_view name)
{
    return fileDelete(joinPath(directory, name));
}

bool deleteFilesContaining(std::string_view directory, std::string_view text)
{
    bool any = false;
    bool all = true;
    for (const FileInfo& entry : fileSystem().list(directory)) {
        const std::string path = joinPath(directory, entry.name);
        // The directory's own path is searched too, so a text that occurs there selects every
        // file.
        if (entry.isDirectory() || path.find(text) == std::string::npos)
            continue;
        any = true;
        all &= fileDelete(path, PathKind::Absolute);
    }
    return any && all;
}

// The notifications are read before the look, so that a change made during the look shows at the next call. The
// look remains the judge: a file written again as it was is no change.
bool watchDirectory(DirectoryWatch& watch, std::string_view directory, Subdirectories subdirectories)
{
    const std::string path = dataPath(directory);
    const bool withSubdirectories = subdirectories == Subdirectories::Include;
    if (!withSubdirectories && !watch.notifications)
        watch.notifications.emplace(path);
    // With subdirectories there may be no notifications object, so the order of this test keeps it
    // from being read.
    const bool mayHaveChanged = withSubdirectories || watch.notifications->mayHaveChanged();
    if (watch.started && !mayHaveChanged)
        return false;
    const auto now = fileSystem().fingerprint(path, withSubdirectories);
    // The first call has nothing to compare with and so reports no change. An empty fingerprint
    // compares too: going from none to one is a change.
    const bool changed = watch.started && now != watch.fingerprint;
    watch.started = true;
    watch.fingerprint = now;
    return changed;
}

} // namespace qd
