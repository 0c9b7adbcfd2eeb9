#include "platform/Threads.h"
#include "platform/Board.h"
#include "support/Folders.h"

#include <gtest/gtest.h>
#include <thread>

namespace qd {
namespace {

// At the host's pace a contended mutex is first tried for a while and only then waited for through the board: both
// ways must keep it to one holder at a time, and keep its depth.
TEST(MutexAtSpeedOne, KeepsOneHolderWhetherTheWaiterSpinsOrParks)
{
    test::TempFolder folder;
    const Board machine({.root = folder.path()});
    Mutex mutex;
    int inside = 0;
    int entries = 0;
    std::atomic<bool> overlapped = false;
    const auto enter = [&](auto work) {
        const MutexLock lock(mutex);
        const MutexLock again(mutex);
        overlapped = overlapped || ++inside != 1 || mutex.depth() != 2;
        work();
        ++entries;
        --inside;
    };
    constexpr int threads = 8;
    constexpr int rounds = 2'000;
    std::vector<std::unique_ptr<Thread>> workers;
    for (int i = 0; i < threads; ++i) {
        // Every tenth hold outlasts any spin, so that some waiters park.
        workers.push_back(std::make_unique<Thread>("worker", [&, i] {
            for (int round = 0; round < rounds; ++round)
                enter([&] {
                    if ((round + i) % 10 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                });
        }));
    }
    for (const auto& worker : workers)
        EXPECT_TRUE(worker->join());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(entries, threads * rounds);
    EXPECT_EQ(mutex.depth(), 0u);
}

} // namespace
} // namespace qd
