#include "platform/Scheduler.h"

#include "platform/Board.h"
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

/// \file
/// Board time: the clock, its speed, the calendar offset kept in a file, and the host CPUs that the threads run on.

namespace qd {
namespace {

using RealClock = std::chrono::steady_clock;

/// Where a stepped clock starts on a new root: 2024-01-15 08:00:00.
constexpr s64 steppedEpoch = 1705305600;
/// The offset file is one line of this width, so that a single write replaces it.
constexpr int offsetWidth = 20;

u64 hostCalendarMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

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
    if (!hasOffset && ftruncate(offsetFile_, offsetWidth) != 0)
        throw std::runtime_error("cannot use " + path);
    void* const mapped = mmap(nullptr, offsetWidth, PROT_READ | PROT_WRITE, MAP_SHARED, offsetFile_, 0);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("cannot use " + path);
    offsetText_ = static_cast<char*>(mapped);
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
    if (inLockstep()) {
        fibers_ = std::make_unique<FiberRunner>([this] { placeOnBoardCpu(); });
        driver_ = std::thread([this] { driveTime(); });
    }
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
    fibers_.reset();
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

} // namespace qd
