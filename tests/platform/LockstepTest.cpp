#include "platform/Board.h"
#include "platform/Process.h"
#include "platform/Stream.h"
#include "platform/Threads.h"
#include "support/Folders.h"

#include <array>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace qd {
namespace {

struct Lockstep : testing::Test {
    test::TempFolder folder;
    std::optional<Board> machine{BoardOptions{.root = folder.path(), .speed = BoardOptions::stepped}};
};

TEST_F(Lockstep, NoThreadMissesASecondHoweverLongItWorks)
{
    std::vector<LocalSeconds> seen;
    const LocalSeconds start = localTime();
    Thread worker("worker", [&] {
        while (sleepUntilTick()) {
            std::this_thread::yield();
            seen.push_back(localTime());
        }
    });
    sleepMs(500 * tickPeriod);
    settle();

    ASSERT_EQ(seen.size(), 500u);
    for (u32 i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], start + i + 1);
}

TEST_F(Lockstep, EveryWaitEndsOnStopWithoutTimePassing)
{
    Event never;
    Mutex taken;
    const MutexLock lock(taken);
    const std::function<bool()> waits[] = {
        [] { return sleepMs(forever); },
        [&] { return never.wait(); },
        [&] { return taken.tryLockFor(1'000'000); },
        [] { return pollHost({}, forever, HostWait::Idle) >= 0; },
    };
    for (const Waits kind : {Waits::OnBoard, Waits::OnHost}) // a fiber's poll is on a thread of the host's
        for (const auto& wait : waits) {
            bool result = true;
            Thread thread(
                "waiter", [&] { result = wait(); }, kind);
            settle();
            EXPECT_FALSE(thread.join(0));
            thread.requestStop();
            EXPECT_TRUE(thread.join(1));
            EXPECT_FALSE(result);
        }
    EXPECT_EQ(uptimeMs(), 0u);
}

TEST_F(Lockstep, MutexIsRecursiveAndTimesOutInBoardTime)
{
    Mutex mutex;
    const MutexLock outer(mutex);
    const MutexLock inner(mutex);
    EXPECT_EQ(mutex.depth(), 2u);

    Thread other("other", [&] {
        EXPECT_EQ(mutex.depth(), 0u);
        EXPECT_FALSE(mutex.tryLockFor(10'000));
    });
    other.join();
    EXPECT_EQ(uptimeMs(), 10'000u);
}

TEST_F(Lockstep, TimeWaitsForAForeignThreadThatHoldsAWantedMutex)
{
    Mutex mutex;
    std::atomic<bool> done = false;
    std::thread foreign([&] {
        while (!done) {
            const MutexLock lock(mutex);
            std::this_thread::yield();
        }
    });
    int seconds = 0;
    Thread worker("worker", [&] {
        while (sleepUntilTick()) {
            const MutexLock lock(mutex);
            ++seconds;
        }
    });
    sleepMs(50 * tickPeriod);
    settle();
    done = true;
    foreign.join();
    EXPECT_EQ(seconds, 50);
}

TEST_F(Lockstep, CalendarKeepsItsSettingAcrossARestart)
{
    constexpr LocalSeconds noon = 43'200;
    sleepMs(2'500);
    setLocalTime(noon);
    sleepMs(10'000);
    EXPECT_EQ(localTime(), noon + 10);

    machine.emplace(BoardOptions(board().options()));
    EXPECT_EQ(localTime(), noon + 10);
    EXPECT_EQ(uptimeMs(), 0u);
}

// A thread with something to do only at some ticks wakes at the tick it asked for, at the first tick after its
// descriptor became readable, and between ticks only for its event or a new calendar clock.
TEST_F(Lockstep, ASleepForTicksEndsOnlyWhenItsTurnHasCome)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const Descriptor readable(ends[0]);
    const Descriptor writable(ends[1]);
    Event event;
    struct Ending {
        TickSleep why;
        u64 atMs;
    };
    std::vector<Ending> endings;
    Thread sleeper("sleeper", [&] {
        for (const u32 ticks : {5u, forever, forever, 10u, forever}) {
            event.reset();
            endings.push_back({sleepForTicks(ticks, event, readable.number()), uptimeMs()});
            u8 drained;
            while (read(readable.number(), &drained, 1) == 1) {
            }
        }
    });
    const auto at = [](u64 ms) { sleepMs(static_cast<Milliseconds>(ms - uptimeMs())); };
    const auto ticksUntil = [](u64 ms) {
        while (uptimeMs() < ms)
            sleepUntilTick();
    };
    ticksUntil(6'000);
    at(6'500);
    EXPECT_EQ(write(writable.number(), "x", 1), 1);
    ticksUntil(8'000);
    at(8'250);
    event.set();
    ticksUntil(9'000);
    at(9'500);
    setLocalTime(localTime() + 3'600);
    ticksUntil(12'000);
    sleeper.requestStop();
    ASSERT_TRUE(sleeper.join());

    const std::vector<std::pair<TickSleep, u64>> expected = {{TickSleep::Tick, 5'000},
                                                             {TickSleep::Tick, 7'000},
                                                             {TickSleep::Early, 8'250},
                                                             {TickSleep::Early, 9'500},
                                                             {TickSleep::Stopped, 12'000}};
    ASSERT_EQ(endings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(endings[i].why, expected[i].first) << i;
        EXPECT_EQ(endings[i].atMs, expected[i].second) << i;
    }
}

// The first second and the last of a replay are the same however fast the host runs it.
TEST(Replay, StartsAtTheGivenClockAndStandsStillAfterTheGivenSeconds)
{
    constexpr LocalSeconds noon = 1'705'320'000;
    catchStopSignals();
    test::TempFolder folder;
    const Board machine({.root = folder.path(), .speed = 1'000'000, .startClock = noon, .stopAfterSeconds = 100});
    EXPECT_EQ(localTime(), noon);

    std::atomic<int> seconds = 0;
    Thread worker("worker", [&] {
        while (sleepUntilTick())
            ++seconds;
    });
    waitForStopSignal();
    EXPECT_EQ(uptimeMs(), 100'000u);
    EXPECT_EQ(localTime(), noon + 100);
    EXPECT_EQ(seconds, 100);
}

// Threads that wait for the seconds yield their turns to each other, and one that waits for a step between them
// sleeps: each still has its turn at every second, and the one between them at its own instant. They wait for each
// other before the first second, which would otherwise pass while the later ones are still being made.
TEST(Replay, ThreadsOfTheSecondsAndOneBetweenThemKeepEveryTurn)
{
    catchStopSignals();
    test::TempFolder folder;
    const Board machine({.root = folder.path(), .speed = 1'000'000, .stopAfterSeconds = 60});
    std::array<std::atomic<int>, 8> seconds{};
    Event allMade;
    std::vector<std::unique_ptr<Thread>> threads;
    for (std::atomic<int>& mine : seconds)
        threads.push_back(std::make_unique<Thread>("second", [&mine, &allMade] {
            allMade.wait();
            while (sleepUntilTick())
                ++mine;
        }));
    std::atomic<int> steps = 0, late = 0;
    Thread between("between", [&] {
        allMade.wait();
        while (sleepUntilTick() && sleepMs(700)) {
            ++steps;
            late += uptimeMs() % 1000 != 700;
        }
    });
    allMade.set();
    waitForStopSignal();
    for (const std::atomic<int>& mine : seconds)
        EXPECT_EQ(mine, 60);
    EXPECT_EQ(steps, 59) << "the last second's step lies beyond the end";
    EXPECT_EQ(late, 0);
}

} // namespace
} // namespace qd
