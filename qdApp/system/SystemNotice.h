#pragma once

#include "platform/Bytes.h"

namespace qd {

/// What the system app tells every meter run, which enters it in its own event log.
struct SystemNotice {
    static constexpr u32 clockSet = 1;
    static constexpr u32 securitySwitch = 681;
    static constexpr u32 lithiumCellUsed = 684;
    static constexpr u32 batteryAged = 685;

    u32 code;
    u32 oldValue; ///< of an alarm, its limit
    u32 newValue;

    bool operator==(const SystemNotice&) const = default;
};
static_assert(sizeof(SystemNotice) == 12);

} // namespace qd
