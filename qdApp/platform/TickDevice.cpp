/*
 * Waits for ticks by sleeping on the close event, so that close() ends a wait at once.
 */
#include "platform/TickDevice.h"

#include "platform/Board.h"

namespace qd {

TickDevice::Wait TickDevice::wait(Milliseconds after)
{
    constexpr Milliseconds driverTimeout = 2 * tickPeriod;
    const bool failing = failing_;
    if (closed_.wait(failing ? driverTimeout : untilNextTick() + after) || thisThread::stopRequested())
        return Wait::Released;
    return failing ? Wait::TimedOut : Wait::Tick;
}

TickDevice& tickDevice()
{
    return board().part<TickDevice>();
}

Milliseconds untilNextTick()
{
    // On an exact tick this is a whole period, never 0.
    return tickPeriod - uptimeMs() % tickPeriod;
}

} // namespace qd
