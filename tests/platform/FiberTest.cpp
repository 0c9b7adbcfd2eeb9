#include "platform/Board.h"
#include "platform/Threads.h"
#include "support/Folders.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QD_TEST_ASAN 1
#include <sanitizer/asan_interface.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define QD_TEST_TSAN 1
#endif

namespace qd {
namespace {

struct Fibers : testing::Test {
    test::TempFolder folder;
    std::optional<Board> machine{BoardOptions{.root = folder.path(), .speed = BoardOptions::stepped}};
};

struct Turns {
    int count = 0;
};

void burnRealMs(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Three threads meet at a mutex and at every tick. Each keeps its own count and name through the others' turns, and
// all run on one host thread that is not the test's.
TEST_F(Fibers, BoardThreadsTakeTurnsOnOneHostThreadEachWithItsOwnState)
{
    constexpr int ticks = 50;
    Mutex shared;
    std::map<u32, std::set<pid_t>> hostThreads;
    std::map<u32, int> turnsSeen;
    std::vector<u32> order;
    const auto body = [&] {
        while (sleepUntilTick()) {
            const MutexLock lock(shared);
            hostThreads[thisThread::id()].insert(gettid());
            order.push_back(thisThread::id());
            sleepMs(tickPeriod / 10); // holds the mutex across a wait, so the others queue for it
            turnsSeen[thisThread::id()] = ++perThread<Turns>().count;
        }
    };
    Thread first("first", body);
    Thread second("second", body);
    Thread third("third", body);
    sleepMs(ticks * tickPeriod);
    settle();
    first.requestStop();
    second.requestStop();
    third.requestStop();
    first.join();
    second.join();
    third.join();

    ASSERT_EQ(turnsSeen.size(), 3u);
    std::set<pid_t> hosts;
    for (const auto& [id, turns] : turnsSeen) {
        EXPECT_GE(turns, ticks / 4) << "thread " << id;
        hosts.insert(hostThreads[id].begin(), hostThreads[id].end());
    }
    EXPECT_EQ(hosts.size(), 1u);
    EXPECT_FALSE(hosts.contains(gettid()));
    EXPECT_EQ(std::count(order.begin(), order.end(), first.id()), turnsSeen[first.id()]);
    EXPECT_EQ(perThread<Turns>().count, 0); // the test's own
}

TEST_F(Fibers, EachKeepsItsOwnProcessorTime)
{
    constexpr int ticks = 20;
    Thread busy("busy", [] {
        while (sleepUntilTick())
            burnRealMs(5);
    });
    Thread idle("idle", [] {
        while (sleepUntilTick()) {
        }
    });
    sleepMs(ticks * tickPeriod);
    settle();
    const ThreadTimes ofBusy = busy.times();
    const ThreadTimes ofIdle = idle.times();
    // The host counts the runner's time in its own ticks, and a busy machine gives the runner less than the real time
    // of its turns: only the shares can be held to.
    const u64 busyUnits = ofBusy.user + ofBusy.kernel;
    EXPECT_GT(busyUnits, 0u);
    EXPECT_LT((ofIdle.user + ofIdle.kernel) * 10, busyUnits);
}

// What the host keeps for each of its threads stays each board thread's own across a wait, while the others run:
// errno, and the exception that a handler is dealing with.
TEST_F(Fibers, EachKeepsItsOwnErrnoAndCaughtExceptionAcrossAWait)
{
    struct Seen {
        int errnoAfter = 0;
        int rethrown = 0;
        int uncaughtInHandler = -1;
    };
    std::map<int, Seen> seen;
    const auto body = [&](int own, Milliseconds wait) {
        return [&seen, own, wait] {
            try {
                throw own;
            } catch (int) {
                errno = own;
                sleepMs(wait); // each waits in its handler; the first to come in leaves first
                Seen& mine = seen[own];
                mine.errnoAfter = errno;
                mine.uncaughtInHandler = std::uncaught_exceptions();
                try {
                    throw;
                } catch (int again) {
                    mine.rethrown = again;
                }
            }
        };
    };
    Thread first("first", body(11, tickPeriod));
    Thread second("second", body(22, 2 * tickPeriod));
    sleepMs(3 * tickPeriod);
    settle();
    first.join();
    second.join();

    for (const int own : {11, 22}) {
        EXPECT_EQ(seen[own].errnoAfter, own);
        EXPECT_EQ(seen[own].rethrown, own);
        EXPECT_EQ(seen[own].uncaughtInHandler, 0);
    }
}

// An ended fiber's stack goes back to the host, which may map those pages again for anything: they must come back
// with no trace of the frames that were on them.
TEST_F(Fibers, AnEndedStackLeavesNoMarkOnWhatTheHostMapsThere)
{
#ifndef QD_TEST_ASAN
    GTEST_SKIP() << "only the address sanitizer marks a stack's frames";
#endif
    std::atomic<std::uintptr_t> frame = 0;
    Thread ended("ended", [&] {
        volatile char local[64] = {};
        frame = reinterpret_cast<std::uintptr_t>(&local[0]);
        sleepMs(tickPeriod);
    });
    sleepMs(2 * tickPeriod);
    settle();
    ended.join();

    // The pages where the fiber's last frames were, as the host could hand them out next.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t pages = 4;
    void* const where = reinterpret_cast<void*>((frame & ~(page - 1)) - (pages - 1) * page);
    void* mapped = MAP_FAILED;
    for (int tries = 0; mapped == MAP_FAILED && tries < 100'000; ++tries) { // the runner drops it after its last turn
        mapped =
            mmap(where, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped == MAP_FAILED)
            sched_yield();
    }
    ASSERT_EQ(mapped, where) << "the stack is still mapped";
#ifdef QD_TEST_ASAN
    EXPECT_EQ(__asan_region_is_poisoned(mapped, pages * page), nullptr);
#endif
    std::memset(mapped, 1, pages * page);
    munmap(mapped, pages * page);
}

// The others go on while one waits on the host.
TEST_F(Fibers, AWaitOnTheHostHoldsUpNoOtherFiber)
{
    std::atomic<bool> hostWaitEnded = false;
    Event go;
    Event done;
    Thread waiter("waiter", [&] {
        onHost([] { ::usleep(500'000); });
        hostWaitEnded = true;
    });
    Thread other("other", [&] {
        if (go.wait())
            done.set();
    });
    go.set();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(hostWaitEnded);
    waiter.join();
    EXPECT_TRUE(hostWaitEnded);
}

u64 mappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(line.find_first_of("0123456789"))) * 1024;
    return 0;
}

// When the host has no thread to give, a fiber waits on the host itself, and the others wait meanwhile, as they
// would behind a thread of the host's that blocks.
TEST_F(Fibers, AWaitOnTheHostIsDoneWhenTheHostHasNoThreadToGiveForIt)
{
#if defined(QD_TEST_ASAN) || defined(QD_TEST_TSAN)
    GTEST_SKIP() << "the sanitizers map memory as they go, which the limit below would refuse them";
#endif
    // More waits on the host at once than the host keeps stacks of ended threads for, so that the next needs a new one.
    constexpr int waiting = 6;
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    std::atomic<int> onHostNow = 0;
    std::vector<std::unique_ptr<Thread>> holders;
    for (int i = 0; i < waiting; ++i)
        holders.push_back(std::make_unique<Thread>("holder", [&] {
            onHost([&] {
                ++onHostNow;
                pollfd readable{.fd = held[0], .events = POLLIN, .revents = 0};
                ::poll(&readable, 1, 10'000);
            });
        }));
    for (int tries = 0; onHostNow < waiting && tries < 10'000'000; ++tries)
        sched_yield();
    ASSERT_EQ(onHostNow, waiting);

    Event go;
    bool done = false;
    Thread late("late", [&] {
        if (go.wait())
            onHost([&] { done = true; });
    });
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = mappedBytes() + (u64{1} << 20); // no room for another stack
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    go.set();
    const bool joined = late.join(tickPeriod);
    setrlimit(RLIMIT_AS, &before);
    EXPECT_TRUE(joined);
    EXPECT_TRUE(done);

    ASSERT_EQ(::write(held[1], "!", 1), 1);
    holders.clear();
    close(held[0]);
    close(held[1]);
}

} // namespace
} // namespace qd
