#pragma once

#include "platform/Bytes.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace qd {

/// The board's RAM, divided by pages between the program and the battery-backed store that holds "\qdData". The
/// division is recorded and reported, never enforced; what is in use is real. Any thread.
class Memory {
public:
    static constexpr u32 pageSize = 4096;
    static constexpr u32 pageCount = 131072;

    u32 storePages() const { return storePages_; }
    /// False, and no change, when either side would be left with less than it uses.
    bool setStorePages(s64 pages);

    u32 freeProgramBytes() const;
    /// Walks the data root.
    u32 freeStoreBytes() const;

private:
    std::atomic<u32> storePages_ = pageCount / 2;
};

Memory& memory();

/// Free bytes of the card or chip behind "\Flash" or "\SD Card": the host's, up to the 1 GiB that the board can
/// address. Nothing when the folder is not there.
std::optional<u32> freeVolumeBytes(std::string_view folder);

} // namespace qd
