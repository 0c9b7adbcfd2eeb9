#pragma once

#include "platform/Flash.h"
#include "platform/HostFolder.h"

#include <map>
#include <memory>
#include <set>

namespace qd {

/// Files that a replacement put out of use, kept emptied in a folder of the board's and written again as later drafts.
/// A file written again costs the host far less than a new one: without a journal, ext4 passes over every inode that
/// it freed in the last half minute each time that it gives out a new one, and a fast replay frees thousands. A file
/// that the program still has open is never kept, so that no reader sees its bytes change. Any thread.
class SpareFiles {
public:
    /// In `folder`, the host path of a folder of the board's on the file system of the device's files.
    explicit SpareFiles(std::string folder) : path_(std::move(folder)) {}
    /// Before the first `keep`: empties the folder, which a power cut may have left full.
    void sweep();
    /// Removes the spares, unless `keep`.
    void close(bool keep);

    /// openat(2), and the file counts as open until `closed`. Under the same lock as `keep`, so that a file opened
    /// just before it is replaced is seen open.
    host::Descriptor open(int folder, const std::string& name, int flags, mode_t permissions, ino_t& inode);
    void closed(ino_t inode);
    /// Moves a spare to `name` in `folder`. False when there is none, or it could not be moved.
    bool take(int folder, const std::string& name);
    /// Makes a spare of `name` in `folder`, the file `inode`, and empties it. False when the file is open or there are
    /// spares enough: then the caller removes it.
    bool keep(int folder, const std::string& name, ino_t inode);

private:
    static constexpr size_t most = 16;

    const std::string path_;
    std::mutex mutex_;
    host::Folder home_;
    std::vector<std::string> names_;
    u64 named_ = 0;
    std::multiset<ino_t> open_;
};

/// What stands behind a `File`; private to the platform.
struct File::Open {
    /// A file from `create` is a draft: it lies beside its target under a name that no path can spell.
    struct Draft {
        host::Folder folder;
        std::string name;
        std::string targetName;
        std::mutex& namesMutex;
        SpareFiles& spares;
        bool spoilt = false;
    };
    /// A file from `SpareFiles::open`, which stops counting as open when this ends.
    struct Opened {
        Opened(SpareFiles& spares, ino_t inode) : spares(spares), inode(inode) {}
        ~Opened() { spares.closed(inode); }
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;

        SpareFiles& spares;
        const ino_t inode;
    };

    host::Flash& flash;
    host::Descriptor descriptor;
    std::string hostPath;
    bool writable = false;
    std::optional<Draft> draft;
    u32 position = 0;
    std::optional<LocalSeconds> writtenAt; ///< not yet stamped on the host's file
    std::unique_ptr<Opened> opened = nullptr;

    /// Runs `change` on the bytes `from` to `to` if the flash lets it, and answers whether it succeeded.
    template <class Change>
    bool modify(host::Flash::Change kind, u64 from, u64 to, Change change);
    void stamp();
    bool putDraftInPlace();
    bool takePlaceOf(const std::optional<host::Entry>& old, const std::string& name);
    void dropDraft();
};

} // namespace qd
