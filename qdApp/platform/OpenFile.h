#pragma once

#include "platform/Flash.h"
#include "platform/HostFolder.h"

#include <list>
#include <map>
#include <memory>
#include <set>

namespace qd {

/// Files that a replacement put out of use, each kept under a draft's name beside the file that took its place and
/// written over as that file's next draft. Written over in place, a file costs the host far less than a new one: it
/// frees and takes no inode, and most often no block either. (Without a journal, ext4 passes over every inode that it
/// freed in the last half minute each time that it gives out a new one, and a fast replay would free thousands.) A
/// file that the program still has open is never kept, so that no reader sees its bytes change. Any thread.
/// The files of a target that was replaced lately stay open between its replacements: the spare's, to write the next
/// draft through, and its successor's, which becomes the spare at the next replacement.
class SpareFiles {
public:
    /// Each folder that holds spares keeps a descriptor of the host open: a site of many apps has many folders, and a
    /// host often lets a program have no more than 1024 descriptors in all.
    static constexpr size_t mostFolders = 128;

    /// `mostHeld` is how many targets may keep their files open.
    explicit SpareFiles(size_t mostHeld) : mostHeld_(mostHeld) {}

    /// Removes the spares, unless `keep`.
    void close(bool keep);

    /// openat(2), and the file counts as open until `closed`. Under the same lock as `keep`, so that a file opened
    /// just before it is replaced is seen open.
    host::Descriptor open(int folder, const std::string& name, int flags, mode_t permissions, struct stat& status);
    void closed(ino_t inode);

    /// A spare that a draft may be written over: its name beside its target, and the file as it was when it was kept.
    /// `file` is the spare still open, `successor` the file at the target still open, when they were held.
    struct Taken {
        std::string name;
        struct stat status;
        host::Descriptor file;
        host::Descriptor successor;
        ino_t successorInode = 0;
    };
    /// The spare of `target`, a host path, which now belongs to the caller; none when it has none.
    std::optional<Taken> take(const std::string& target);
    /// Opens a spare that `take` gave for writing, as `open` does but without asking the host what it already told;
    /// one that was held open is not opened again, and none is given when `target`, the target as the host shows it
    /// now, is not the successor held with it.
    host::Descriptor openTaken(int folder, Taken& spare, const struct stat& target);

    /// What `keep` is given of a replacement.
    struct Replaced {
        host::Folder& folder; ///< moved from only when the spare is kept
        std::string name;     ///< the draft's, which the replaced file now has
        std::string target;   ///< a host path
        ino_t successor;      ///< the inode that took its place
        u64 changesBefore;    ///< what `changes` gave before the draft was made
        /// The files, when still open: the replaced one as the spare's `Taken::successor` held it, and its successor.
        host::Descriptor file;
        ino_t fileInode = 0;
        host::Descriptor successorFile;
    };
    /// Makes a spare of the replaced file. False when the file is open, too large, not a plain file or not needed, or
    /// when its target no longer leads to its successor: then the caller removes it.
    bool keep(Replaced&& replaced);
    /// Removes the spare of the file or folder at a host path, and those of all files below it.
    void drop(const std::string& path);
    /// Counts the drops, the opens of existing files to write them, and what `changed` tells. While it stands still, no
    /// move, removal, replacement or change of permissions of the program's own has changed where a path leads or
    /// what lies there, and no one has opened a file to write it.
    u64 changes();
    /// A file was put in place, or its permissions changed.
    void changed();

private:
    /// A site of many apps replaces hundreds of files in turn; the room that their spares take has a bound of its own.
    static constexpr size_t most = 1024;
    static constexpr off_t largest = 256 * 1024;
    static constexpr off_t mostBytes = 64 * largest;

    struct Spare {
        std::shared_ptr<const host::Folder> folder;
        std::string name;
        struct stat status;
        host::Descriptor file;
        host::Descriptor successor;
        ino_t successorInode = 0;
        /// Its place in `held_` while it keeps files open.
        std::optional<std::list<std::string>::iterator> held;
    };
    using Spares = std::map<std::string, Spare, std::less<>>;

    /// The spares of one folder share its descriptor, found by its host path.
    std::shared_ptr<const host::Folder> shared(host::Folder&& folder);
    void forget(Spares::iterator spare);
    /// The spare keeps its files open, and the target that was replaced longest ago among those that do closes them.
    void hold(Spares::iterator spare);
    void release(Spare& spare);

    const size_t mostHeld_;
    std::mutex mutex_;
    Spares spares_;
    std::list<std::string> held_; ///< targets whose spares keep files open, the one replaced longest ago first
    std::map<std::string, std::shared_ptr<const host::Folder>, std::less<>> folders_;
    off_t bytes_ = 0;
    std::multiset<ino_t> open_;
    u64 changes_ = 0;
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
        /// What has been written. A spare holds bytes beyond it from its last use, which no one reads and which are
        /// cut off when the draft takes its place.
        u32 length = 0;
        bool holdsOldBytes = false;
        bool spoilt = false;
        /// The host's file as the draft left it, kept here so that placing it asks the host nothing.
        ino_t inode = 0;
        mode_t permissions = 0;
        u64 hostSize = 0;
        u64 changesBefore = 0;
        /// What the target was when the draft was made.
        std::optional<host::Entry> old;
        /// The target's file, still open from the last replacement, and its inode.
        host::Descriptor oldFile = host::Descriptor();
        ino_t oldInode = 0;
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
    bool cutOldBytes(u64 from);
    /// Places the draft, and counts a failure.
    /// `closing`: the file closes next, and its descriptor may stay open as the spare of the next replacement.
    bool putDraftInPlace(bool closing);
    bool placeDraft(bool closing);
    enum class Placed { Not, OverTheOld, Swapped };
    Placed takePlaceOf(const std::optional<host::Entry>& old, const std::string& name);
    void keepReplaced(bool synced, bool closing);
    void dropDraft();
};

/// For `failedFileChangesOfThisThread`.
void countFailedFileChange();

} // namespace qd
