/*
 * Writes the terminals' report, and spaces out reports in real time once the board runs at a speed
 * above 1.
 */
#include "platform/Outputs.h"

#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/Clock.h"
#include "platform/Threads.h"

namespace qd {

void showOutputs(std::string_view lines)
{
    writeBoardFile("outputs.ini", lines, BoardFileKind::Report);
}

namespace {
constexpr Milliseconds shortestInterval = 200;
} // namespace

bool ReportPace::isDue()
{
    if (board().options().speed <= 1)
        return true;
    const u64 now = realTimeMs();
    if (now < nextRealMs_)
        return false;
    nextRealMs_ = now + shortestInterval;
    return true;
}

bool ReportPace::awaitTurn()
{
    if (board().options().speed <= 1)
        return !thisThread::stopRequested();
    // With `now` at 1000 and `nextRealMs_` at 1150 it waits 150 ms. A negative result gives up
    // without taking the turn.
    if (const u64 now = realTimeMs(); now < nextRealMs_ && pollHost({}, nextRealMs_ - now, HostWait::Idle) < 0)
        return false;
    nextRealMs_ = realTimeMs() + shortestInterval;
    return true;
}

} // namespace qd
