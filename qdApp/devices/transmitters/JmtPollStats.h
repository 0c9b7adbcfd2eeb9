#pragma once

#include "platform/Bytes.h"

namespace qd {

/// How well one transmitter answers. Times are in milliseconds of the tick count.
struct JmtPollStats {
    u32 successCount = 0;
    u32 failureCount = 0;
    u32 overrunCount = 0;
    u32 scheduleMark = 0; ///< when this pass was due, at one pass a second
    u32 lastResponse = 0;
    u32 maxResponse = 0;
    u32 requestStart = 0;
    u32 averageResponse = 0;
    u32 responseSum = 0;
    u32 minResponse = UINT32_MAX;
    u32 groupCount = 0;

    void beginPass(u32 now);
    /// A request that is `grouped` adds its time to that of the value poll before it.
    void record(bool succeeded, bool grouped, u32 now);
    void reset() { *this = {.groupCount = groupCount}; }
};

} // namespace qd
