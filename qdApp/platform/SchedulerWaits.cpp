#include "platform/Scheduler.h"

#include "platform/Board.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

/// \file
/// The threads that wait for board time, a mutex, an event, another thread or the host, and what wakes them.

namespace qd {

using RealClock = std::chrono::steady_clock;

bool Scheduler::holdsTimeWhile(const ThreadState& thread, Activity activity) const
{
    if (!thread.holdsTime || activity == Activity::Waiting)
        return false;
    const bool steppedExchange = speed_ == BoardOptions::stepped && activity == Activity::HostForReply;
    return activity == Activity::Running || steppedExchange || &thread == tester_;
}

void Scheduler::setActivity(ThreadState& thread, Activity activity)
{
    working_ += holdsTimeWhile(thread, activity) - holdsTimeWhile(thread, thread.activity);
    thread.activity = activity;
    // Only a driver that waits for the board to rest is told: one that paces a deadline looks again when it is due.
    if (working_ == 0 && driverAwaitsRest_)
        driverToLook_ = true;
}

// Every function that takes a thread off the parked list, or may bring the board to rest, lets go of the mutex here.
// A thread that is signalled while the mutex is held would run only to wait for it.
void Scheduler::unlockAndSignal(std::unique_lock<std::mutex>& lock)
{
    thread_local std::vector<ThreadState*> signalling;
    // The thread that brought the board to rest moves time itself, which spares a turn of the driver.
    if (driverToLook_ && moveOn())
        driverToLook_ = false;
    signalling.swap(waking_);
    const bool driverToLook = std::exchange(driverToLook_, false);
    lock.unlock();
    for (ThreadState* const thread : signalling)
        thread->release();
    signalling.clear();
    if (driverToLook)
        changed_.notify_one();
}

// In lockstep most threads are due at a whole second: woken at once, they take their turns in a row, and each yields
// until its own comes. A step of time between the seconds is mostly for one thread; the others, yielding, would each be
// run once for nothing before it. So a thread that waits for such a step sleeps, and the host runs it ahead of them
// when it is woken.
Permit::Looking Scheduler::lookingFor(const Wait& wait) const
{
    if (boardCpu_ < 0)
        return Permit::Looking::Spinning;
    const bool betweenSeconds = wait.deadline != never && wait.deadline % tickPeriod != 0;
    return betweenSeconds ? Permit::Looking::NotAtAll : Permit::Looking::Yielding;
}

bool Scheduler::waitUntil(const Wait& wait, const std::function<bool()>& done)
{
    ThreadState& self = ThreadState::current();
    const auto isSelf = [&](const Parked& parked) { return parked.thread == &self; };
    std::unique_lock lock(mutex_);
    while (!done()) {
        if ((wait.endsOnStop && self.stopRequested) || now() >= wait.deadline)
            return false;
        parked_.push_back({&self, wait});
        setActivity(self, Activity::Waiting);
        unlockAndSignal(lock);
        if (inLockstep() || wait.deadline == never) {
            self.awaitRelease(lookingFor(wait));
        } else if (!self.woken.tryAcquireUntil(
                       RealClock::time_point(std::chrono::milliseconds(realStartMs_ + wait.deadline)))) {
            lock.lock();
            if (std::erase_if(parked_, isSelf) > 0) {
                setActivity(self, Activity::Running);
                continue;
            }
            lock.unlock();
            self.woken.acquire(Permit::Looking::Spinning); // its waker signals as soon as it has let go of the mutex
        }
        if (!wait.subject)
            return false;
        lock.lock();
    }
    return true;
}

void Scheduler::wake(const void* subject)
{
    std::unique_lock lock(mutex_);
    wakeIf([&](const Parked& parked) { return parked.wait.subject == subject; });
    unlockAndSignal(lock);
}

void Scheduler::threadStarting(ThreadState& thread)
{
    const std::scoped_lock lock(mutex_);
    thread.holdsTime = true;
    ++working_;
}

void Scheduler::threadEnded(ThreadState& thread)
{
    std::unique_lock lock(mutex_);
    thread.ended = true;
    wakeIf([&](const Parked& parked) { return parked.wait.subject == &thread; });
    setActivity(thread, Activity::Waiting);
    unlockAndSignal(lock);
}

void Scheduler::requestStop(ThreadState& thread)
{
    std::unique_lock lock(mutex_);
    thread.stopRequested = true;
    // Out of lockstep a thread enters its host waits without telling: its signal is raised whenever it has one.
    const bool inHostWait = thread.activity == Activity::HostIdle || thread.activity == Activity::HostForReply;
    if (!inLockstep() && !inHostWait && thread.stopSignal >= 0)
        eventfd_write(thread.stopSignal, 1);
    if (inHostWait) {
        eventfd_write(thread.stopSignal, 1);
        setActivity(thread, Activity::Running);
    }
    wakeIf([&](const Parked& parked) { return parked.thread == &thread && parked.wait.endsOnStop; });
    unlockAndSignal(lock);
}

// Out of lockstep nothing counts the threads at work, so a thread that already has its signal needs no lock: a stop
// asked for meanwhile has raised the signal.
int Scheduler::enterHostWait(HostWait kind)
{
    ThreadState& self = ThreadState::current();
    self.waitsQuietly = !inLockstep() && self.stopSignal >= 0;
    if (self.waitsQuietly)
        return self.stopSignal;
    std::unique_lock lock(mutex_);
    if (self.stopSignal < 0)
        self.stopSignal = eventfd(0, EFD_CLOEXEC);
    if (self.stopRequested)
        eventfd_write(self.stopSignal, 1);
    else
        setActivity(self, kind == HostWait::Idle ? Activity::HostIdle : Activity::HostForReply);
    const int stopSignal = self.stopSignal;
    unlockAndSignal(lock);
    return stopSignal;
}

void Scheduler::leaveHostWait()
{
    if (ThreadState::current().waitsQuietly)
        return;
    const std::scoped_lock lock(mutex_);
    setActivity(ThreadState::current(), Activity::Running);
}

} // namespace qd
