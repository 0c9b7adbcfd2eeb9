#pragma once

#include "platform/FileSystem.h"

#include <atomic>
#include <ctime>
#include <map>
#include <mutex>

namespace qd::host {

/// The gate that every change to the file system passes; private to the platform. On a real board it only counts. Under
/// test it refuses changes as it was told to, and keeps what it needs to take back the unsynced ones at a power cut.
class Flash final : public FlashFaults {
public:
    explicit Flash(u32 boardSpeed);

    /// Lets one change happen. While it is held the power stays on.
    class Permit {
    public:
        explicit operator bool() const { return flash_ != nullptr; }
        /// Before bytes `from` to `to` of a file are overwritten or cut off in place.
        void keepUntilSynced(int file, const std::string& hostPath, u64 from, u64 to) const;
        /// The file is replaced, moved or removed: its earlier state is beyond recall.
        void forget(const std::string& hostPath) const;

    private:
        friend class Flash;
        Flash* flash_ = nullptr;
        std::unique_lock<std::mutex> lock_;
    };

    enum class Change { Data, Names };
    Permit permit(Change change);

    bool syncFile(int file, const std::string& hostPath);
    bool syncFolder(int folder) const;
    bool isFull() const { return full_; }

    /// A file's time on the host for a time on the device's clock. No two stamps in a row are equal.
    timespec stampFor(LocalSeconds time) const;

    u64 writeCount() const override { return writes_; }
    void cutPowerAfter(u64 writes) override;
    bool powerIsCut() const override { return cut_; }
    void failWriteAfter(u64 writes) override;
    void setDiskFull(bool full) override;

private:
    /// A file as it was at its last sync, in the blocks that have changed since.
    struct SyncedState {
        u64 inode = 0;
        u64 size = 0;
        std::map<u64, std::vector<u8>> blocks; ///< by offset
    };

    void cutPower();

    const bool syncsHost_;
    std::atomic<bool> underTest_;
    std::atomic<u64> writes_ = 0;
    std::atomic<bool> cut_ = false;
    std::atomic<bool> full_ = false;

    std::mutex mutex_;
    std::optional<u64> writesBeforeCut_;
    std::optional<u64> writesBeforeFailure_;
    std::map<std::string, SyncedState> unsynced_; ///< by host path
};

} // namespace qd::host
