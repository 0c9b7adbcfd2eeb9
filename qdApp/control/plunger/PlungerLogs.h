#pragma once

#include "control/plunger/PlungerCodes.h"
#include "platform/Clock.h"

namespace qd {

/// An entry of the cycle log. Entry 1 is the cycle in progress, and the older ones follow. Entry 0 holds the averages.
/// The blow and failure fields are two further logs, which move on by themselves and have their newest in entry 0.
struct PlungerCycleRecord {
    float lineAtOpen, casingAtOpen, tubingAtOpen, slugAtOpen;
    float lineAtClose, casingAtClose, tubingAtClose, slugAtClose;
    float volume, flowRateAtClose;
    u32 spare10;
    u32 arrivalTime, offTime, flowTime;
    u32 spare14;
    u16 openReason, spare15;
    u16 closeReason, spare16;
    u32 arrivalStatus;
    LocalSeconds closedAt, openedAt, arrivedAt;
    u32 blowTime;
    LocalSeconds blownAt;
    LocalSeconds failedAt;
    u32 failReason;
    u32 spare25;
    plunger::BlowReason blowReason;
    u16 spare26;
    float lineAtArrival, casingAtArrival, tubingAtArrival, flowRateAtArrival;
};
static_assert(sizeof(PlungerCycleRecord) == 124 && offsetof(PlungerCycleRecord, openReason) == 4 * 15 &&
              offsetof(PlungerCycleRecord, blowReason) == 4 * 26);

struct PlungerEventRecord {
    LocalSeconds time;
    plunger::EventCode code;
    float value; ///< the reason of a failure
};
static_assert(sizeof(PlungerEventRecord) == 12);

namespace plunger {

constexpr u16 maxLogSize = 100;

/// Entries of the cycle log.
constexpr size_t averageEntry = 0, newestBlowEntry = 0, newestFailureEntry = 0, currentEntry = 1, previousEntry = 2;

/// Of one contract day.
struct DayStatistics {
    u32 openSeconds, closedSeconds, arrivals;
    float percentClosed, percentOpen;
};

/// In no file: the battery store keeps them.
struct Statistics {
    LocalSeconds controllerResetAt, countersResetAt;
    u32 cycles;
    DayStatistics today, yesterday;
};

} // namespace plunger
} // namespace qd
