#pragma once

#include "platform/Threads.h"

#include <mutex>

namespace qd {

/// The kernel's watchdog timer. Once started it resets the board unless it is refreshed within its period, in board
/// time. Any thread.
class Watchdog {
public:
    /// False when the board has none that works. Starting it again only refreshes it.
    bool start(Milliseconds period);
    void stop();
    /// Does nothing while it is stopped.
    void refresh();
    bool isRunning() const;

private:
    void watch();

    mutable std::mutex mutex_;
    Milliseconds period_ = 0; ///< 0 while stopped
    u64 refreshedAt_ = 0;
    Event started_;
    std::unique_ptr<Thread> timer_;
};

Watchdog& watchdog();

} // namespace qd
