/*
 * Keeps the controller's cycle, blow, failure and event logs and its day statistics. A cycle is
 * filled in piece by piece in entry 1 as the valve opens, the plunger arrives and the valve
 * closes. The cycle start option decides whether opening or closing ends it, and that step first
 * renews the averages and then moves the entries on. The cycle steps do nothing when there is no
 * entry to write, and changes set dirty flags for saving.
 */
#include "control/NewestFirst.h"
#include "control/plunger/PlungerApp.h"

#include <utility>

namespace qd {

using namespace plunger;

namespace {

using Cycle = PlungerCycleRecord;

// The fields of a cycle that are averaged.
constexpr float Cycle::*measurements[] = {
    &Cycle::lineAtOpen,    &Cycle::casingAtOpen,    &Cycle::tubingAtOpen,    &Cycle::slugAtOpen,
    &Cycle::lineAtClose,   &Cycle::casingAtClose,   &Cycle::tubingAtClose,   &Cycle::slugAtClose,
    &Cycle::lineAtArrival, &Cycle::casingAtArrival, &Cycle::tubingAtArrival, &Cycle::flowRateAtArrival,
    &Cycle::volume,        &Cycle::flowRateAtClose,
};
constexpr u32 Cycle::*durations[] = {&Cycle::arrivalTime, &Cycle::offTime, &Cycle::flowTime};

/// The blow log and the failure log run over all entries but the last.
std::span<Cycle> subLog(std::vector<Cycle>& log)
{
    // Needs a log of at least one entry, as the size would otherwise wrap; its callers have first
    // got hold of an entry.
    return std::span(log).first(log.size() - 1);
}

} // namespace

PlungerCycleRecord* CplungerApp::EditCycleEntry(u32 entry)
{
    Cycle* const cycle = CycleEntry(entry);
    // Handing out an entry already counts as a change, so callers don't mark the log themselves.
    cycleLogDirty_ |= cycle != nullptr;
    return cycle;
}

void CplungerApp::RecordOpen(Reason reason)
{
    Cycle* const cycle = EditCycleEntry(currentEntry);
    if (!cycle)
        return;
    cycle->openReason = static_cast<u16>(reason);
    cycle->offTime = time_.closed.elapsed + time_.fall.elapsed;
    cycle->lineAtOpen = value_.line;
    cycle->casingAtOpen = value_.casing;
    cycle->tubingAtOpen = value_.tubing;
    cycle->slugAtOpen = value_.slugVolume;
    // What was written so far goes with the finished cycle, while the time below is written after
    // the shift and so belongs to the new one. Averaging comes first, while the oldest cycle is
    // still in the log.
    if (option_.cycleStart == CycleStart::AtOpen) {
        AverageCycleLog();
        ShiftCycleLog();
    }
    cycle->openedAt = time_.now;
}

void CplungerApp::RecordArrival()
{
    Cycle* const cycle = EditCycleEntry(currentEntry);
    if (!cycle)
        return;
    cycle->arrivalStatus = static_cast<u32>(option_.arrivalStatus);
    cycle->arrivalTime = time_.arrival;
    cycle->lineAtArrival = value_.line;
    cycle->casingAtArrival = value_.casing;
    cycle->tubingAtArrival = value_.tubing;
    cycle->flowRateAtArrival = value_.flowRate;
    cycle->arrivedAt = time_.now;
}

void CplungerApp::RecordClose(Reason reason)
{
    Cycle* const cycle = EditCycleEntry(currentEntry);
    if (!cycle)
        return;
    cycle->closeReason = static_cast<u16>(reason);
    cycle->flowTime = time_.flow.elapsed;
    cycle->lineAtClose = value_.line;
    cycle->casingAtClose = value_.casing;
    cycle->tubingAtClose = value_.tubing;
    cycle->slugAtClose = value_.slugVolume;
    cycle->flowRateAtClose = value_.flowRate;
    cycle->volume = value_.runVolume;
    if (option_.cycleStart == CycleStart::AtClose) {
        AverageCycleLog();
        ShiftCycleLog();
    }
    cycle->closedAt = time_.now;
}

void CplungerApp::AverageCycleLog()
{
    Cycle sum{};
    u32 cycles = 0;
    // Counts down to entry 1, which leaves out the averages themselves; the unsigned index ends at
    // 0 without wrapping.
    for (size_t entry = cycleLog_.size() - 1; entry >= currentEntry; --entry) {
        const Cycle& cycle = cycleLog_[entry];
        // An entry without an opening time counts as unused, and would pull the averages towards
        // 0.
        if (cycle.openedAt == 0)
            continue;
        ++cycles;
        for (const auto field : measurements)
            sum.*field += cycle.*field;
        for (const auto field : durations)
            sum.*field += cycle.*field;
    }
    // Keeps the division defined when no entry counted; the averages are then 0.
    cycles = std::max(cycles, 1u);
    for (const auto field : measurements)
        cycleLog_[averageEntry].*field = sum.*field * (1.0f / static_cast<float>(cycles));
    // Whole numbers, rounded down: 100, 101 and 101 give 302 / 3 = 100.
    for (const auto field : durations)
        cycleLog_[averageEntry].*field = sum.*field / cycles;
}

void CplungerApp::ShiftCycleLog()
{
    const auto cycles = std::span(cycleLog_).subspan(currentEntry);
    for (const auto field : measurements)
        shiftFields(cycles, field);
    for (const auto field : durations)
        shiftFields(cycles, field);
    shiftFields(cycles, &Cycle::openReason, &Cycle::closeReason, &Cycle::arrivalStatus, &Cycle::openedAt,
                &Cycle::arrivedAt, &Cycle::closedAt);
    settingsDirty_ = cycleLogDirty_ = true;
}

void CplungerApp::RecordBlow(BlowReason reason)
{
    if (Cycle* const blow = EditCycleEntry(newestBlowEntry)) {
        blow->blownAt = time_.now;
        blow->blowReason = reason;
    }
}

void CplungerApp::PushBlowEntry(u32 blowTime)
{
    if (Cycle* const blow = EditCycleEntry(newestBlowEntry)) {
        shiftFields(subLog(cycleLog_), &Cycle::blowTime, &Cycle::blownAt, &Cycle::blowReason);
        blow->blowTime = blowTime;
    }
}

void CplungerApp::RecordFailure()
{
    if (Cycle* const failure = EditCycleEntry(newestFailureEntry)) {
        shiftFields(subLog(cycleLog_), &Cycle::failedAt, &Cycle::failReason);
        failure->failedAt = time_.now;
        failure->failReason = static_cast<u32>(option_.failReason);
    }
    // Stands outside the condition, so that the save is made even without a cycle log.
    MarkSettingsDirty();
    SaveDirty();
}

void CplungerApp::PushEvent(EventCode code, float value)
{
    // Only the newest event is compared, and not its value: A, B, A within one second are all
    // kept, while A, A is kept once.
    if (eventLog_.empty() || (eventLog_.front().time == time_.now && eventLog_.front().code == code))
        return;
    pushNewest(eventLog_, {time_.now, code, value});
    eventLogDirty_ = true;
}

void CplungerApp::UpdateDayStatistics()
{
    DayStatistics& today = statistics_.today;
    // The exchange takes the flag down, so one contract hour moves the day on once.
    if (std::exchange(option_.dayEnded, 0)) {
        statistics_.yesterday = std::exchange(today, {});
        time_.secondsToday = 0;
    }
    ++time_.secondsToday;
    ++(option_.mainOpen ? today.openSeconds : today.closedSeconds);
    // Not of `secondsToday`, which goes on after a restart while these two start again.
    const u32 seconds = today.openSeconds + today.closedSeconds;
    // The second just counted makes the divisor at least 1. One closed second of 4 gives 25
    // percent closed and 75 open.
    today.percentClosed = static_cast<float>(today.closedSeconds) / static_cast<float>(seconds) * 100;
    today.percentOpen = 100 - today.percentClosed;
}

} // namespace qd
