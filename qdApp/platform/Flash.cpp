/*
 * Hands out a permit for each change to the flash and, under test, refuses some and can undo
 * unsynced ones. A caller takes a permit, lets it record the old bytes before writing in place,
 * and drops that record by a sync or `forget`. A power cut writes the records still held back to
 * the host's files.
 */
#include "platform/Flash.h"

#include "platform/Board.h"
#include "platform/HostFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace qd::host {

namespace {

constexpr u64 blockSize = 4096;
constexpr u64 nanosecondsPerSecond = 1'000'000'000;

/// Counts one write. True, and only once, when the count had run out.
bool runsOut(std::optional<u64>& writesLeft)
{
    // With 2 left, two calls pass, the third finds 0 and returns true, and the reset lets later
    // calls pass.
    if (!writesLeft || (*writesLeft)-- > 0)
        return false;
    writesLeft.reset();
    return true;
}

} // namespace

Flash::Flash(u32 boardSpeed) : syncsHost_(boardSpeed == 1), underTest_(boardSpeed == BoardOptions::stepped) {}

Flash::Permit Flash::permit(Change change)
{
    Permit permit;
    if (underTest_) {
        // The lock leaves with the permit, so a thread must let its permit go before it calls
        // `syncFile`, which takes the same mutex.
        permit.lock_ = std::unique_lock(mutex_);
        if (runsOut(writesBeforeCut_))
            cutPower();
        if (cut_ || runsOut(writesBeforeFailure_) || (full_ && change == Change::Data))
            return {};
    }
    ++writes_;
    permit.flash_ = this;
    return permit;
}

void Flash::Permit::keepUntilSynced(int file, const std::string& hostPath, u64 from, u64 to) const
{
    struct stat status {};
    if (!lock_ || fstat(file, &status) != 0 || status.st_nlink == 0)
        return;
    SyncedState& synced = flash_->unsynced_[hostPath];
    if (synced.inode != status.st_ino)
        synced = {.inode = status.st_ino, .size = static_cast<u64>(status.st_size)};
    // Only the first change to a block since the last sync saves it; later ones would save
    // unsynced bytes. Bytes 5000 to 9000 touch the blocks at 4096 and 8192.
    for (u64 offset = from - from % blockSize; offset < std::min(to, synced.size); offset += blockSize) {
        const auto [block, isNew] = synced.blocks.try_emplace(offset, blockSize);
        if (isNew)
            readFully(file, block->second, offset);
    }
}

void Flash::Permit::forget(const std::string& hostPath) const
{
    if (lock_)
        flash_->unsynced_.erase(hostPath);
}

bool Flash::syncFile(int file, const std::string& hostPath)
{
    if (underTest_) {
        const std::scoped_lock lock(mutex_);
        if (cut_)
            return false;
        unsynced_.erase(hostPath);
    }
    return !syncsHost_ || fdatasync(file) == 0;
}

bool Flash::syncFolder(int folder) const
{
    return !syncsHost_ || fsync(folder) == 0;
}

timespec Flash::stampFor(LocalSeconds time) const
{
    // The count of granted writes fills the nanoseconds, so files written within one second still
    // differ in time.
    return {.tv_sec = time, .tv_nsec = static_cast<long>(writes_ % nanosecondsPerSecond)};
}

void Flash::cutPowerAfter(u64 writes)
{
    const std::scoped_lock lock(mutex_);
    underTest_ = true;
    writesBeforeCut_ = writes;
    if (writes == 0)
        cutPower();
}

void Flash::failWriteAfter(u64 writes)
{
    const std::scoped_lock lock(mutex_);
    underTest_ = true;
    writesBeforeFailure_ = writes;
}

void Flash::setDiskFull(bool full)
{
    underTest_ = true;
    full_ = full;
}

void Flash::cutPower()
{
    cut_ = true;
    for (const auto& [hostPath, synced] : std::exchange(unsynced_, {})) {
        const Descriptor file(open(hostPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!file || fstat(file.get(), &status) != 0 || status.st_ino != synced.inode)
            continue;
        for (const auto& [offset, bytes] : synced.blocks)
            writeFully(file.get(), bytes, offset);
        // Comes after the blocks, which are written at full length: with a synced size of 5000,
        // the block at 4096 reaches 8192.
        std::ignore = ftruncate(file.get(), static_cast<off_t>(synced.size));
    }
}

} // namespace qd::host
