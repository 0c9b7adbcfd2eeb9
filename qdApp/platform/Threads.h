#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <functional>
#include <memory>

/// \file
/// Threads and the ways in which they wait. A thread of the board blocks only in these, in the sleeps of Clock.h and
/// in `pollHost`: anywhere else it counts as working, and time in lockstep stands still for it.

struct pollfd;

namespace qd {

struct ThreadState;

/// Processor time in units of 100 ns.
struct ThreadTimes {
    u64 kernel = 0;
    u64 user = 0;
};

/// Where a thread may wait. One that waits only in the waits of the board and in `pollHost` runs, in lockstep, as a
/// fiber of one host thread that all such threads share: its turn is a call, not a switch of the host's threads, and
/// its polls are handed to threads of the host's. One that blocks on the host in any other way (an event loop of a
/// library, a script that may) is a thread of the host's at any speed; in a fiber it would hold up all the others.
enum class Waits : u8 { OnBoard, OnHost };

/// A thread of the board. It is never killed: it is asked to stop, and from then on its waits end at once.
class Thread {
public:
    Thread(std::string_view name, std::function<void()> body, Waits waits = Waits::OnBoard);
    /// Asks the thread to stop and waits for it without a limit. A thread may destroy its own object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void requestStop();
    /// True when the thread has ended, or ends in time. Waits even when the caller was itself asked to stop.
    bool join(Milliseconds timeout = forever);

    u32 id() const;
    LocalSeconds createdAt() const;
    /// Zero once the thread has ended.
    ThreadTimes times() const;
    /// 0 to 255, lower is more urgent. Recorded, never passed to the host.
    u8 priority() const;
    void setPriority(u8 priority);

private:
    struct Running;
    std::shared_ptr<Running> running_;
};

namespace detail {
size_t newThreadSlot();
void* threadSlot(size_t slot, void* (*make)(), void (*destroy)(void*));
} // namespace detail

/// The calling thread's own `T`, made on its first use: what a `thread_local` would be, were every thread of the board
/// one of the host's. Each `T` is one variable, so it should be a type of its user's own.
template <class T>
T& perThread()
{
    static const size_t slot = detail::newThreadSlot();
    return *static_cast<T*>(detail::threadSlot(
        slot, []() -> void* { return new T(); }, [](void* made) { delete static_cast<T*>(made); }));
}

namespace thisThread {
/// Never 0. Threads that the board did not start have one too.
u32 id();
bool stopRequested();
u8 priority();
void setPriority(u8 priority);
/// For a thread that the board did not start and that waits on the host alone: lets it run on any host CPU, though
/// the thread that started it may share the one CPU of the board's threads in lockstep.
void leaveBoardCpu();
/// False where a thread that finds something taken must not spin for it: in lockstep, where the board's threads share
/// one host CPU, or one host thread as fibers, so that the holder cannot run while the caller spins.
bool maySpin();
} // namespace thisThread

/// A recursive mutex that knows its owner and depth, and whose time-outs are in board time. Free when uncontended:
/// one atomic operation each way. Contended at the host's pace, it is tried for a few microseconds before the caller
/// parks; in lockstep the caller parks at once. Works with std::scoped_lock and from any thread. At the host's pace
/// a wait without a time-out sleeps on the mutex itself, so that callers that meet at one mutex do not also meet at
/// the scheduler's.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    /// Waits as long as it takes, also in a thread that was asked to stop.
    void lock() { tryLockFor(forever); }
    /// False after the time-out, or earlier when the thread is asked to stop.
    bool tryLockFor(Milliseconds timeout);
    void unlock();

    /// How often the calling thread holds it.
    unsigned depth() const;

private:
    friend class Scheduler;
    bool take(ThreadState* self);
    bool takeContended(ThreadState* self, Milliseconds timeout);
    /// Out of lockstep, for `lock`: the threads that sleep on `releases_`, which each release with sleepers counts.
    void sleepUntilTaken(ThreadState* self);

    std::atomic<ThreadState*> owner_ = nullptr;
    std::atomic<unsigned> waiters_ = 0; ///< parked in the scheduler
    std::atomic<u32> sleepers_ = 0;
    std::atomic<u32> releases_ = 0;
    unsigned depth_ = 0;
};

/// Holds a mutex for a scope.
class [[nodiscard]] MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

/// A flag that threads wait for. It stays set until it is reset.
class Event {
public:
    void set();
    void reset() { set_ = false; }
    bool isSet() const { return set_; }
    /// False after the time-out, in board time, or when the thread is asked to stop.
    bool wait(Milliseconds timeout = forever);

private:
    std::atomic<bool> set_ = false;
};

/// Why `sleepForTicks` returned.
enum class TickSleep {
    Tick,    ///< at a tick: the one asked for, or one at which the descriptor had become readable
    Early,   ///< between ticks: the event was set, or the calendar clock was set
    Stopped, ///< the thread was asked to stop
};

/// Sleeps until the tick `ticks` from now (1 is the next, `forever` none), for a thread that has something to do only
/// at some ticks. Ends at an earlier tick when `descriptor`, one of the host's (-1 for none), has become readable, and
/// at once when `event` is set or the calendar clock is set, so that the caller can work out again how long to sleep.
/// In lockstep the descriptor is looked at as time reaches each tick, and only the tick that ends the sleep wakes the
/// thread; at speed 1 the thread looks at each tick itself.
TickSleep sleepForTicks(u32 ticks, const Event& event, int descriptor);

enum class HostWait {
    Idle,     ///< for whatever may come: a client, a request
    ForReply, ///< for the end of an exchange that the thread began; a stepped clock stands still meanwhile
};

/// poll(2) for the board's own sockets and lines, with a time-out in real time. Board time goes on meanwhile.
/// Returns the number of ready descriptors: 0 after the time-out, and -1 when the thread is asked to stop.
int pollHost(std::span<pollfd> descriptors, Milliseconds realTimeout, HostWait kind);

/// Waits in real time, as between two characters on a line. False when the thread is asked to stop.
bool pauseRealMs(Milliseconds duration);

/// Runs `work`, which may block on the host (a poll, a name's look-up), so that the other threads of the board go on
/// meanwhile: a fiber hands it to a thread of the host's and waits for it; any other thread runs it itself.
void onHost(const std::function<void()>& work);

} // namespace qd
