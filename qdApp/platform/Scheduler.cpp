#include "platform/Scheduler.h"

#include "platform/Board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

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

} // namespace

Scheduler& scheduler()
{
    return board().part<Scheduler>();
}

// At speed 1 uptime starts at the host's millisecond, so that the two clocks' seconds change together.
Scheduler::Scheduler()
    : speed_(board().options().speed), realStartMs_(realTimeMs() - hostCalendarMs() % tickPeriod),
      pace_(RealClock::now())
{
    const std::string path = board().boardFile("clock-offset.txt");
    offsetFile_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (offsetFile_ < 0)
        throw std::runtime_error("cannot use " + path);
    char text[offsetWidth + 1] = {};
    if (pread(offsetFile_, text, offsetWidth, 0) > 0)
        savedOffset_ = static_cast<s32>(std::strtoll(text, nullptr, 10));
    calendarAtSwitchOn_ =
        static_cast<LocalSeconds>(hostSeconds() + savedOffset_ - static_cast<s64>(now() / tickPeriod));

    if (speed_ == BoardOptions::stepped) {
        tester_ = &ThreadState::current();
        threadStarting(*tester_);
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

bool Scheduler::setCalendar(LocalSeconds time)
{
    const std::scoped_lock lock(mutex_);
    calendarAtSwitchOn_ = time - static_cast<LocalSeconds>(now() / tickPeriod);
    return saveOffset() && (inLockstep() || fdatasync(offsetFile_) == 0);
}

// Lockstep time leaves the host's behind, so there the offset is saved at every step: after a kill the clock goes
// on from where it was.
bool Scheduler::saveOffset()
{
    const LocalSeconds calendar = calendarAtSwitchOn_ + static_cast<LocalSeconds>(now() / tickPeriod);
    const s64 offset = calendar - hostSeconds();
    if (offset == savedOffset_)
        return true;
    char text[offsetWidth + 1];
    std::snprintf(text, sizeof text, "%-*d\n", offsetWidth - 1, static_cast<s32>(offset));
    if (pwrite(offsetFile_, text, offsetWidth, 0) != offsetWidth)
        return false;
    savedOffset_ = offset;
    return true;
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
    if (working_ == 0 && inLockstep())
        changed_.notify_one();
}

// A woken thread counts as working from here on, before the host gets round to running it.
template <class Predicate>
void Scheduler::wakeIf(Predicate predicate)
{
    std::erase_if(parked_, [&](const Parked& parked) {
        if (!predicate(parked))
            return false;
        setActivity(*parked.thread, Activity::Running);
        parked.thread->woken.notify_one();
        return true;
    });
}

bool Scheduler::waitUntil(const Wait& wait, const std::function<bool()>& done)
{
    ThreadState& self = ThreadState::current();
    const auto isWoken = [&] { return self.activity == Activity::Running; };
    std::unique_lock lock(mutex_);
    while (!done()) {
        if ((wait.endsOnStop && self.stopRequested) || now() >= wait.deadline)
            return false;
        parked_.push_back({&self, wait});
        setActivity(self, Activity::Waiting);
        if (inLockstep() || wait.deadline == never)
            self.woken.wait(lock, isWoken);
        else if (const RealClock::time_point due(std::chrono::milliseconds(realStartMs_ + wait.deadline));
                 !self.woken.wait_until(lock, due, isWoken))
            wakeIf([&](const Parked& parked) { return parked.thread == &self; });
    }
    return true;
}

void Scheduler::wake(const void* subject)
{
    const std::scoped_lock lock(mutex_);
    wakeIf([&](const Parked& parked) { return parked.wait.subject == subject; });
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
    const std::scoped_lock lock(mutex_);
    thread.ended = true;
    wakeIf([&](const Parked& parked) { return parked.wait.subject == &thread; });
    setActivity(thread, Activity::Waiting);
}

void Scheduler::requestStop(ThreadState& thread)
{
    const std::scoped_lock lock(mutex_);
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
}

// Out of lockstep nothing counts the threads at work, so a thread that already has its signal needs no lock: a stop
// asked for meanwhile has raised the signal.
int Scheduler::enterHostWait(HostWait kind)
{
    ThreadState& self = ThreadState::current();
    self.waitsQuietly = !inLockstep() && self.stopSignal >= 0;
    if (self.waitsQuietly)
        return self.stopSignal;
    const std::scoped_lock lock(mutex_);
    if (self.stopSignal < 0)
        self.stopSignal = eventfd(0, EFD_CLOEXEC);
    if (self.stopRequested)
        eventfd_write(self.stopSignal, 1);
    else
        setActivity(self, kind == HostWait::Idle ? Activity::HostIdle : Activity::HostForReply);
    return self.stopSignal;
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

/// False when it waited for the deadline's turn in real time, after which the board must be looked at again.
bool Scheduler::paceTo(u64 deadline, std::unique_lock<std::mutex>& lock)
{
    if (speed_ == BoardOptions::stepped)
        return true;
    const auto due = pace_ + std::chrono::nanoseconds(std::chrono::milliseconds(deadline - lockstepNow_)) / speed_;
    const auto realNow = RealClock::now();
    if (realNow < due) {
        changed_.wait_until(lock, due);
        return false;
    }
    pace_ = std::max(due, realNow - longestCatchUp);
    return true;
}

void Scheduler::driveTime()
{
    const auto isSettling = [](const Parked& parked) { return parked.wait.subject == &settling; };
    std::unique_lock lock(mutex_);
    while (!closing_) {
        const u64 deadline = nextDeadline();
        if (atRest() && std::ranges::any_of(parked_, isSettling)) {
            wakeIf(isSettling);
        } else if (!atRest() || deadline == never) {
            changed_.wait(lock);
        } else if (paceTo(deadline, lock)) {
            lockstepNow_ = deadline;
            saveOffset();
            wakeIf([&](const Parked& parked) { return parked.wait.deadline <= deadline; });
        }
    }
}

} // namespace qd
