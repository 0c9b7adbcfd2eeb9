/*
 * Refreshes the system watchdog as long as the apps give up their locks in time, and logs the
 * busiest thread when the processor stays fully loaded. StartWatchdog arms the timer and starts a
 * low-priority thread for the refreshing and, if the setting asks for it, a high-priority one for
 * the load; running flags keep a second call from doubling them. When an app is stuck, the refresh
 * is left out and the timer runs on.
 */
#include "framework/AppTable.h"
#include "framework/Runtime.h"
#include "platform/Watchdog.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"
#include "system/SystemCE.h"

#include <fmt/format.h>
#include <map>

namespace qd {
namespace {

constexpr Milliseconds watchdogPeriod = 90000;
constexpr Milliseconds appAnswerTimeout = 10000;
// On Windows CE a larger number is a lower priority: at 254 the refreshing also stalls when other
// threads leave no processor time, while the load monitor, at 100, still runs ahead of them if
// their numbers are higher.
constexpr u8 lowPriority = 254;
constexpr u8 highPriority = 100;

constexpr float fullLoad = 100;
constexpr u32 secondsOfFullLoadAllowed = 60;
/// The operating system's process that runs the drivers.
constexpr std::string_view driverHost = "device.exe";

/// Logs each app whose lock cannot be had.
bool everyAppAnswers()
{
    bool allAnswered = true;
    for (u32 slot = 0, slots = getAppCount(); slot < slots; ++slot) {
        const AppRef app = getApp(slot);
        if (!app || app->StopRequested() || app->WaitUnlockedFor(appAnswerTimeout))
            continue;
        // When this thread is itself being stopped, the app is not blamed in the log.
        if (thisThread::stopRequested())
            return false;
        writeSystemLog(fmt::format("Watchdog: Application {} Access Failure!", slot));
        allAnswered = false;
    }
    return allAnswered;
}

using ThreadSnapshot = std::vector<NamedThread>;

ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot threads;
    while (auto thread = queryThreadInfo(threads.size()))
        threads.push_back(std::move(*thread));
    return threads;
}

void checkUartHang()
{
    for (const Uart uart : {Uart::A, Uart::B}) {
        if (silenceHungUart(uart))
            writeSystemLog(fmt::format("UART {} Interrupt Hang!", static_cast<char>(uart)));
    }
}

/// Threads are matched by identifier: their places in the list shift as others come and go.
void reportBusiestThread(const ThreadSnapshot& before)
{
    writeSystemLog("CPU at 100% for more than 60 seconds!");
    std::map<ThreadHandle, u64> timeBefore;
    for (const NamedThread& thread : before)
        timeBefore[thread.threadId] = thread.totalTime();

    std::optional<NamedThread> busiest;
    u64 mostUsed = 0;
    u64 totalUsed = 0;
    for (const NamedThread& thread : takeThreadSnapshot()) {
        // A thread that is new since the snapshot counts from 0. The minimum keeps the unsigned
        // difference from wrapping if an identifier was reused: 500 before and 200 now give 0.
        const u64 used = thread.totalTime() - std::min(timeBefore[thread.threadId], thread.totalTime());
        totalUsed += used;
        if (!busiest || used > mostUsed) {
            busiest = thread;
            mostUsed = used;
        }
    }
    if (!busiest)
        return;
    const double share = totalUsed == 0 ? 0 : 100.0 * static_cast<double>(mostUsed) / static_cast<double>(totalUsed);
    writeSystemLog(fmt::format("Thread: {}, Priority = {}, Usage = {:.0f}%", busiest->name, busiest->priority, share));
    if (busiest->name == driverHost)
        checkUartHang();
}

} // namespace

void CsysCE::StartWatchdog()
{
    if (!runtimeFlags().appThreadsEnabled || StopRequested())
        return;
    // An armed timer is not started again. If it cannot be started, no thread is started either.
    if (!watchdogArmed_ && !watchdog().start(watchdogPeriod))
        return;
    watchdogArmed_ = true;
    if (!std::exchange(lowPriorityWatchdogRunning_, true))
        StartThread(
            "Low Priority Watchdog", lowPriority, [this] { LowPriorityWatchdogLoop(); }, StartGate::Skip);
    if (config_.processorMonitor && !std::exchange(highPriorityWatchdogRunning_, true))
        StartThread(
            "High Priority Watchdog", highPriority, [this] { HighPriorityWatchdogLoop(); }, StartGate::Skip);
}

void CsysCE::StopWatchdog()
{
    if (watchdogArmed_.exchange(false))
        watchdog().stop();
}

void CsysCE::LowPriorityWatchdogLoop()
{
    waitStartGate(0);
    while (waitTick()) {
        if (everyAppAnswers())
            watchdog().refresh();
    }
    StopWatchdog();
}

/// Reports once for each spell of full load.
void CsysCE::HighPriorityWatchdogLoop()
{
    ThreadSnapshot atStartOfSpell;
    u32 secondsOfFullLoad = 0;
    waitStartGate(0);
    while (waitTick()) {
        const AppLock lock(*this);
        if (!config_.processorMonitor) {
            // Cleared so that StartWatchdog can start the thread again once the setting is back
            // on.
            highPriorityWatchdogRunning_ = false;
            return;
        }
        // Exactly 100 is needed: one second at 99 ends the spell.
        if (GetCpuLoad() != fullLoad) {
            secondsOfFullLoad = 0;
            continue;
        }
        if (secondsOfFullLoad == 0)
            atStartOfSpell = takeThreadSnapshot();
        // The 61st full second in a row finds the count at 60 and reports against the snapshot
        // from the first; later ones find it higher and stay silent until the load drops.
        if (secondsOfFullLoad++ == secondsOfFullLoadAllowed)
            reportBusiestThread(atStartOfSpell);
    }
}

} // namespace qd
