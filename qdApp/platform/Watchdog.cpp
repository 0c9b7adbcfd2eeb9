/*
 * Keeps one thread that sleeps until the deadline set by the last refresh and reboots the board
 * once that has passed. The callers only change the period and the refresh time under the mutex;
 * the thread reads both, then decides outside the lock.
 */
#include "platform/Watchdog.h"

#include "platform/Board.h"
#include "platform/Inputs.h"
#include "platform/Power.h"

namespace qd {

bool Watchdog::start(Milliseconds period)
{
    if (inputs().isOn("fault_watchdog", false))
        return false;
    {
        const std::scoped_lock lock(mutex_);
        period_ = period;
        refreshedAt_ = uptimeMs();
        if (!timer_)
            timer_ = std::make_unique<Thread>("watchdog", [this] { watch(); });
    }
    started_.set();
    return true;
}

void Watchdog::stop()
{
    const std::scoped_lock lock(mutex_);
    period_ = 0;
}

void Watchdog::refresh()
{
    const std::scoped_lock lock(mutex_);
    refreshedAt_ = uptimeMs();
}

bool Watchdog::isRunning() const
{
    const std::scoped_lock lock(mutex_);
    return period_ != 0;
}

/// A refresh wakes nobody: the timer sleeps to the deadline that it knows and then looks whether that has moved.
void Watchdog::watch()
{
    while (!thisThread::stopRequested()) {
        // Reset before the period is read: a start that comes after the reading then still ends
        // the sleep below.
        started_.reset();
        std::unique_lock lock(mutex_);
        const Milliseconds period = period_;
        const u64 unrefreshed = uptimeMs() - refreshedAt_;
        lock.unlock();

        if (period != 0 && unrefreshed >= period) {
            power().reboot(ResetReason::watchdog);
            return;
        }
        // A period of 5000 refreshed 2000 ago sleeps 3000 more.
        started_.wait(period == 0 ? forever : static_cast<Milliseconds>(period - unrefreshed));
    }
}

Watchdog& watchdog()
{
    return board().part<Watchdog>();
}

} // namespace qd
