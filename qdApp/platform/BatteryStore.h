#pragma once

#include "platform/Bytes.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qd {

namespace host {
class MappedFile;
}

/// Memory that the board's backup cell keeps alive while the power is off: for what changes every second and must not
/// go back at a cut, where a file written each time would cost the flash too much. What a store holds outlives the
/// program however it ends (a kill included), and the file layer's power cut in tests does not take it back; a new
/// root has none. Each store is the file board/battery/<name>.bin.
///
/// A store keeps one block of up to `capacity` bytes in two copies. A save writes the older copy and then seals it
/// with the next sequence number and a check over the block, so a save that the power cuts short leaves the one
/// before it whole:
///
///     BatteryStore store("slot-12", 16384);           // after the owner has read its files
///     if (const auto kept = store.load(owner))         // at start: the newest whole copy, if it is the owner's
///         takeBack(*kept);
///     store.save(owner, image);                        // after every change that must survive a cut
///     store.clear();                                   // what it held no longer applies
///
/// `owner` is any number that tells whose block it is and in which layout (a hash of app type, directory and block
/// sizes, say): a copy saved under another owner is never loaded, so a slot that another app took over, or a block
/// whose size changed, starts without one. A store never holds a copy older than the last save it was given: a save
/// that cannot be kept clears it instead.
///
/// An app that counts uses it so (measurement/TubeBattery.h does, for the meter runs): it names the store after its
/// slot, "slot-12"; its owner number hashes its type, its directory and the sizes of what it keeps. At start, when its
/// files loaded, it takes back what the store holds in place of what they hold; when they did not (a new app in the
/// slot), it clears the store. It saves after every second that changed a total or a counter, and whenever it writes
/// the same values to its files, so that the store is never older than they are. After an orderly stop that left its
/// files whole, it clears the store, so that files put in place while the device is off are what the next start reads.
///
/// Calls on one store take turns, under a lock of the caller's (its app's, say); stores of different names are
/// independent. Make a store while the board exists; it belongs to that board. `save` copies the bytes and makes no
/// system call; opening maps the file.
class BatteryStore {
public:
    /// `name`: letters, digits, '-' and '_'. A store that cannot be opened saves and loads nothing.
    BatteryStore(std::string_view name, size_t capacity);
    ~BatteryStore();
    BatteryStore(const BatteryStore&) = delete;
    BatteryStore& operator=(const BatteryStore&) = delete;

    bool isOpen() const;
    size_t capacity() const { return capacity_; }

    /// False when the store is not open or the block is larger than the capacity; the store is then empty. A block that
    /// the newest copy holds already, which this store sealed, is not written again: a second with nothing new costs a
    /// comparison, not a copy and its check.
    bool save(u64 owner, ConstBytes block) { return save(owner, std::span(&block, 1)); }
    /// The block made of these parts, one after the other.
    bool save(u64 owner, std::span<const ConstBytes> parts);
    /// The block of the newest copy that is whole and the owner's; nothing when there is none.
    std::optional<std::vector<u8>> load(u64 owner) const;
    /// Forgets both copies.
    void clear();

private:
    Bytes copy(size_t which) const;
    /// The sequence number of the copy, or nothing when it is not whole.
    std::optional<u64> wholeCopy(size_t which, const u64* owner) const;
    /// The newest copy is the one that the last save sealed, of this owner and these bytes.
    bool newestHolds(u64 owner, std::span<const ConstBytes> parts, size_t size) const;

    size_t capacity_;
    std::unique_ptr<host::MappedFile> file_;
    u64 lastSequence_ = 0;
    size_t newest_ = 1;              ///< the copy that the last save wrote; the next writes the other
    std::optional<u64> sealedCheck_; ///< the check of the copy that the last save wrote, until a clear
};

/// What a lost cell takes with it: every store of the board. For a start whose battery-kept data is gone, before any
/// store is opened.
void forgetBatteryStores();

} // namespace qd
