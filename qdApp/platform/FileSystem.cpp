#include "platform/FileSystem.h"

#include "platform/Board.h"
#include "platform/OpenFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qd {

using host::Descriptor;
using host::Entry;
using host::Flash;
using host::Folder;

namespace {

/// A change to the flash that did not happen is counted for the thread that asked for it.
bool counted(bool done)
{
    if (!done)
        countFailedFileChange();
    return done;
}

/// No path may hold a '<', so drafts can be neither listed nor opened.
constexpr std::string_view draftPrefix = ".<draft>";
constexpr int fileFlags = O_NOFOLLOW | O_CLOEXEC;

/// Where a path leads: a folder that exists, and a name that it may hold. The root is "." in itself.
struct Place {
    Folder folder;
    std::string name;

    std::optional<Entry> entry() const { return folder ? folder.find(name) : std::nullopt; }
};

/// How many replaced files may keep their spares open, two descriptors each: those replaced last. A site replaces its
/// runs' state and volume files and its trends' working copies in turn, once a minute: the sample site 11 files, the
/// site of every app 52, a site of 32 orifice runs 168, and 192 keep nearly all of its replacements from opening a
/// spare by name. The file layer takes at most half of the descriptors that the host lets the program have, with those
/// of the spares' folders (192 files where it lets it have 1024): the rest serve sockets, serial lines and readers.
size_t filesHeldOpen()
{
    constexpr size_t most = 192, descriptorsEach = 2;
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY)
        return most;
    const size_t share = descriptors.rlim_cur / 2;
    return std::min(most, share > SpareFiles::mostFolders ? (share - SpareFiles::mostFolders) / descriptorsEach : 0);
}

/// Drafts are left behind by a power cut.
void removeDraftsBelow(const Folder& folder)
{
    for (const std::string& name : folder.names()) {
        if (name.starts_with(draftPrefix))
            unlinkat(folder.descriptor(), name.c_str(), 0);
    }
    for (const Entry& entry : folder.entries()) {
        if (entry.isFolder())
            removeDraftsBelow(folder.child(entry.name));
    }
}

/// FNV-1a.
void mix(u64& hash, ConstBytes bytes)
{
    constexpr u64 prime = 0x100000001B3;
    for (const u8 byte : bytes)
        hash = (hash ^ byte) * prime;
}

void mixEntries(u64& hash, const Folder& folder, bool withSubfolders)
{
    for (const Entry& entry : folder.entries()) {
        mix(hash, bytesOfText(entry.name + '/'));
        if (!entry.isFolder()) {
            mix(hash, bytesOf(entry.status.st_ino));
            mix(hash, bytesOf(entry.status.st_size));
            mix(hash, bytesOf(entry.status.st_mtim));
        } else if (withSubfolders) {
            mixEntries(hash, folder.child(entry.name), true);
        }
    }
}

} // namespace

struct FileSystem::Disk {
    enum class Folders { MustExist, Create };

    const Folder root{board().options().root + "/fs"};
    Flash flash{board().options().speed};
    /// Held from the look-up of a name to its use, so that no name appears in two spellings.
    std::mutex namesMutex;
    std::once_flag swept;
    std::atomic<u64> draftCount = 0;
    SpareFiles spares{filesHeldOpen()};

    ~Disk() { spares.close(flash.powerIsCut()); }

    Place locate(std::string_view path, Folders folders = Folders::MustExist)
    {
        const auto normal = normalisePath(path);
        if (!normal || normal->find_first_of("*?") != std::string::npos)
            return {};
        std::string_view rest = std::string_view(*normal).substr(1);
        // Most paths are spelled as on the host, and their folders exist: then one call of the host finds them.
        if (const size_t last = rest.rfind('\\'); last != std::string_view::npos) {
            std::string way(rest.substr(0, last));
            std::ranges::replace(way, '\\', '/');
            if (Folder folder = root.descendant(way))
                return {std::move(folder), std::string(rest.substr(last + 1))};
        }
        Folder folder;
        for (size_t end; (end = rest.find('\\')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            folder = enter(folder ? folder : root, std::string(rest.substr(0, end)), folders);
            if (!folder)
                return {};
        }
        return {folder ? std::move(folder) : root.duplicate(), std::string(rest.empty() ? "." : rest)};
    }

    Folder enter(const Folder& parent, const std::string& name, Folders folders)
    {
        Folder folder = parent.child(name);
        if (folder || folders == Folders::MustExist)
            return folder;
        {
            const std::scoped_lock lock(namesMutex);
            if (!parent.find(name)) {
                if (const auto permit = flash.permit(Flash::Change::Names))
                    mkdirat(parent.descriptor(), name.c_str(), ACCESSPERMS);
            }
        }
        flash.syncFolder(parent.descriptor());
        return parent.child(name);
    }

    Folder openFolder(std::string_view path, Folders folders = Folders::MustExist)
    {
        const Place place = locate(path, folders);
        return place.folder ? enter(place.folder, place.name, folders) : Folder();
    }

    /// Not at construction: a second instance of the program must leave the first one's drafts alone.
    void sweepOnce()
    {
        std::call_once(swept, [this] { removeDraftsBelow(root); });
    }

    File openExisting(std::string_view path, bool toWrite)
    {
        const Place place = locate(path);
        const auto entry = place.entry();
        if (!entry || entry->isFolder() || (toWrite && entry->isReadOnly()))
            return {};
        const int access = toWrite ? O_RDWR : O_RDONLY;
        struct stat status {};
        Descriptor descriptor = spares.open(place.folder.descriptor(), entry->name, access | fileFlags, 0, status);
        return fileOf({.flash = flash,
                       .descriptor = std::move(descriptor),
                       .hostPath = place.folder.hostPathOf(entry->name),
                       .writable = toWrite,
                       .opened = std::make_unique<File::Open::Opened>(spares, status.st_ino)});
    }

    File createDraft(std::string_view path, mode_t permissions)
    {
        if (flash.powerIsCut())
            return {};
        sweepOnce();
        const u64 changesBefore = spares.changes(); // before the path is looked up
        Place place = locate(path, Folders::Create);
        const auto old = place.entry();
        if (!place.folder || (old && (old->isFolder() || old->isReadOnly())))
            return {};
        if (old)
            permissions &= old->permissions();

        // The old file's spare holds the bytes of an earlier version, which the draft writes over.
        auto spare = old ? spares.take(place.folder.hostPathOf(old->name)) : std::nullopt;
        Descriptor descriptor;
        struct stat status {};
        if (spare) {
            descriptor = spares.openTaken(place.folder.descriptor(), *spare, old->status);
            status = spare->status;
            if (!descriptor)
                unlinkat(place.folder.descriptor(), spare->name.c_str(), 0);
        }
        const bool reused = static_cast<bool>(descriptor);
        std::string name = reused ? std::move(spare->name) : std::string(draftPrefix) + std::to_string(++draftCount);
        if (!reused) {
            const int flags = O_RDWR | O_CREAT | O_EXCL | fileFlags;
            descriptor = spares.open(place.folder.descriptor(), name, flags, permissions, status);
        }
        if (descriptor && old && (status.st_mode & ACCESSPERMS) != permissions)
            fchmod(descriptor.get(), permissions); // whatever the umask, or the spare had
        auto draft = File::Open::Draft{std::move(place.folder), name, place.name, namesMutex, spares};
        if (spare) {
            draft.oldFile = std::move(spare->successor);
            draft.oldInode = spare->successorInode;
        }
        draft.holdsOldBytes = reused;
        draft.inode = status.st_ino;
        draft.permissions = old ? permissions : status.st_mode & ACCESSPERMS;
        draft.hostSize = static_cast<u64>(status.st_size);
        draft.changesBefore = changesBefore;
        draft.old = old;
        auto hostPath = draft.folder.hostPathOf(name);
        return fileOf({.flash = flash,
                       .descriptor = std::move(descriptor),
                       .hostPath = std::move(hostPath),
                       .writable = true,
                       .draft = std::move(draft),
                       .writtenAt = localTime(),
                       .opened = std::make_unique<File::Open::Opened>(spares, status.st_ino)});
    }

    static File fileOf(File::Open open)
    {
        File file;
        if (open.descriptor)
            file.open_ = std::make_unique<File::Open>(std::move(open));
        return file;
    }

    bool changePermissions(std::string_view path, mode_t add, mode_t remove)
    {
        const Place place = locate(path);
        const auto entry = place.entry();
        if (!entry)
            return false;
        const mode_t wanted = (entry->permissions() | add) & ~remove;
        if (wanted == entry->permissions())
            return true;
        spares.changed(); // before, so that a draft placed meanwhile looks again
        return !flash.powerIsCut() && fchmodat(place.folder.descriptor(), entry->name.c_str(), wanted, 0) == 0;
    }

    FileInfo describe(const Entry& entry) const
    {
        const u32 attributes =
            (entry.isFolder() ? FileAttribute::directory : 0) | (entry.isReadOnly() ? FileAttribute::readOnly : 0);
        return {.name = entry.name == "." ? "" : entry.name,
                .attributes = attributes != 0 ? attributes : FileAttribute::normal,
                .size = entry.isFolder() ? 0 : static_cast<u32>(std::min<u64>(entry.status.st_size, UINT32_MAX)),
                .modified = static_cast<LocalSeconds>(entry.status.st_mtim.tv_sec)};
    }
};

FileSystem::FileSystem() : disk_(std::make_unique<Disk>())
{
    for (const char* store : {"\\Flash", "\\Temp", "\\SD Card"})
        createFolder(store);
}

FileSystem::~FileSystem() = default;

File FileSystem::open(std::string_view path)
{
    return disk_->openExisting(path, true);
}

File FileSystem::openToRead(std::string_view path)
{
    return disk_->openExisting(path, false);
}

File FileSystem::create(std::string_view path)
{
    File draft = disk_->createDraft(path, DEFFILEMODE);
    counted(static_cast<bool>(draft));
    return draft;
}

std::optional<std::vector<u8>> FileSystem::readAll(std::string_view path)
{
    File file = openToRead(path);
    std::vector<u8> content(file.size());
    if (!file || file.read(content) != content.size())
        return std::nullopt;
    return content;
}

bool FileSystem::replace(std::string_view path, ConstBytes content)
{
    File file = create(path);
    file.write(content);
    return file.close();
}

std::optional<FileInfo> FileSystem::info(std::string_view path)
{
    const auto entry = disk_->locate(path).entry();
    return entry ? std::optional(disk_->describe(*entry)) : std::nullopt;
}

bool FileSystem::setAttributes(std::string_view path, u32 attributes)
{
    if ((attributes & FileAttribute::readOnly) != 0)
        return disk_->changePermissions(path, 0, S_IWUSR | S_IWGRP | S_IWOTH);
    return disk_->changePermissions(path, S_IWUSR, 0);
}

bool FileSystem::restrictToOwner(std::string_view path)
{
    return disk_->changePermissions(path, 0, S_IRWXG | S_IRWXO);
}

std::vector<FileInfo> FileSystem::list(std::string_view folder, std::string_view pattern)
{
    std::vector<FileInfo> found;
    for (const Entry& entry : disk_->openFolder(folder).entries(pattern))
        found.push_back(disk_->describe(entry));
    return found;
}

std::optional<u64> FileSystem::fingerprint(std::string_view folder, bool withSubfolders)
{
    const Folder opened = disk_->openFolder(folder);
    if (!opened)
        return std::nullopt;
    u64 hash = 0;
    mixEntries(hash, opened, withSubfolders);
    return hash;
}

// The folder is named through its open descriptor, so the host's notifications follow no link out of the device.
bool FileSystem::watchFolder(int watcher, std::string_view folder, u32 events)
{
    const Folder opened = disk_->openFolder(folder);
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(opened.descriptor());
    return opened && inotify_add_watch(watcher, byDescriptor.c_str(), events | IN_ONLYDIR) >= 0;
}

bool FileSystem::createFolder(std::string_view path)
{
    return static_cast<bool>(disk_->openFolder(path, Disk::Folders::Create));
}

bool FileSystem::remove(std::string_view path)
{
    disk_->sweepOnce();
    const Place place = disk_->locate(path);
    const auto entry = place.entry();
    if (!entry || entry->isReadOnly())
        return false;
    {
        const auto permit = disk_->flash.permit(Flash::Change::Names);
        const int kind = entry->isFolder() ? AT_REMOVEDIR : 0;
        if (!permit)
            return counted(false);
        disk_->spares.drop(place.folder.hostPathOf(entry->name));
        if (unlinkat(place.folder.descriptor(), entry->name.c_str(), kind) != 0)
            return counted(false);
        permit.forget(place.folder.hostPathOf(entry->name));
    }
    return counted(disk_->flash.syncFolder(place.folder.descriptor()));
}

bool FileSystem::move(std::string_view from, std::string_view to)
{
    const Place source = disk_->locate(from);
    const Place target = disk_->locate(to);
    const int sourceFolder = source.folder.descriptor();
    const int targetFolder = target.folder.descriptor();
    {
        const std::scoped_lock lock(disk_->namesMutex);
        const auto entry = source.entry();
        if (!entry || !target.folder || target.entry())
            return false;
        const auto permit = disk_->flash.permit(Flash::Change::Names);
        if (!permit || renameat(sourceFolder, entry->name.c_str(), targetFolder, target.name.c_str()) != 0)
            return counted(false);
        // After the move: a spare kept at the same time finds the old path gone.
        disk_->spares.drop(source.folder.hostPathOf(entry->name));
        permit.forget(source.folder.hostPathOf(entry->name));
    }
    return counted(disk_->flash.syncFolder(targetFolder) && disk_->flash.syncFolder(sourceFolder));
}

bool FileSystem::copy(std::string_view from, std::string_view to)
{
    const auto entry = disk_->locate(from).entry();
    const auto content = readAll(from);
    if (!entry || !content)
        return false;
    // A copy is as private, and as old, as what it was made from.
    File file = disk_->createDraft(to, (entry->permissions() & DEFFILEMODE) | S_IWUSR);
    if (!file)
        return counted(false);
    file.write(*content);
    file.open_->writtenAt = disk_->describe(*entry).modified;
    return file.close();
}

DiskSpace FileSystem::space()
{
    struct statvfs store {};
    if (fstatvfs(disk_->root.descriptor(), &store) != 0)
        return {};
    return {.total = u64{store.f_blocks} * store.f_frsize,
            .free = disk_->flash.isFull() ? 0 : u64{store.f_bavail} * store.f_frsize};
}

FlashFaults& FileSystem::faults()
{
    return disk_->flash;
}

FileSystem& fileSystem()
{
    return board().part<FileSystem>();
}

} // namespace qd
