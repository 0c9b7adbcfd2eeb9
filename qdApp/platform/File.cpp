#include "platform/OpenFile.h"

#include "platform/Threads.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace qd {

using host::Flash;

namespace {
constexpr u64 maxFileSize = std::numeric_limits<u32>::max();
struct FailedChanges {
    u64 count = 0;
};
} // namespace

u64 failedFileChangesOfThisThread()
{
    return perThread<FailedChanges>().count;
}

void countFailedFileChange()
{
    ++perThread<FailedChanges>().count;
}

template <class Change>
bool File::Open::modify(Flash::Change kind, u64 from, u64 to, Change change)
{
    if (!writable)
        return false;
    const LocalSeconds now = localTime();
    bool done = false;
    if (const auto permit = to <= maxFileSize ? flash.permit(kind) : Flash::Permit()) {
        if (!draft)
            permit.keepUntilSynced(descriptor.get(), hostPath, from, to);
        done = change();
        writtenAt = now;
    }
    if (!done && draft)
        draft->spoilt = true;
    if (!done)
        countFailedFileChange();
    return done;
}

void File::Open::stamp()
{
    if (const auto time = std::exchange(writtenAt, std::nullopt)) {
        const timespec times[] = {{.tv_nsec = UTIME_OMIT}, flash.stampFor(*time)};
        futimens(descriptor.get(), times);
    }
}

// A draft that goes on beyond what it has written, by writing further on or by growing, would show the spare's old
// bytes in between: those are cut off first, so that it finds zeros there, as a new file would.
bool File::Open::cutOldBytes(u64 from)
{
    if (!draft || !draft->holdsOldBytes || from <= draft->length)
        return true;
    if (ftruncate(descriptor.get(), draft->length) != 0) {
        draft->spoilt = true;
        return false;
    }
    draft->holdsOldBytes = false;
    draft->hostSize = draft->length;
    return true;
}

bool File::Open::putDraftInPlace(bool closing)
{
    const bool placed = placeDraft(closing);
    if (!placed)
        countFailedFileChange();
    return placed;
}

bool File::Open::placeDraft(bool closing)
{
    if (draft->holdsOldBytes && draft->hostSize != draft->length && ftruncate(descriptor.get(), draft->length) != 0)
        draft->spoilt = true;
    stamp();
    if (draft->spoilt || !flash.syncFile(descriptor.get(), hostPath))
        return false;

    bool swapped = false;
    {
        const std::scoped_lock lock(draft->namesMutex);
        const bool unchanged = draft->spares.changes() == draft->changesBefore;
        const auto old = unchanged ? draft->old : draft->folder.find(draft->targetName);
        const std::string& name = old ? old->name : draft->targetName;
        if (const mode_t wanted = old ? old->permissions() & draft->permissions : 0;
            old && wanted != draft->permissions)
            fchmod(descriptor.get(), wanted);

        const auto permit = flash.permit(Flash::Change::Names);
        const Placed placed = permit ? takePlaceOf(old, name) : Placed::Not;
        if (placed == Placed::Not)
            return false;
        draft->spares.changed();
        draft->changesBefore += unchanged; // its own change is none that the spare must look out for
        hostPath = draft->folder.hostPathOf(name);
        permit.forget(hostPath);
        swapped = placed == Placed::Swapped;
    }
    // A swap that may not have reached the disk could still leave the target on the old file after a cut, so that
    // file is a spare only once the folder is synced: a later draft written over it would otherwise be written over
    // what the target may still name.
    const bool synced = flash.syncFolder(draft->folder.descriptor());
    if (swapped)
        keepReplaced(synced, closing);
    draft.reset();
    return synced;
}

// Under the names mutex. The draft and the file that it replaces swap names in one step, so that the old file can
// serve as a later draft. Where the host cannot swap them, the draft replaces it.
File::Open::Placed File::Open::takePlaceOf(const std::optional<host::Entry>& old, const std::string& name)
{
    const int folder = draft->folder.descriptor();
    if (old && !old->isFolder() && renameat2(folder, draft->name.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0)
        return Placed::Swapped;
    return renameat(folder, draft->name.c_str(), folder, name.c_str()) == 0 ? Placed::OverTheOld : Placed::Not;
}

// The file that was replaced now has the draft's name. A draft that closes next leaves its descriptor open with the
// spare, to write the version after next through.
void File::Open::keepReplaced(bool synced, bool closing)
{
    const bool kept =
        synced && draft->spares.keep({.folder = draft->folder,
                                      .name = draft->name,
                                      .target = hostPath,
                                      .successor = draft->inode,
                                      .changesBefore = draft->changesBefore,
                                      .file = std::move(draft->oldFile),
                                      .fileInode = draft->oldInode,
                                      .successorFile = closing ? std::move(descriptor) : host::Descriptor()});
    if (!kept && !flash.powerIsCut())
        unlinkat(draft->folder.descriptor(), draft->name.c_str(), 0);
}

void File::Open::dropDraft()
{
    if (draft && !flash.powerIsCut())
        unlinkat(draft->folder.descriptor(), draft->name.c_str(), 0);
}

host::Descriptor SpareFiles::open(int folder, const std::string& name, int flags, mode_t permissions,
                                  struct stat& status)
{
    const std::scoped_lock lock(mutex_);
    host::Descriptor descriptor(openat(folder, name.c_str(), flags, permissions));
    if (descriptor && fstat(descriptor.get(), &status) != 0)
        descriptor = host::Descriptor();
    if (descriptor)
        open_.insert(status.st_ino);
    if ((flags & O_ACCMODE) != O_RDONLY && (flags & O_EXCL) == 0)
        ++changes_; // a new file is no one else's, and a reader changes nothing
    return descriptor;
}

void SpareFiles::close(bool keep)
{
    const std::scoped_lock lock(mutex_);
    if (!keep) {
        for (const auto& [target, spare] : spares_)
            unlinkat(spare.folder->descriptor(), spare.name.c_str(), 0);
    }
    spares_.clear();
    held_.clear();
    folders_.clear();
    bytes_ = 0;
}

std::optional<SpareFiles::Taken> SpareFiles::take(const std::string& target)
{
    const std::scoped_lock lock(mutex_);
    const auto found = spares_.find(target);
    if (found == spares_.end())
        return std::nullopt;
    Spare& spare = found->second;
    Taken taken{std::move(spare.name), spare.status, std::move(spare.file), std::move(spare.successor),
                spare.successorInode};
    forget(found);
    return taken;
}

// Only the program names its spares, under names that no device path can spell, so the file is the one it kept. One
// held open lies in the folder where its successor was put in place, and the draft takes the target's place by the
// spare's name in the folder found now: the two are one folder while the target there is still that successor, which
// is held open too, so that its inode cannot be another file's. Where the host moved or removed the folder, put a copy
// in its place or replaced the file, the target is another file, and the spare is no longer one.
host::Descriptor SpareFiles::openTaken(int folder, Taken& spare, const struct stat& target)
{
    const std::scoped_lock lock(mutex_);
    host::Descriptor descriptor = std::move(spare.file);
    if (spare.successor && (target.st_ino != spare.successorInode || target.st_dev != spare.status.st_dev))
        return host::Descriptor();
    if (!spare.successor) // a sync placed its successor, which then stayed open as a file of its own
        descriptor = host::Descriptor();
    if (!descriptor)
        descriptor = host::Descriptor(openat(folder, spare.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor)
        open_.insert(spare.status.st_ino);
    return descriptor;
}

// A file that is open stays as it is, and so does a large one: it is seldom replaced, and would hold its room twice.
// The file is asked for as it is now, under the draft's name: the last look at the target may be older than the
// draft, and since then a writer that had it open, or the host, may have grown it, or the host put another file or a
// folder in its place. A draft written over it later trusts the length kept here.
// A spare is found by its target's path, and dropped with it or with a folder on the way; where a folder on the way
// moved while the draft was open, that path no longer leads there, and such a spare would keep its folder from ever
// being removed. A move or removal of the program's own drops spares: where nothing was dropped since the draft was
// made, the host need not be asked where the target leads. (A folder that the host moves meanwhile goes unseen, and
// holds that spare until the shutdown.)
// The replaced file's descriptor, held since it was a draft, is kept only when the name leads to that very file.
bool SpareFiles::keep(Replaced&& replaced)
{
    const std::scoped_lock lock(mutex_);
    struct stat status {};
    const int folder = replaced.folder.descriptor();
    if (fstatat(folder, replaced.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (changes_ != replaced.changesBefore) {
        struct stat atTarget {};
        if (fstatat(AT_FDCWD, replaced.target.c_str(), &atTarget, AT_SYMLINK_NOFOLLOW) != 0 ||
            atTarget.st_ino != replaced.successor)
            return false;
    }
    if (spares_.size() >= most || status.st_size > largest || bytes_ + status.st_size > mostBytes ||
        open_.contains(status.st_ino) || spares_.contains(replaced.target))
        return false;
    auto descriptorOwner = shared(std::move(replaced.folder));
    if (!descriptorOwner)
        return false;
    if (status.st_ino != replaced.fileInode)
        replaced.file = host::Descriptor();
    const auto [spare, made] =
        spares_.emplace(std::move(replaced.target), Spare{.folder = std::move(descriptorOwner),
                                                          .name = std::move(replaced.name),
                                                          .status = status,
                                                          .file = std::move(replaced.file),
                                                          .successor = std::move(replaced.successorFile),
                                                          .successorInode = replaced.successor});
    bytes_ += status.st_size;
    hold(spare);
    return true;
}

void SpareFiles::hold(Spares::iterator spare)
{
    if (!spare->second.file && !spare->second.successor)
        return;
    if (mostHeld_ == 0) {
        release(spare->second);
        return;
    }
    if (held_.size() >= mostHeld_) {
        if (const auto oldest = spares_.find(held_.front()); oldest != spares_.end())
            release(oldest->second);
    }
    spare->second.held = held_.insert(held_.end(), spare->first);
}

void SpareFiles::release(Spare& spare)
{
    spare.file = host::Descriptor();
    spare.successor = host::Descriptor();
    if (spare.held)
        held_.erase(*std::exchange(spare.held, std::nullopt));
}

// Moves and removals drop the spares below the paths that they change, and with the last of a folder its entry here:
// a folder found by its path is the one that the path leads to. None when the folders that hold spares are as many as
// may keep a descriptor.
std::shared_ptr<const host::Folder> SpareFiles::shared(host::Folder&& folder)
{
    const std::string path = folder.hostPathOf("");
    const auto found = folders_.find(path);
    if (found != folders_.end())
        return found->second;
    if (folders_.size() >= mostFolders)
        return nullptr;
    auto made = std::make_shared<const host::Folder>(std::move(folder));
    folders_.emplace(path, made);
    return made;
}

void SpareFiles::forget(Spares::iterator spare)
{
    release(spare->second);
    bytes_ -= spare->second.status.st_size;
    const std::string path = spare->second.folder->hostPathOf("");
    spares_.erase(spare);
    if (const auto folder = folders_.find(path); folder != folders_.end() && folder->second.use_count() == 1)
        folders_.erase(folder);
}

void SpareFiles::drop(const std::string& path)
{
    const std::scoped_lock lock(mutex_);
    ++changes_;
    for (auto spare = spares_.lower_bound(path); spare != spares_.end() && spare->first.starts_with(path);) {
        const std::string_view rest = std::string_view(spare->first).substr(path.size());
        if (!rest.empty() && rest.front() != '/') {
            ++spare;
            continue;
        }
        unlinkat(spare->second.folder->descriptor(), spare->second.name.c_str(), 0);
        forget(spare++);
    }
}

u64 SpareFiles::changes()
{
    const std::scoped_lock lock(mutex_);
    return changes_;
}

void SpareFiles::changed()
{
    const std::scoped_lock lock(mutex_);
    ++changes_;
}

void SpareFiles::closed(ino_t inode)
{
    const std::scoped_lock lock(mutex_);
    if (const auto entry = open_.find(inode); entry != open_.end())
        open_.erase(entry);
}

File::File() = default;
File::File(File&&) noexcept = default;

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        open_ = std::move(other.open_);
    }
    return *this;
}

File::~File()
{
    if (std::uncaught_exceptions() > 0)
        discard(); // its writer did not get to the end
    close();
}

size_t File::read(Bytes into)
{
    if (!open_)
        return 0;
    const u64 end = open_->draft ? open_->draft->length : maxFileSize;
    const size_t wanted = std::min<u64>(into.size(), end - std::min<u64>(end, open_->position));
    const size_t moved = host::readFully(open_->descriptor.get(), into.first(wanted), open_->position);
    open_->position += static_cast<u32>(moved);
    return moved;
}

size_t File::write(ConstBytes data)
{
    if (!open_ || data.empty())
        return 0;
    const u64 offset = open_->position;
    if (!open_->cutOldBytes(offset))
        return 0;
    size_t moved = 0;
    open_->modify(Flash::Change::Data, offset, offset + data.size(), [&] {
        moved = host::writeFully(open_->descriptor.get(), data, offset);
        return moved == data.size();
    });
    if (open_->draft) {
        open_->draft->length = std::max<u32>(open_->draft->length, static_cast<u32>(offset + moved));
        open_->draft->hostSize = std::max<u64>(open_->draft->hostSize, offset + moved);
    }
    open_->position += static_cast<u32>(moved);
    return moved;
}

size_t File::readAt(u32 offset, Bytes into)
{
    return seek(offset) ? read(into) : 0;
}

size_t File::writeAt(u32 offset, ConstBytes data)
{
    return seek(offset) ? write(data) : 0;
}

bool File::seek(u32 offset)
{
    if (open_)
        open_->position = offset;
    return open_ != nullptr;
}

u32 File::position() const
{
    return open_ ? open_->position : 0;
}

u32 File::size() const
{
    if (open_ && open_->draft)
        return open_->draft->length;
    struct stat status {};
    if (!open_ || fstat(open_->descriptor.get(), &status) != 0)
        return 0;
    return static_cast<u32>(std::min<u64>(status.st_size, maxFileSize));
}

bool File::resize(u32 newSize)
{
    const auto kind = newSize > size() ? Flash::Change::Data : Flash::Change::Names;
    if (!open_ || !open_->cutOldBytes(newSize) ||
        !open_->modify(kind, newSize, maxFileSize, [&] { return ftruncate(open_->descriptor.get(), newSize) == 0; }))
        return false;
    if (open_->draft)
        open_->draft->length = static_cast<u32>(open_->draft->hostSize = newSize);
    return true;
}

bool File::sync()
{
    if (!open_)
        return false;
    if (open_->draft)
        return open_->putDraftInPlace(false);
    open_->stamp();
    return open_->flash.syncFile(open_->descriptor.get(), open_->hostPath);
}

bool File::close()
{
    if (!open_)
        return false;
    const bool whole = !open_->draft || open_->putDraftInPlace(true);
    discard();
    return whole;
}

void File::discard()
{
    if (!open_)
        return;
    open_->stamp();
    open_->dropDraft();
    open_.reset();
}

} // namespace qd
