#pragma once

#include "platform/Threads.h"

namespace qd {

/// The real-time clock's interrupt, once a second. Any thread.
class TickDevice {
public:
    enum class Wait { Tick, Released, TimedOut };

    /// Released: the device was closed, or the thread asked to stop. A tick ends the wait `after` it came.
    Wait wait(Milliseconds after = 0);
    /// Until the device is closed, or the thread asked to stop.
    void waitForClose() { closed_.wait(); }
    void close() { closed_.set(); }
    bool isOpen() const { return !closed_.isSet(); }

    /// For tests: the interrupt stays away, and every wait times out.
    void setFailing(bool failing) { failing_ = failing; }

private:
    Event closed_;
    std::atomic<bool> failing_ = false;
};

TickDevice& tickDevice();

/// From now until the next tick.
Milliseconds untilNextTick();

} // namespace qd
