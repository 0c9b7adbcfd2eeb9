#pragma once

#include "platform/Bytes.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <ucontext.h>
#include <vector>

/// \file
/// Private to the board: the board threads that take turns in lockstep as fibers of one host thread, so that a turn
/// is a switch of stacks in user space rather than a switch of the host's threads.

namespace qd {

struct ThreadState;
class FiberRunner;

/// Where a stack was left, to be resumed.
struct FiberContext {
    /// Prepares a stack that, when switched to, calls `entry`, which must never return.
    void start(void* stackBase, size_t size, void (*entry)());
    /// Leaves this stack, to be resumed where it was, for `next`.
    void switchTo(FiberContext& next);

#if defined(__x86_64__)
    void* stack = nullptr;
#else
    ucontext_t context{};
#endif
};

/// A board thread on a stack of its own. Only its runner switches to it, and it switches only back to the runner.
class Fiber {
public:
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    /// In the fiber: gives the runner back until `release`. Returns at once for a release that came first.
    void park();
    /// Any thread, the fiber itself too: a parked fiber is put in the runner's queue; one that runs or waits in the
    /// queue returns from its next `park` at once. Releases that meet count as one.
    void release();

    /// Made and dropped by the runner alone.
    Fiber(FiberRunner& runner, ThreadState& state, std::function<void()> body);
    ~Fiber();

private:
    friend class FiberRunner;
    enum State : u32 { running, given, parked };

    [[noreturn]] static void enter();
    void* stackBottom() const;

    FiberRunner& runner_;
    ThreadState& state_;
    std::function<void()> body_;
    void* stack_ = nullptr; ///< the mapping, its guard page first
    FiberContext context_;
    std::atomic<u32> wakeState_ = given; ///< a new fiber is queued at once
    bool ended_ = false;                 ///< the runner's own: set by the fiber in its last turn
    void* sanitizerFiber_ = nullptr;
    std::list<std::unique_ptr<Fiber>>::iterator self_;
};

/// The host thread that runs fibers, one at a time, in the order in which they were released.
class FiberRunner {
public:
    /// `onStart` runs first in the runner's own thread.
    explicit FiberRunner(const std::function<void()>& onStart);
    /// Any fiber that has not ended by now is dropped with its stack, unwound or not.
    ~FiberRunner();
    FiberRunner(const FiberRunner&) = delete;
    FiberRunner& operator=(const FiberRunner&) = delete;

    /// Makes a fiber for `state`, and `state.fiber` it, that runs `body` once; queued to run at once. It goes when
    /// `body` returns.
    Fiber& spawn(ThreadState& state, std::function<void()> body);
    /// In a fiber: runs `work`, which may block on the host, on a thread of the host's, and parks meanwhile, so that
    /// the other fibers go on. Such threads are made as they are wanted, one for each fiber that waits at once.
    void onHost(const std::function<void()>& work);
    /// The fiber that runs on the calling host thread; null outside a fiber.
    static Fiber* current();
    /// The runner's thread, as the host knows it, and the real time that all turns have taken, in nanoseconds.
    pid_t hostId() const { return hostId_; }
    u64 turnsNs() const { return turnsNs_; }

private:
    friend class Fiber;
    struct HostWork {
        const std::function<void()>& work;
        Fiber& fiber;
    };

    void queue(Fiber& fiber);
    void run();
    void serveHostWork();
    void turn(Fiber& fiber);
    /// Between the runner's stack and a fiber's, with what the sanitizers must be told.
    void switchTo(Fiber& fiber);
    void switchHome(Fiber& fiber);

    std::mutex mutex_;
    std::condition_variable released_; ///< the runner waits for a fiber to run
    std::deque<Fiber*> ready_;
    std::list<std::unique_ptr<Fiber>> fibers_; ///< the runner's own, but for `spawn`, under the mutex
    bool idle_ = false;
    bool closing_ = false;
    FiberContext home_;
    const void* homeStack_ = nullptr; ///< for the address sanitizer: the runner's own stack
    size_t homeStackSize_ = 0;
    void* homeSanitizerFiber_ = nullptr;
    std::mutex hostMutex_;
    std::condition_variable hostWorkCame_;
    std::deque<HostWork*> hostWork_;
    std::vector<std::thread> hostHelpers_;
    size_t hostJobs_ = 0; ///< queued or in hand: never more than there are helpers
    bool helpersClosing_ = false;

    std::atomic<pid_t> hostId_ = 0;
    std::atomic<u64> turnsNs_ = 0;
    std::thread thread_;
};

} // namespace qd
