#pragma once

#include "platform/Clock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// \file
/// The device's file system, kept in the folder "fs" of the board's root. Paths are absolute, with either separator,
/// doubled or not, in any letter case. None leaves that folder, by ".." or by a link. Any thread may call; failures
/// are results, never exceptions.

namespace qd {

/// "\Flash\qdCold" for "/Flash//x/../qdCold/", and "\" for the root. Nothing when ".." climbs above the start of the
/// path, or a name holds a character that no file name may have. Wildcards pass.
std::optional<std::string> normalisePath(std::string_view path);

/// True when `path` is `folder` or lies below it: normalised, by whole names, in any letter case.
bool isWithin(std::string_view path, std::string_view folder);

/// True for one name without separators or wildcards that is neither "." nor "..".
bool isPlainName(std::string_view name);

/// '*' and '?' in any letter case; "*.*" matches every name.
bool matchesWildcard(std::string_view name, std::string_view pattern);

namespace FileAttribute {
constexpr u32 readOnly = 1;
constexpr u32 directory = 16;
constexpr u32 normal = 128;
} // namespace FileAttribute

struct FileInfo {
    std::string name;
    u32 attributes = 0;
    u32 size = 0;
    LocalSeconds modified = 0;

    bool isDirectory() const { return (attributes & FileAttribute::directory) != 0; }
};

/// An open file, or none. Every operation on none fails.
class File {
public:
    File();
    File(File&&) noexcept;
    File& operator=(File&&) noexcept;
    ~File(); ///< closes

    explicit operator bool() const { return open_ != nullptr; }

    /// At the position, which moves on. Each returns the bytes moved.
    size_t read(Bytes into);
    size_t write(ConstBytes data);
    /// The same after a seek.
    size_t readAt(u32 offset, Bytes into);
    size_t writeAt(u32 offset, ConstBytes data);

    /// True when the whole value was moved.
    template <Stored T>
    bool readValue(T& value)
    {
        return read(writableBytesOf(value)) == sizeof value;
    }
    template <Stored T>
    bool writeValue(const T& value)
    {
        return write(bytesOf(value)) == sizeof value;
    }

    bool seek(u32 offset);
    u32 position() const;
    u32 size() const;
    bool resize(u32 size);

    /// Makes what was written survive a power cut. Above speed 1 the host is spared the work. A file from
    /// `FileSystem::create` takes its place as at `close`, and is written in place from then on.
    bool sync();

    /// A file from `FileSystem::create` takes the place of the old one now, whole: synced, then renamed. If any write
    /// to it failed it is dropped instead and the old one stays. False then, and when there was no file.
    bool close();
    /// Closes a file from `FileSystem::create` without putting it in place.
    void discard();

private:
    friend class FileSystem;
    struct Open;
    std::unique_ptr<Open> open_;
};

struct DiskSpace {
    u64 total = 0;
    u64 free = 0;
};

/// What a test can do to the flash. A "write" is every operation that changes it: write, resize, replace, move, remove.
class FlashFaults {
public:
    virtual ~FlashFaults() = default;
    virtual u64 writeCount() const = 0;
    /// That many more writes succeed. Then the power is gone: for as long as this board exists nothing reaches the
    /// flash, and what was written in place but not synced is lost.
    virtual void cutPowerAfter(u64 writes) = 0;
    virtual bool powerIsCut() const = 0;
    /// That many more writes succeed, and the next one fails.
    virtual void failWriteAfter(u64 writes) = 0;
    /// While the disk is full, writes of data fail and no space is free.
    virtual void setDiskFull(bool full) = 0;
};

class FileSystem {
public:
    FileSystem();
    ~FileSystem();

    /// An existing file, for reading and writing in place.
    File open(std::string_view path);
    /// An existing file, which may be read-only.
    File openToRead(std::string_view path);
    /// An empty file that appears under `path` when it is closed; until then readers see the old one. Creates the
    /// folders above it.
    File create(std::string_view path);

    std::optional<std::vector<u8>> readAll(std::string_view path);
    /// `create`, `write` and `close` in one.
    bool replace(std::string_view path, ConstBytes content);

    std::optional<FileInfo> info(std::string_view path);
    bool setAttributes(std::string_view path, u32 attributes);
    /// Keeps the file, and whatever replaces it, from the host's other users.
    bool restrictToOwner(std::string_view path);

    /// The entries of a folder whose names match, by name in any letter case; never "." or "..".
    std::vector<FileInfo> list(std::string_view folder, std::string_view pattern = "*");
    /// A figure that changes when an entry of the folder is added, removed or written, by the program or from the
    /// host. Nothing when there is no such folder.
    std::optional<u64> fingerprint(std::string_view folder, bool withSubfolders);
    /// Adds an existing folder to the host's notifications `watcher`, an inotify(7) descriptor, for `events`.
    bool watchFolder(int watcher, std::string_view folder, u32 events);

    /// With all the folders above it. True when it exists afterwards.
    bool createFolder(std::string_view path);
    /// A file, or a folder that is empty.
    bool remove(std::string_view path);
    /// Refuses when `to` exists.
    bool move(std::string_view from, std::string_view to);
    /// Replaces `to` whole, or not at all.
    bool copy(std::string_view from, std::string_view to);

    DiskSpace space();
    FlashFaults& faults();

private:
    struct Disk;
    std::unique_ptr<Disk> disk_;
};

FileSystem& fileSystem();

/// How many of the changes to files that this thread has asked for have failed: a file not created, bytes not
/// written, a file not put in its place or not synced. One that fails while a setting is written means the setting
/// may not be on the flash.
u64 failedFileChangesOfThisThread();

} // namespace qd
