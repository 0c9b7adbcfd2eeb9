#pragma once

#include "platform/Bytes.h"
#include "platform/Threads.h"

#include <atomic>

namespace qd::operations {

/// Ends the forces and holds of all operations apps once no host has touched a state record for a while, so that an
/// editor which lost its line leaves nothing forced. One for the device; any thread.
class AccessMonitor {
public:
    static constexpr u16 defaultTimeout = 30;

    /// Starts the time-out anew, and the thread "Opblock Access Monitor" if it is not running.
    void StartAccessMonitor();

    /// In seconds.
    u16 timeout() const { return timeout_; }
    void setTimeout(u16 seconds) { timeout_ = seconds; }

private:
    void AccessMonitorThread();
    bool keepsWatching();

    std::atomic<u16> timeout_ = defaultTimeout;
    std::atomic<u32> idleSeconds_ = defaultTimeout;
    Mutex mutex_;
    bool watching_ = false;
};

AccessMonitor& accessMonitor();

} // namespace qd::operations
