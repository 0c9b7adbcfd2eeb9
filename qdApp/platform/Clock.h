#pragma once

#include "platform/Bytes.h"

/// \file
/// All of the program's time. At speed 1 it is the host's. Above that, and under test, it runs in lockstep: it moves
/// on only when every thread of the board is waiting again, so no second is missed however fast it goes.

namespace qd {

/// Seconds since 1970-01-01 00:00:00 on the device's clock, which knows no time zones.
using LocalSeconds = u32;
using Milliseconds = u32;

constexpr Milliseconds forever = 0xFFFFFFFF;
constexpr Milliseconds tickPeriod = 1000;

/// Milliseconds since the board was switched on. Setting the clock does not affect it.
u64 uptimeMs();

/// The low half of `uptimeMs`; differences survive its wrap.
inline u32 tickCount()
{
    return static_cast<u32>(uptimeMs());
}

/// The calendar clock. Its seconds change exactly at the ticks, and it keeps running while the board is off.
LocalSeconds localTime(u32* milliseconds = nullptr);

/// Moves the calendar clock's offset from the host's. The ticks keep their phase.
bool setLocalTime(LocalSeconds time);

/// Waits in board time. False when it ended early because the thread was asked to stop.
bool sleepMs(Milliseconds duration);

/// Waits for the next whole second. False when the thread was asked to stop.
bool sleepUntilTick();

/// Returns when every other thread of the board is waiting, without letting time pass. For the thread of a test.
void settle();

/// The host's monotonic clock, for time-outs on real sockets and serial lines.
u64 realTimeMs();
/// The same in microseconds.
u64 realTimeUs();

} // namespace qd
