/*
 * Derives the ticks, the calendar and the sleeps from the scheduler's one uptime count; only the
 * real-time functions read the host's steady clock directly.
 */
#include "platform/Clock.h"

#include "platform/Scheduler.h"

namespace qd {
namespace {

bool sleepUntil(u64 deadline)
{
    // The condition never holds, so no event can satisfy this wait before its deadline.
    scheduler().waitUntil({.deadline = deadline}, [] { return false; });
    return !thisThread::stopRequested();
}

} // namespace

u64 uptimeMs()
{
    return scheduler().now();
}

LocalSeconds localTime(u32* milliseconds)
{
    // Read once, so that both results belong to the same instant: 12345 gives 12 seconds and 345
    // milliseconds.
    const u64 uptime = uptimeMs();
    if (milliseconds)
        *milliseconds = uptime % tickPeriod;
    return scheduler().calendarAtSwitchOn() + static_cast<LocalSeconds>(uptime / tickPeriod);
}

bool setLocalTime(LocalSeconds time)
{
    return scheduler().setCalendar(time);
}

bool sleepMs(Milliseconds duration)
{
    return sleepUntil(scheduler().deadlineAfter(duration));
}

bool sleepUntilTick()
{
    // From 12345 this waits until 13000, and from exactly 12000 also until 13000.
    return sleepUntil((uptimeMs() / tickPeriod + 1) * tickPeriod);
}

void settle()
{
    scheduler().settle();
}

u64 realTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

u64 realTimeUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace qd
