#pragma once

#include "platform/Bytes.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

class BatteryStore;
class CqdBaseApp;

/// What an app has counted since it last saved its data files, kept where a power cut cannot take it: the app hands
/// over the blocks of its data after every second, and once its files are read at the next start it takes them back
/// in their place. A cut then costs at most the second in progress, and a day that closed after the last save of the
/// files is not closed again. The files and the app's cadence of saving them stay as they are.
///
///     kept_.takeBack({writableBytesOf(state_)});   // after the files were read
///     kept_.keep({bytesOf(state_)});               // after every second and every change of the data
///     kept_.clear();                               // a reset: what was kept no longer applies
///
/// The copy is the slot's, and belongs to the app's type, directory, capacity and `layout` (a text that changes
/// whenever the blocks do): another app in the slot, or a program with other blocks, starts from its files. An app
/// whose files are removed takes its copy with it. Calls take turns under the app's lock; `keep` makes no system call.
class BatteryKept {
public:
    /// `capacity`: the most bytes that the blocks will ever hold.
    BatteryKept(const CqdBaseApp& app, std::string_view layout, size_t capacity);
    ~BatteryKept();
    BatteryKept(const BatteryKept&) = delete;
    BatteryKept& operator=(const BatteryKept&) = delete;

    /// Fills the blocks from the copy when it holds exactly as many bytes as they do; false, leaving them, when not.
    bool takeBack(std::span<const Bytes> blocks);
    bool takeBack(std::initializer_list<Bytes> blocks) { return takeBack(std::span(blocks.begin(), blocks.size())); }
    void keep(std::span<const ConstBytes> blocks);
    void keep(std::initializer_list<ConstBytes> blocks) { keep(std::span(blocks.begin(), blocks.size())); }
    /// The same a block at a time, for blocks that are not at hand together: `keepAdded` keeps what was added since
    /// the last keep. Neither allocates once the capacity has been reached.
    void add(ConstBytes block);
    void keepAdded();
    void clear();

private:
    u64 Owner();

    const CqdBaseApp& app_;
    std::unique_ptr<BatteryStore> store_;
    std::string layout_;
    std::optional<u64> owner_;
    std::vector<u8> image_; ///< kept from one second to the next, so that a save allocates nothing
};

/// A number that stays the same from one build to the next for the same text (FNV-1a).
u64 stableHash(std::string_view text);

} // namespace qd
