#pragma once

#include "platform/Fiber.h"
#include "platform/Permit.h"
#include "platform/Threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

/// \file
/// Private to the board: what lies behind Clock.h and Threads.h.

namespace qd {

enum class Activity : u8 {
    Running,
    Waiting,     ///< for board time, a mutex, an event or a thread
    HostIdle,    ///< in pollHost, HostWait::Idle
    HostForReply ///< in pollHost, HostWait::ForReply
};

/// What the scheduler knows of a thread, whether or not the board started it.
struct ThreadState {
    ThreadState();
    ~ThreadState();

    static ThreadState& current();
    /// Makes this the calling thread's state; for the threads that the board starts.
    void adopt() { makeCurrent(this); }
    /// For the fiber runner, at each switch; null gives a host thread a state of its own again.
    static void makeCurrent(ThreadState* state);

    /// Ends a wait in `awaitRelease`: a host thread's by its permit, a fiber's through its runner.
    void release() { fiber ? fiber->release() : woken.release(); }
    void awaitRelease(Permit::Looking looking) { fiber ? fiber->park() : woken.acquire(looking); }

    const u32 id;
    std::atomic<u8> priority = 251;
    std::atomic<bool> stopRequested = false;
    std::atomic<bool> ended = false;
    bool waitsQuietly = false; ///< in a host wait that the scheduler was not told of; the thread's own

    // Guarded by the scheduler's mutex.
    bool holdsTime = false; ///< lockstep time stands still while this thread runs
    Activity activity = Activity::Running;
    /// Why the last wait ended, when neither its subject nor its deadline ended it. The thread's own once it runs.
    enum class Aside : u8 { None, Readable, CalendarChanged } endedAside = Aside::None;
    int stopSignal = -1; ///< eventfd that interrupts pollHost
    /// Released once for each time that the thread is taken off the parked list. Not guarded: the waker releases it
    /// after it has let go of the scheduler's mutex, so that the woken thread does not wait for that mutex first.
    Permit woken;
    /// Set before the thread first runs, when it is a fiber of the scheduler's runner.
    Fiber* fiber = nullptr;
    /// The real time of a fiber's turns, in nanoseconds, counted by its runner at the end of each.
    std::atomic<u64> fiberTurnsNs = 0;
    /// The thread's own copies of what `perThread` gives, by slot, with the function that deletes each.
    std::vector<std::pair<void*, void (*)(void*)>> locals;
};

/// Keeps board time and parks the threads that wait. In lockstep, time moves to the next deadline whenever the board is
/// at rest: the thread that brings it to rest moves it, when that deadline is due, and otherwise the scheduler's own
/// thread, which paces time to the speed and stops it at the end of a replay.
class Scheduler {
public:
    static constexpr u64 never = ~u64{0};

    struct Wait {
        u64 deadline = never;
        /// The mutex, event or thread waited for. Without one the wait is a sleep: it ends when it is woken, by its
        /// deadline or a stop, and `done` is never asked again.
        const void* subject = nullptr;
        const Mutex* mutex = nullptr;
        bool endsOnStop = true;
        /// A host descriptor whose readiness, as lockstep time reaches a tick, ends the wait; -1 for none.
        int readableAtTick = -1;
        bool endsOnCalendarChange = false;
    };

    Scheduler();
    ~Scheduler();

    u64 now() const;
    /// Above speed 1 and under a stepped clock, threads take turns and time moves only when they all wait.
    bool inLockstep() const { return speed_ != 1; }
    u64 deadlineAfter(Milliseconds timeout) const { return timeout == forever ? never : now() + timeout; }
    LocalSeconds calendarAtSwitchOn() const { return calendarAtSwitchOn_; }
    bool setCalendar(LocalSeconds time);

    /// Parks the caller until `done`, which runs under the scheduler's mutex, holds. False when the wait ended first.
    bool waitUntil(const Wait& wait, const std::function<bool()>& done);
    /// Lets the threads that wait for `subject` look again.
    void wake(const void* subject);
    void settle();

    void threadStarting(ThreadState& thread);
    /// In the thread itself, before its body runs.
    void threadRunning() const { placeOnBoardCpu(); }
    /// Undoes what a thread inherited of `placeOnBoardCpu`.
    void placeOnHostCpus() const;
    void threadEnded(ThreadState& thread);
    void requestStop(ThreadState& thread);

    /// In lockstep, the runner of the board threads that never wait on the host; null at the host's pace.
    FiberRunner* fibers() const { return fibers_.get(); }

    /// Bracket a wait on the host. The result is the descriptor that becomes readable when the thread is to stop.
    int enterHostWait(HostWait kind);
    void leaveHostWait();

private:
    struct Parked {
        ThreadState* thread;
        Wait wait;
    };

    bool holdsTimeWhile(const ThreadState& thread, Activity activity) const;
    Permit::Looking lookingFor(const Wait& wait) const;
    void setActivity(ThreadState& thread, Activity activity);
    template <class Predicate>
    void wakeIf(Predicate predicate);
    void unlockAndSignal(std::unique_lock<std::mutex>& lock);
    void placeOnBoardCpu() const;
    bool atRest() const;
    u64 nextDeadline() const;
    std::chrono::steady_clock::time_point dueAt(u64 deadline) const;
    bool moveOn();
    void driveTime();
    void standStill(std::unique_lock<std::mutex>& lock);
    void awaitChange(std::unique_lock<std::mutex>& lock);
    s64 hostSeconds() const;
    bool saveOffset();
    void writeOffsetText(s64 offset);

    const u32 speed_;
    const u64 realStartMs_;
    const u64 stopAtMs_; ///< the last instant to which lockstep time moves
    int offsetFile_ = -1;
    char* offsetText_ = nullptr; ///< the file's text, mapped
    s64 savedOffset_ = 0;
    std::atomic<LocalSeconds> calendarAtSwitchOn_ = 0;
    std::atomic<u64> lockstepNow_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_; ///< for the thread that drives time
    std::vector<Parked> parked_;
    std::vector<ThreadState*> waking_;           ///< taken off `parked_`, to be signalled once the mutex is free
    bool driverAwaitsRest_ = false;              ///< the driver waits for the board to come to rest, or for a deadline
    bool driverToLook_ = false;                  ///< and should look again, once the mutex is free
    int boardCpu_ = -1;                          ///< the host CPU that lockstep threads share; -1 for any
    cpu_set_t hostCpus_{};                       ///< those that the program was given
    int working_ = 0;                            ///< threads that hold time now
    std::chrono::steady_clock::time_point pace_; ///< when, in real time, the present instant was due
    bool closing_ = false;
    bool stopAsked_ = false;
    ThreadState* tester_ = nullptr;
    std::thread driver_;
    std::unique_ptr<FiberRunner> fibers_; ///< after the driver, which releases fibers
};

// A woken thread counts as working from here on, before the host gets round to running it.
template <class Predicate>
void Scheduler::wakeIf(Predicate predicate)
{
    std::erase_if(parked_, [&](const Parked& parked) {
        if (!predicate(parked))
            return false;
        setActivity(*parked.thread, Activity::Running);
        waking_.push_back(parked.thread);
        return true;
    });
}

Scheduler& scheduler();

/// Whether a descriptor of the host can be read without waiting.
bool hostReadable(int descriptor);

} // namespace qd
