/*
 * Keeps success, failure and overrun counts and response times for one device, against a schedule
 * that beginPass moves on by one period and record sets anew when a request ends late.
 */
#include "devices/transmitters/JmtPollStats.h"

#include "platform/Clock.h"

#include <algorithm>

namespace qd {
namespace {

u32 wholeSecond(u32 time)
{
    return time - time % tickPeriod;
}

} // namespace

void JmtPollStats::beginPass(u32 now)
{
    scheduleMark = scheduleMark == 0 ? wholeSecond(now) : scheduleMark + tickPeriod;
}

void JmtPollStats::record(bool succeeded, bool grouped, u32 now)
{
    ++(succeeded ? successCount : failureCount);
    // The signed difference stays right when the tick count wraps around.
    const bool late = scheduleMark != 0 && static_cast<s32>(now - scheduleMark) > static_cast<s32>(tickPeriod);
    overrunCount += late;
    if (late || scheduleMark == 0)
        scheduleMark = wholeSecond(now);

    if (const u32 total = successCount + failureCount + overrunCount; requestStart != 0 && total != 0) {
        const u32 elapsed = now - requestStart;
        groupCount = grouped ? groupCount + 1 : 1;
        // A total of 10 with two requests in the group makes 5 groups, by which the summed time is
        // divided.
        if (const u32 groups = total / std::max(groupCount, 1u)) {
            lastResponse = grouped ? lastResponse + elapsed : elapsed;
            responseSum += elapsed;
            averageResponse = responseSum / groups;
        }
    }
    maxResponse = std::max(maxResponse, lastResponse);
    minResponse = std::min(minResponse, lastResponse);
}

} // namespace qd
