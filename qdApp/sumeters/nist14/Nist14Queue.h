#pragma once

#include "platform/Threads.h"
#include "sumeters/nist14/Nist14Blocks.h"

#include <atomic>
#include <deque>
#include <optional>

/// \file
/// The seconds that a NIST14 run has sampled and not yet measured.

namespace qd {

/// Filled by "Flow Measurement" and emptied by "NIST Measurement", each without the run's lock; the run's lock, where
/// a caller holds it, is always taken before the queue's. The figures are written by the second thread alone and may
/// be read and restarted from any.
class Nist14Queue {
public:
    static constexpr size_t capacity = 180;

    /// False, and the second is lost, when the queue is full.
    bool push(const Nist14Second& second);
    struct Taken {
        Nist14Second second;
        u32 depthBefore; ///< of the queue, with this one
    };
    /// The oldest second, if any.
    std::optional<Taken> pop();
    u32 depth() const;
    void clear();

    /// After each second that was measured: its time and the depth that it was taken from.
    void record(u32 elapsedMs, u32 depthBefore);

    std::atomic<u32> lastMs = 0;
    std::atomic<u32> largestMs = 0;
    std::atomic<u32> largestDepth = 0;

private:
    mutable Mutex mutex_;
    std::deque<Nist14Second> seconds_;
};

} // namespace qd
