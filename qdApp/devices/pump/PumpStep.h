#pragma once

#include "devices/pump/PumpSettings.h"
#include "qdCommon/RegAddr.h"

/// \file
/// What the steps of a pump's evaluation share: the places of its sources and targets, the event of a cleared fault
/// and how a condition settles after its delay. For the pump's own sources only.

namespace qd::pump {

/// Sources and targets (block 5).
namespace Source {
enum : u8 {
    input1,
    input2,
    flow,
    input3,
    current,
    externalRun,
    externalRunEnable,
    runSwitch,
    analogOutput,
    runOutput,
    input4,
    input5,
    input6,
};
} // namespace Source

constexpr u8 faultClearedEvent = 14;

inline bool configured(RegAddr address)
{
    return !isNullRegAddr(address);
}

/// A condition that changes after its delay has counted down, or at once with no delay.
inline void settleAfter(u8& condition, u8 wanted, u32 delay, u32& timer)
{
    if (condition == wanted) {
        timer = 0;
        return;
    }
    if (delay == 0 || ++timer >= delay) {
        condition = wanted;
        timer = 0;
    }
}

/// Outside the band from `low` to `high` the condition settles after its delay, to `below` under the band and to
/// `above` over it. Inside, its timer starts again and the answer is false.
inline bool settleOutsideBand(float value, float low, float high, u8& condition, u8 below, u8 above, u32 delay,
                              u32& timer)
{
    if (value < low)
        settleAfter(condition, below, delay, timer);
    else if (value > high)
        settleAfter(condition, above, delay, timer);
    else
        timer = 0;
    return value < low || value > high;
}

} // namespace qd::pump
