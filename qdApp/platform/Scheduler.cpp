#include "platform/Scheduler.h"

#include "platform/Board.h"
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace qd {
namespace {

using RealClock = std::chrono::steady_clock;

/// Where a stepped clock starts on a new root: 2024-01-15 08:00:00.
constexpr s64 steppedEpoch = 1705305600;
/// How far lockstep time may run ahead of its pace to make up for a slow stretch.
constexpr auto longestCatchUp = std::chrono::milliseconds(20);
/// The offset file is one line of this width, so that a single write replaces it.
constexpr int offsetWidth = 20;

/// The subject of a thread that waits for the board to come to rest.
constexpr char settling = 0;

u64 hostCalendarMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// How often a waiter looks for its permit before it sleeps.
constexpr int spinsBeforeYielding = 12;
constexpr int yieldsBeforeSleeping = 4;

} // namespace

long futex(std::atomic<u32>& word, int operation, u32 value, const timespec* until)
{
    return syscall(SYS_futex, reinterpret_cast<u32*>(&word), operation | FUTEX_PRIVATE_FLAG, value, until, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

void Permit::release()
{
    if (state_.exchange(given) == sleeping)
        futex(state_, FUTEX_WAKE, 1);
}

bool Permit::take()
{
    u32 expected = given;
    return state_.compare_exchange_strong(expected, empty);
}

bool Permit::look(bool yielding)
{
    const int spins = yielding ? 0 : spinsBeforeYielding;
    for (int look = 0; look < spins + yieldsBeforeSleeping; ++look) {
        if (take())
            return true;
        if (look < spins)
            relaxWhileSpinning();
        else
            sched_yield();
    }
    return take();
}

void Permit::acquire(bool yielding)
{
    if (look(yielding))
        return;
    for (;;) {
        u32 expected = empty;
        if (state_.compare_exchange_strong(expected, sleeping) || expected == sleeping)
            futex(state_, FUTEX_WAIT_BITSET, sleeping);
        if (take())
            return;
    }
}

bool Permit::tryAcquireUntil(std::chrono::steady_clock::time_point until)
{
    using namespace std::chrono;
    if (look(false))
        return true;
    const auto sinceEpoch = duration_cast<nanoseconds>(until.time_since_epoch()).count();
    constexpr auto nanosecondsPerSecond = std::nano::den;
    const timespec deadline{.tv_sec = static_cast<time_t>(sinceEpoch / nanosecondsPerSecond),
                            .tv_nsec = static_cast<long>(sinceEpoch % nanosecondsPerSecond)};
    for (;;) {
        u32 expected = empty;
        const bool asleep = state_.compare_exchange_strong(expected, sleeping) || expected == sleeping;
        const bool timedOut =
            asleep && futex(state_, FUTEX_WAIT_BITSET, sleeping, &deadline) != 0 && errno == ETIMEDOUT;
        if (take())
            return true;
        if (timedOut) {
            expected = sleeping;
            state_.compare_exchange_strong(expected, empty);
            return take();
        }
    }
}

bool hostReadable(int descriptor)
{
    pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
    return poll(&watched, 1, 0) > 0;
}

Scheduler& scheduler()
{
    return board().part<Scheduler>();
}

// At speed 1 uptime starts at the host's millisecond, so that the two clocks' seconds change together.
Scheduler::Scheduler()
    : speed_(board().options().speed), realStartMs_(realTimeMs() - hostCalendarMs() % tickPeriod),
      stopAtMs_(board().options().stopAfterSeconds ? u64{board().options().stopAfterSeconds} * tickPeriod : never),
      pace_(RealClock::now())
{
    const std::string path = board().boardFile("clock-offset.txt");
    offsetFile_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (offsetFile_ < 0)
        throw std::runtime_error("cannot use " + path);
    char text[offsetWidth + 1] = {};
    const bool hasOffset = pread(offsetFile_, text, offsetWidth, 0) == offsetWidth;
    if (hasOffset)
        savedOffset_ = static_cast<s32>(std::strtoll(text, nullptr, 10));
    // Mapped, so that saving it at every lockstep step is a store rather than a call of the host; the host keeps the
    // page when the program is killed, as it would keep a written one.
    if ((!hasOffset && ftruncate(offsetFile_, offsetWidth) != 0) ||
        (offsetText_ = static_cast<char*>(
             mmap(nullptr, offsetWidth, PROT_READ | PROT_WRITE, MAP_SHARED, offsetFile_, 0))) == MAP_FAILED)
        throw std::runtime_error("cannot use " + path);
    if (!hasOffset)
        writeOffsetText(savedOffset_);
    calendarAtSwitchOn_ =
        static_cast<LocalSeconds>(hostSeconds() + savedOffset_ - static_cast<s64>(now() / tickPeriod));
    if (const LocalSeconds start = board().options().startClock) {
        calendarAtSwitchOn_ = start - static_cast<LocalSeconds>(now() / tickPeriod);
        saveOffset();
    }

    if (speed_ == BoardOptions::stepped) {
        tester_ = &ThreadState::current();
        threadStarting(*tester_);
    }
    // In lockstep the threads take turns, and a wake-up that must cross to another host CPU costs more than the
    // turn itself.
    if (speed_ > 1) {
        boardCpu_ = sched_getcpu();
        sched_getaffinity(0, sizeof hostCpus_, &hostCpus_);
    }
    if (inLockstep())
        driver_ = std::thread([this] { driveTime(); });
}

Scheduler::~Scheduler()
{
    {
        const std::scoped_lock lock(mutex_);
        closing_ = true;
        changed_.notify_one();
    }
    if (driver_.joinable())
        driver_.join();
    if (tester_)
        tester_->holdsTime = false;
    munmap(offsetText_, offsetWidth);
    close(offsetFile_);
}

u64 Scheduler::now() const
{
    return inLockstep() ? lockstepNow_.load() : realTimeMs() - realStartMs_;
}

s64 Scheduler::hostSeconds() const
{
    return speed_ == BoardOptions::stepped ? steppedEpoch : static_cast<s64>(hostCalendarMs() / tickPeriod);
}

void Scheduler::placeOnHostCpus() const
{
    if (boardCpu_ >= 0)
        pthread_setaffinity_np(pthread_self(), sizeof hostCpus_, &hostCpus_);
}

void Scheduler::placeOnBoardCpu() const
{
    if (boardCpu_ < 0)
        return;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(boardCpu_, &cpus);
    pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
}

bool Scheduler::setCalendar(LocalSeconds time)
{
    std::unique_lock lock(mutex_);
    calendarAtSwitchOn_ = time - static_cast<LocalSeconds>(now() / tickPeriod);
    const bool saved = saveOffset() && (inLockstep() || fdatasync(offsetFile_) == 0);
    wakeIf([](const Parked& parked) {
        if (!parked.wait.endsOnCalendarChange)
            return false;
        parked.thread->endedAside = ThreadState::Aside::CalendarChanged;
        return true;
    });
    unlockAndSignal(lock);
    return saved;
}

// Lockstep time leaves the host's behind, so there the offset is saved at every step: after a kill the clock goes
// on from where it was.
bool Scheduler::saveOffset()
{
    const LocalSeconds calendar = calendarAtSwitchOn_ + static_cast<LocalSeconds>(now() / tickPeriod);
    const s64 offset = calendar - hostSeconds();
    if (offset == savedOffset_)
        return true;
    writeOffsetText(offset);
    savedOffset_ = offset;
    return true;
}

void Scheduler::writeOffsetText(s64 offset)
{
    char text[offsetWidth + 1];
    std::snprintf(text, sizeof text, "%-*d\n", offsetWidth - 1, static_cast<s32>(offset));
    std::memcpy(offsetText_, text, offsetWidth);
}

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
        thread->woken.release();
    signalling.clear();
    if (driverToLook)
        changed_.notify_one();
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
            self.woken.acquire(boardCpu_ >= 0);
        } else if (!self.woken.tryAcquireUntil(
                       RealClock::time_point(std::chrono::milliseconds(realStartMs_ + wait.deadline)))) {
            lock.lock();
            if (std::erase_if(parked_, isSelf) > 0) {
                setActivity(self, Activity::Running);
                continue;
            }
            lock.unlock();
            self.woken.acquire(false); // its waker signals as soon as it has let go of the mutex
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

void Scheduler::settle()
{
    if (inLockstep())
        waitUntil({.subject = &settling}, [looks = 0]() mutable { return looks++ > 0; });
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
