#include "platform/OpenFile.h"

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
    return done;
}

void File::Open::stamp()
{
    if (const auto time = std::exchange(writtenAt, std::nullopt)) {
        const timespec times[] = {{.tv_nsec = UTIME_OMIT}, flash.stampFor(*time)};
        futimens(descriptor.get(), times);
    }
}

bool File::Open::putDraftInPlace()
{
    stamp();
    if (draft->spoilt || !flash.syncFile(descriptor.get(), hostPath))
        return false;

    const int folder = draft->folder.descriptor();
    {
        const std::scoped_lock lock(draft->namesMutex);
        const auto old = draft->folder.find(draft->targetName);
        const std::string& name = old ? old->name : draft->targetName;
        struct stat status {};
        if (old && fstat(descriptor.get(), &status) == 0)
            fchmod(descriptor.get(), old->permissions() & status.st_mode);

        const auto permit = flash.permit(Flash::Change::Names);
        if (!permit || !takePlaceOf(old, name))
            return false;
        hostPath = draft->folder.hostPathOf(name);
        permit.forget(hostPath);
    }
    const bool synced = flash.syncFolder(folder);
    draft.reset();
    return synced;
}

// Under the names mutex. The draft and the file that it replaces swap names in one step, so that the old file can
// serve as a later draft. Where the host cannot swap them, the draft replaces it.
bool File::Open::takePlaceOf(const std::optional<host::Entry>& old, const std::string& name)
{
    const int folder = draft->folder.descriptor();
    if (!old || old->isFolder() || renameat2(folder, draft->name.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0)
        return renameat(folder, draft->name.c_str(), folder, name.c_str()) == 0;
    if (!draft->spares.keep(folder, draft->name, old->status.st_ino))
        unlinkat(folder, draft->name.c_str(), 0);
    return true;
}

void File::Open::dropDraft()
{
    if (draft && !flash.powerIsCut())
        unlinkat(draft->folder.descriptor(), draft->name.c_str(), 0);
}

host::Descriptor SpareFiles::open(int folder, const std::string& name, int flags, mode_t permissions, ino_t& inode)
{
    const std::scoped_lock lock(mutex_);
    host::Descriptor descriptor(openat(folder, name.c_str(), flags, permissions));
    struct stat status {};
    if (descriptor && fstat(descriptor.get(), &status) != 0)
        descriptor = host::Descriptor();
    if (descriptor) {
        inode = status.st_ino;
        open_.insert(inode);
    }
    return descriptor;
}

void SpareFiles::sweep()
{
    const std::scoped_lock lock(mutex_);
    mkdir(path_.c_str(), S_IRWXU);
    home_ = host::Folder(path_);
    for (const std::string& name : home_.names())
        unlinkat(home_.descriptor(), name.c_str(), 0);
}

void SpareFiles::close(bool keep)
{
    const std::scoped_lock lock(mutex_);
    if (keep || !home_)
        return;
    for (const std::string& name : names_)
        unlinkat(home_.descriptor(), name.c_str(), 0);
    names_.clear();
    home_ = host::Folder();
    rmdir(path_.c_str());
}

bool SpareFiles::take(int folder, const std::string& name)
{
    const std::scoped_lock lock(mutex_);
    if (names_.empty())
        return false;
    const std::string spare = std::move(names_.back());
    names_.pop_back();
    if (renameat(home_.descriptor(), spare.c_str(), folder, name.c_str()) == 0)
        return true;
    unlinkat(home_.descriptor(), spare.c_str(), 0);
    return false;
}

// Emptied while closed: ext4 writes out at its close whatever was written into a file that was emptied while open.
bool SpareFiles::keep(int folder, const std::string& name, ino_t inode)
{
    const std::scoped_lock lock(mutex_);
    std::string spare = std::to_string(++named_);
    if (!home_ || names_.size() >= most || open_.contains(inode) ||
        renameat(folder, name.c_str(), home_.descriptor(), spare.c_str()) != 0)
        return false;
    host::Descriptor(openat(home_.descriptor(), spare.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    names_.push_back(std::move(spare));
    return true;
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
    const size_t wanted = std::min<u64>(into.size(), maxFileSize - open_->position);
    const size_t moved = host::readFully(open_->descriptor.get(), into.first(wanted), open_->position);
    open_->position += static_cast<u32>(moved);
    return moved;
}

size_t File::write(ConstBytes data)
{
    if (!open_ || data.empty())
        return 0;
    const u64 offset = open_->position;
    size_t moved = 0;
    open_->modify(Flash::Change::Data, offset, offset + data.size(), [&] {
        moved = host::writeFully(open_->descriptor.get(), data, offset);
        return moved == data.size();
    });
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
    struct stat status {};
    if (!open_ || fstat(open_->descriptor.get(), &status) != 0)
        return 0;
    return static_cast<u32>(std::min<u64>(status.st_size, maxFileSize));
}

bool File::resize(u32 newSize)
{
    const auto kind = newSize > size() ? Flash::Change::Data : Flash::Change::Names;
    return open_ &&
           open_->modify(kind, newSize, maxFileSize, [&] { return ftruncate(open_->descriptor.get(), newSize) == 0; });
}

bool File::sync()
{
    if (!open_)
        return false;
    if (open_->draft)
        return open_->putDraftInPlace();
    open_->stamp();
    return open_->flash.syncFile(open_->descriptor.get(), open_->hostPath);
}

bool File::close()
{
    if (!open_)
        return false;
    const bool whole = !open_->draft || open_->putDraftInPlace();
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
