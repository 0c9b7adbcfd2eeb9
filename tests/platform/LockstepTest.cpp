#include "platform/Board.h"
#include "platform/Process.h"
#include "platform/Threads.h"
#include "support/Folders.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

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
    for (const auto& wait : waits) {
        bool result = true;
        Thread thread("waiter", [&] { result = wait(); });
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

} // namespace
} // namespace qd
