#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace qd {

/// Bits of the board's reset-reason word. None is set after a reboot that the program asked for.
namespace ResetReason {
constexpr u32 none = 0;
constexpr u32 powerFail = 1;
constexpr u32 brownOut = 2;
constexpr u32 watchdog = 4;
} // namespace ResetReason

/// Reset, sleep and wake-up. While the program runs, board/power.ini says that the power failed; only an orderly end
/// or a reboot says otherwise, so that a killed process is a power cut. Any thread.
class Power {
public:
    Power();
    ~Power();

    /// Why the board was reset before this start.
    u32 resetReason() const { return resetReason_; }

    /// What carries out a reboot. The program's handler starts it again in the same process and never returns.
    void onReboot(std::function<void()> handler);
    /// Records the reason and calls the handler, once for a board. Without a handler, as under test, it returns.
    void reboot(u32 reason = ResetReason::none);
    bool rebootRequested() const { return rebootRequested_; }

    /// The reboot that follows loses the battery-backed memory: every folder but "\Flash" and "\SD Card".
    void requestCleanBoot() { cleanBoot_ = true; }

    /// Sleeps until the calendar clock reaches the alarm. False when the thread was asked to stop first.
    bool suspendUntil(LocalSeconds alarm);
    bool isSuspended() const { return suspended_; }

    /// The program is on its way to sleep, or asleep: ports are to be powered down.
    void announceSleep() { sleepAnnounced_ = true; }
    bool sleepAnnounced() const { return sleepAnnounced_; }

    /// For tests: the next start finds these bits, however this board ends.
    void forceNextResetReason(u32 reason);

private:
    std::mutex mutex_;
    std::function<void()> handler_;
    u32 resetReason_ = ResetReason::none;
    bool endRecorded_ = false;
    std::atomic<bool> rebootRequested_ = false;
    std::atomic<bool> cleanBoot_ = false;
    std::atomic<bool> suspended_ = false;
    std::atomic<bool> sleepAnnounced_ = false;
};

Power& power();

} // namespace qd
