#pragma once

#include "platform/Bytes.h"

#include <array>
#include <atomic>
#include <mutex>

namespace qd {

/// Milliseconds since the board was switched on, taken at one instant.
struct ProcessorTimes {
    u64 elapsedMs = 0;
    u64 idleMs = 0;
};

/// The kernel's counters. The software board keeps the first two, and the rest are zero.
struct KernelStatistics {
    static constexpr size_t secondsWord = 0; ///< since the block was cleared
    static constexpr size_t busyMsWord = 1;

    std::array<u32, 33> words{};
};

/// The board's processor. At speed 1 its load is the program's use of one host core. In lockstep the host's effort
/// says nothing about board time, so it is idle. The input `processor_load` overrides both. Any thread.
class Processor {
public:
    Processor();

    ProcessorTimes times();

    /// Recorded only.
    void setSlowMode(bool on) { slowMode_ = on; }
    bool slowMode() const { return slowMode_; }

    KernelStatistics statistics();
    void clearStatistics();

private:
    std::mutex mutex_;
    u64 sampledAtMs_ = 0;
    u64 hostUsAtSample_;
    u64 idleUs_ = 0;
    ProcessorTimes clearedAt_;
    std::atomic<bool> slowMode_ = false;
};

Processor& processor();

} // namespace qd
