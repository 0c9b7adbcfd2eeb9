/*
 * Runs the board's threads, as fibers or as threads of the host, and carries out their locks,
 * events, sleeps and polls. Each thread has a ThreadState, found through a pointer of the host
 * thread it runs on. A wait in board time hands the scheduler a condition and a subject, and
 * whoever makes the condition true wakes that subject afterwards. A wait on the host goes through
 * pollHost, which announces its start and end to the scheduler. An unlimited lock out of lockstep
 * passes the scheduler by and sleeps on a futex.
 */
#include "platform/Threads.h"

#include "platform/Scheduler.h"

#include <algorithm>
#include <fstream>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <unistd.h>

namespace qd {
namespace {

thread_local ThreadState* currentState = nullptr;

u32 newThreadId()
{
    static std::atomic<u32> last = 0;
    return ++last;
}

ThreadTimes hostThreadTimes(pid_t hostId)
{
    constexpr int fieldsBeforeTimes = 11; // counted from the thread's name, in proc(5)
    constexpr u64 unitsPerSecond = 10'000'000;
    std::string line;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(hostId) + "/stat"), line);
    // A thread's name may itself hold spaces and brackets, so counting begins after the last ')'.
    // When the file cannot be read, both times stay 0.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    for (int i = 0; i < fieldsBeforeTimes; ++i)
        fields >> line;
    u64 user = 0;
    u64 kernel = 0;
    fields >> user >> kernel;
    // At 100 jiffies a second each is 100,000 units, so 150 jiffies make 15,000,000 units, or 1.5
    // seconds.
    const u64 unitsPerJiffy = unitsPerSecond / sysconf(_SC_CLK_TCK);
    return {.kernel = kernel * unitsPerJiffy, .user = user * unitsPerJiffy};
}

/// Tries to take a contended mutex for a little while before the caller parks. Holders keep an app's lock for a
/// copy or a calculation, mostly far shorter than a trip through the scheduler. In lockstep the threads share one
/// host CPU and take turns, so a spin there could only hold up the holder: it is left out.
template <class Take>
bool spinToTake(const std::atomic<ThreadState*>& owner, Take take)
{
    constexpr int mostTries = 200; // of a few nanoseconds each: a few microseconds in all
    for (int tries = 0; tries < mostTries; ++tries) {
        // The plain load comes first because a compare-exchange claims the cache line even when it
        // fails, which would slow the holder down.
        if (owner.load(std::memory_order_relaxed) == nullptr && take())
            return true;
        relaxWhileSpinning();
    }
    return false;
}

} // namespace

ThreadState::ThreadState() : id(newThreadId()) {}

ThreadState::~ThreadState()
{
    if (stopSignal >= 0)
        close(stopSignal);
    for (const auto& [made, destroy] : locals)
        if (made)
            destroy(made);
}

ThreadState& ThreadState::current()
{
    if (!currentState) [[unlikely]] {
        // Made only for a host thread that arrives here without a state, and destroyed when that
        // thread ends.
        thread_local ThreadState foreign;
        currentState = &foreign;
    }
    return *currentState;
}

void ThreadState::makeCurrent(ThreadState* state)
{
    currentState = state;
}

size_t detail::newThreadSlot()
{
    // Each type used with perThread draws one number, which is its index in the locals of all
    // threads.
    static std::atomic<size_t> next = 0;
    return next++;
}

void* detail::threadSlot(size_t slot, void* (*make)(), void (*destroy)(void*))
{
    auto& locals = ThreadState::current().locals;
    // The list grows only as far as this thread needs. The objects live on the heap, so growing it
    // leaves references handed out earlier valid.
    if (slot >= locals.size()) [[unlikely]]
        locals.resize(slot + 1, {nullptr, nullptr});
    auto& [made, destroys] = locals[slot];
    if (!made) [[unlikely]] {
        made = make();
        destroys = destroy;
    }
    return made;
}

// Shared by the Thread object and the running body, so that the state outlives a Thread that its
// own thread destroys.
struct Thread::Running {
    ThreadState state;
    const LocalSeconds createdAt = localTime();
    std::atomic<pid_t> hostId = 0;
    std::thread thread;
};

Thread::Thread(std::string_view name, std::function<void()> body, Waits waits) : running_(std::make_shared<Running>())
{
    constexpr size_t longestHostName = 15;
    // Announced before the thread exists, so each way out, a failed start included, has to report
    // threadEnded in turn.
    scheduler().threadStarting(running_->state);
    if (FiberRunner* const runner = scheduler().fibers(); runner && waits == Waits::OnBoard) {
        try {
            runner->spawn(running_->state, [running = running_, run = std::move(body)]() mutable {
                run();
                run = nullptr;
                scheduler().threadEnded(running->state);
            });
        } catch (...) {
            scheduler().threadEnded(running_->state);
            throw;
        }
        return;
    }
    auto whole = [running = running_, hostName = std::string(name.substr(0, longestHostName)),
                  run = std::move(body)]() mutable {
        // Comes first, so that whatever runs later on this host thread, the body included, finds
        // this state through current().
        running->state.adopt();
        scheduler().threadRunning();
        running->hostId = gettid();
        pthread_setname_np(pthread_self(), hostName.c_str());
        run();
        run = nullptr; // what the body captured is released before anybody hears of the end
        scheduler().threadEnded(running->state);
    };
    try {
        running_->thread = std::thread(std::move(whole));
    } catch (const std::system_error&) {
        scheduler().threadEnded(running_->state);
        throw;
    }
}

Thread::~Thread()
{
    requestStop();
    std::thread& host = running_->thread;
    // A thread that destroys its own object cannot wait for itself. It is detached, and the body's
    // share of running_ keeps the state alive until it ends.
    if (id() == thisThread::id()) {
        if (host.joinable())
            host.detach();
        return;
    }
    // Waits through the scheduler first; the host's join then only covers the few steps left after
    // threadEnded. A fiber has no host thread to join.
    join();
    if (host.joinable())
        host.join();
}

void Thread::requestStop()
{
    scheduler().requestStop(running_->state);
}

bool Thread::join(Milliseconds timeout)
{
    ThreadState& state = running_->state;
    return scheduler().waitUntil(
        {.deadline = scheduler().deadlineAfter(timeout), .subject = &state, .endsOnStop = false},
        [&] { return state.ended.load(); });
}

u32 Thread::id() const
{
    return running_->state.id;
}

LocalSeconds Thread::createdAt() const
{
    return running_->createdAt;
}

ThreadTimes Thread::times() const
{
    const ThreadState& state = running_->state;
    if (state.ended)
        return {};
    if (!state.fiber)
        return hostThreadTimes(running_->hostId);
    const FiberRunner& runner = *scheduler().fibers();
    const ThreadTimes all = hostThreadTimes(runner.hostId());
    // The host measures only the thread that the fibers share, so its times are split by turns: a
    // fiber with 2 ms out of 8 ms gets a quarter. The lower bound of 1 avoids a division by zero.
    const double share =
        static_cast<double>(state.fiberTurnsNs) / static_cast<double>(std::max<u64>(runner.turnsNs(), 1));
    return {.kernel = static_cast<u64>(static_cast<double>(all.kernel) * share),
            .user = static_cast<u64>(static_cast<double>(all.user) * share)};
}

u8 Thread::priority() const
{
    return running_->state.priority;
}

void Thread::setPriority(u8 priority)
{
    running_->state.priority = priority;
}

u32 thisThread::id()
{
    return ThreadState::current().id;
}

bool thisThread::stopRequested()
{
    return ThreadState::current().stopRequested;
}

u8 thisThread::priority()
{
    return ThreadState::current().priority;
}

void thisThread::leaveBoardCpu()
{
    scheduler().placeOnHostCpus();
}

bool thisThread::maySpin()
{
    return !scheduler().inLockstep() && !ThreadState::current().fiber;
}

void thisThread::setPriority(u8 priority)
{
    ThreadState::current().priority = priority;
}

bool Mutex::tryLockFor(Milliseconds timeout)
{
    ThreadState* const self = &ThreadState::current();
    // Only the calling thread ever stores its own pointer here, so a relaxed load is enough to
    // recognise a nested lock. That one just raises the depth: two locks need two unlocks.
    if (owner_.load(std::memory_order_relaxed) != self && !take(self) && !takeContended(self, timeout)) [[unlikely]]
        return false;
    ++depth_;
    return true;
}

bool Mutex::take(ThreadState* self)
{
    ThreadState* nobody = nullptr;
    // The strong form does not fail without cause. With the weak one sleepUntilTaken could go to
    // sleep on a mutex that is free.
    return owner_.compare_exchange_strong(nobody, self);
}

bool Mutex::takeContended(ThreadState* self, Milliseconds timeout)
{
    const bool inLockstep = scheduler().inLockstep();
    if (!inLockstep && spinToTake(owner_, [&] { return take(self); }))
        return true;
    if (!inLockstep && timeout == forever) {
        sleepUntilTaken(self);
        return true;
    }
    // Counted before the condition is tried, while unlock clears the owner before it reads the
    // count, so a release in between is not missed.
    ++waiters_;
    // Only a wait with a time-out ends on a stop: lock() ignores the result and must own the mutex
    // when it returns.
    const bool taken = scheduler().waitUntil({.deadline = scheduler().deadlineAfter(timeout),
                                              .subject = this,
                                              .mutex = this,
                                              .endsOnStop = timeout != forever},
                                             [&] { return take(self); });
    --waiters_;
    return taken;
}

// A sleeper counts itself before it looks at the owner, and a releaser clears the owner before it counts the sleepers:
// either the sleeper finds the mutex free, or the releaser finds the sleeper and moves `releases_` on, which ends or
// forestalls its sleep. A woken sleeper that loses the mutex to another thread sleeps again until that one lets go.
void Mutex::sleepUntilTaken(ThreadState* self)
{
    ++sleepers_;
    for (;;) {
        // Read before the attempt: if the count moves from 7 to 8 after a failed take, the futex
        // sees that it is no longer 7 and returns at once.
        const u32 seen = releases_.load();
        if (take(self))
            break;
        futex(releases_, FUTEX_WAIT_BITSET, seen);
    }
    --sleepers_;
}

void Mutex::unlock()
{
    if (--depth_ > 0)
        return;
    // From here on another thread may own the mutex, so depth_ has to be down to 0 already and is
    // not touched again.
    owner_ = nullptr;
    if (sleepers_ > 0) [[unlikely]] {
        ++releases_;
        // One sleeper is enough, as only one can take the mutex; the rest stay counted and are
        // served by later releases.
        futex(releases_, FUTEX_WAKE, 1);
    }
    if (waiters_ > 0) [[unlikely]]
        scheduler().wake(this);
}

unsigned Mutex::depth() const
{
    // Another owner's depth_ may change at any moment, so it is read only when the caller is the
    // owner.
    return owner_.load(std::memory_order_relaxed) == &ThreadState::current() ? depth_ : 0;
}

void Event::set()
{
    // Set before the wake, so that a woken thread finds its condition true.
    set_ = true;
    scheduler().wake(this);
}

bool Event::wait(Milliseconds timeout)
{
    return scheduler().waitUntil({.deadline = scheduler().deadlineAfter(timeout), .subject = this},
                                 [this] { return isSet(); });
}

// In lockstep one wait covers the whole sleep and the scheduler looks at the descriptor as it moves time to a tick;
// at speed 1 nobody moves time, so the thread wakes at each tick to look.
TickSleep sleepForTicks(u32 ticks, const Event& event, int descriptor)
{
    Scheduler& board = scheduler();
    ThreadState& self = ThreadState::current();
    // Strictly later than now: with a period of 1000, both 5300 and 5999 give 6000, and 6000 gives
    // 7000.
    const u64 nextTick = (board.now() / tickPeriod + 1) * tickPeriod;
    // From 5300, three ticks lead to 8000; 0 ticks count as 1.
    const u64 target = ticks == forever ? Scheduler::never : nextTick + u64{std::max(ticks, 1u) - 1} * tickPeriod;
    for (u64 tick = nextTick;; tick += tickPeriod) {
        // Cleared for each round, or the reason that ended an earlier wait would end this one too.
        self.endedAside = ThreadState::Aside::None;
        const Scheduler::Wait wait{.deadline = board.inLockstep() ? target : std::min(target, tick),
                                   .subject = &event,
                                   .readableAtTick = board.inLockstep() ? descriptor : -1,
                                   .endsOnCalendarChange = true};
        board.waitUntil(wait, [&] { return event.isSet() || self.endedAside != ThreadState::Aside::None; });
        if (self.stopRequested)
            return TickSleep::Stopped;
        if (event.isSet() || self.endedAside == ThreadState::Aside::CalendarChanged)
            return TickSleep::Early;
        if (board.now() >= target || self.endedAside == ThreadState::Aside::Readable ||
            (!board.inLockstep() && descriptor >= 0 && hostReadable(descriptor)))
            return TickSleep::Tick;
    }
}

int pollHost(std::span<pollfd> descriptors, Milliseconds realTimeout, HostWait kind)
{
    struct Watched {
        std::vector<pollfd> all;
    };
    std::vector<pollfd>& all = perThread<Watched>().all; // a fiber's stays its own while the host polls for it
    all.assign(descriptors.begin(), descriptors.end());
    // Watched behind the caller's descriptors, and left out when the results are copied back.
    all.push_back({.fd = scheduler().enterHostWait(kind), .events = POLLIN, .revents = 0});

    const u64 start = realTimeMs();
    int ready = -1;
    for (u64 spent = 0; ready < 0 && spent <= realTimeout; spent = realTimeMs() - start) {
        // After an interruption only the rest is waited for: 500 ms broken off after 200 leave
        // 300.
        const int timeout = realTimeout == forever ? -1 : static_cast<int>(realTimeout - spent);
        int error = 0;
        const auto pollOnce = [&] {
            ready = poll(all.data(), all.size(), timeout);
            // errno belongs to the host thread that polled, which for a fiber is another one, so
            // it is taken here and not after onHost.
            error = errno;
        };
        // A poll without a time-out cannot block, so a fiber is spared the hand-over to another
        // thread.
        if (timeout == 0)
            pollOnce();
        else
            onHost(pollOnce);
        if (ready < 0 && error != EINTR)
            break;
    }
    scheduler().leaveHostWait();

    std::copy_n(all.begin(), descriptors.size(), descriptors.begin());
    // A failed poll counts as nothing ready, because -1 is reserved for a stop.
    return thisThread::stopRequested() ? -1 : std::max(ready, 0);
}

void onHost(const std::function<void()>& work)
{
    if (ThreadState::current().fiber)
        scheduler().fibers()->onHost(work);
    else
        work();
}

bool pauseRealMs(Milliseconds duration)
{
    // With no descriptors of the caller's, 0 means that the time ran out.
    return pollHost({}, duration, HostWait::ForReply) == 0;
}

} // namespace qd
