#include "platform/Scheduler.h"

#include "platform/Board.h"
#include "platform/Process.h"

#include <algorithm>

/// \file
/// Lockstep time: when the board is at rest, and how time moves on to the next deadline, paced to the speed.

namespace qd {
namespace {

using RealClock = std::chrono::steady_clock;

/// How far lockstep time may run ahead of its pace to make up for a slow stretch.
constexpr auto longestCatchUp = std::chrono::milliseconds(20);
/// The subject of a thread that waits for the board to come to rest.
constexpr char settling = 0;

} // namespace

void Scheduler::settle()
{
    if (inLockstep())
        waitUntil({.subject = &settling}, [looks = 0]() mutable { return looks++ > 0; });
}

// A thread that waits for a mutex rests only if the holder does: a web request, which runs outside lockstep, must not
// make a meter run miss seconds.
bool Scheduler::atRest() const
{
    const auto holderRests = [this](const Parked& waiter) {
        if (!waiter.wait.mutex)
            return true;
        const ThreadState* holder = waiter.wait.mutex->owner_;
        return std::ranges::find(parked_, holder, &Parked::thread) != parked_.end();
    };
    return working_ == 0 && std::ranges::all_of(parked_, holderRests);
}

u64 Scheduler::nextDeadline() const
{
    u64 next = never;
    for (const Parked& parked : parked_)
        next = std::min(next, parked.wait.deadline);
    return next;
}

RealClock::time_point Scheduler::dueAt(u64 deadline) const
{
    return pace_ + std::chrono::nanoseconds(std::chrono::milliseconds(deadline - lockstepNow_)) / speed_;
}

/// Under the mutex. What there is to do once the board rests and without waiting: let the threads that settle look,
/// or move time to the next deadline, when that is due in real time. False when there is nothing of the kind; the
/// threads that it woke are signalled by unlockAndSignal.
bool Scheduler::moveOn()
{
    const auto isSettling = [](const Parked& parked) { return parked.wait.subject == &settling; };
    if (closing_ || !atRest())
        return false;
    if (std::ranges::any_of(parked_, isSettling)) {
        wakeIf(isSettling);
        return true;
    }
    const u64 deadline = nextDeadline();
    if (deadline == never || deadline > stopAtMs_)
        return false;
    if (speed_ != BoardOptions::stepped) {
        const auto due = dueAt(deadline);
        const auto realNow = RealClock::now();
        if (realNow < due)
            return false;
        pace_ = std::max(due, realNow - longestCatchUp);
    }
    lockstepNow_ = deadline;
    saveOffset();
    const bool atTick = deadline % tickPeriod == 0;
    wakeIf([&](const Parked& parked) {
        if (parked.wait.deadline <= deadline)
            return true;
        if (!atTick || parked.wait.readableAtTick < 0 || !hostReadable(parked.wait.readableAtTick))
            return false;
        parked.thread->endedAside = ThreadState::Aside::Readable;
        return true;
    });
    return true;
}

// Time goes no further, so the shutdown happens at the same instant in every replay, and the waits that it makes
// end by the stop of their threads, never by a time-out.
void Scheduler::standStill(std::unique_lock<std::mutex>& lock)
{
    if (!stopAsked_) {
        stopAsked_ = true;
        raiseStopSignal();
    }
    awaitChange(lock);
}

void Scheduler::awaitChange(std::unique_lock<std::mutex>& lock)
{
    driverAwaitsRest_ = true;
    changed_.wait(lock);
    driverAwaitsRest_ = false;
}

void Scheduler::driveTime()
{
    placeOnBoardCpu();
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (moveOn()) {
            unlockAndSignal(lock);
            lock.lock();
            continue;
        }
        const u64 deadline = nextDeadline();
        if (!atRest() || deadline == never)
            awaitChange(lock);
        else if (deadline > stopAtMs_)
            standStill(lock);
        else
            changed_.wait_until(lock, dueAt(deadline)); // the deadline's turn, in real time
    }
}

} // namespace qd
