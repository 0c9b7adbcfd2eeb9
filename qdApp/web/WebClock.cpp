/*
 * Adds a per-board offset, which a test raises by hand, to the platform's real time, so time-outs
 * can pass without sleeping.
 */
#include "web/WebClock.h"

#include "platform/Board.h"
#include "platform/Clock.h"

#include <atomic>

namespace qd {
namespace {

struct PassedByHand {
    std::atomic<u64> milliseconds = 0;
};

} // namespace

u64 webRealMs()
{
    return realTimeMs() + board().part<PassedByHand>().milliseconds;
}

void passWebRealTime(u64 milliseconds)
{
    board().part<PassedByHand>().milliseconds += milliseconds;
}

} // namespace qd
