#include "platform/Threads.h"
#include "platform/Board.h"
#include "platform/Stream.h"
#include "support/Folders.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

namespace qd {
namespace {

// At the host's pace a contended mutex is first tried for a while and only then waited for: on the mutex itself, or
// through the board when the wait has a time-out. Every way must keep it to one holder at a time, and keep its depth.
TEST(MutexAtSpeedOne, KeepsOneHolderWhetherTheWaiterSpinsSleepsOrParks)
{
    test::TempFolder folder;
    const Board machine({.root = folder.path()});
    Mutex mutex;
    int inside = 0;
    int entries = 0;
    std::atomic<bool> overlapped = false;
    const auto enter = [&](auto work, bool timed) {
        if (timed)
            EXPECT_TRUE(mutex.tryLockFor(60'000));
        else
            mutex.lock();
        const MutexLock again(mutex);
        overlapped = overlapped || ++inside != 1 || mutex.depth() != 2;
        work();
        ++entries;
        --inside;
        mutex.unlock();
    };
    constexpr int threads = 8;
    constexpr int rounds = 2'000;
    std::vector<std::unique_ptr<Thread>> workers;
    for (int i = 0; i < threads; ++i) {
        // Every tenth hold outlasts any spin, so that some waiters park.
        workers.push_back(std::make_unique<Thread>("worker", [&, i] {
            for (int round = 0; round < rounds; ++round)
                enter(
                    [&] {
                        if ((round + i) % 10 == 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(50));
                    },
                    i % 2 == 1);
        }));
    }
    for (const auto& worker : workers)
        EXPECT_TRUE(worker->join());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(entries, threads * rounds);
    EXPECT_EQ(mutex.depth(), 0u);
}

// A connected pair of sockets, one end a stream of the board, with a byte waiting on it.
struct WaitingByte {
    WaitingByte()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        stream = Stream(ends[0], Stream::Kind::Socket);
        peer = Descriptor(ends[1]);
        const u8 byte = 0x5A;
        EXPECT_EQ(send(peer.number(), &byte, 1, 0), 1);
    }
    Stream stream;
    Descriptor peer;
};

// Spinning trades a processor for a wake-up; it must never happen where time is stepped or when it is not asked for.
TEST(SpinAfterReply, NeverSpinsWhenOffOrInLockstep)
{
    struct Case {
        u32 speed, spinUs;
    };
    for (const auto [speed, spinUs] : {Case{1, 0}, Case{BoardOptions::stepped, 500}, Case{10, 500}}) {
        test::TempFolder folder;
        const Board machine({.root = folder.path(), .speed = speed, .spinAfterReplyUs = spinUs});
        WaitingByte line;
        u8 buffer[4];
        EXPECT_EQ(line.stream.readSpinning(buffer), std::nullopt) << speed << " " << spinUs;
        EXPECT_EQ(line.stream.readNow(buffer), 1u) << "the byte is still there";
    }
}

// A waiter that spins in lockstep holds up the very thread that it waits for, which shares its host CPU or its fiber
// runner: only at the host's pace may any thread spin.
TEST(MaySpin, OnlyAtTheHostsPaceInEveryKindOfThread)
{
    for (const u32 speed : {1u, BoardOptions::stepped, 10u}) {
        test::TempFolder folder;
        const Board machine({.root = folder.path(), .speed = speed});
        EXPECT_EQ(thisThread::maySpin(), speed == 1) << speed << ", a thread that the board did not start";
        for (const Waits waits : {Waits::OnBoard, Waits::OnHost}) {
            std::atomic<bool> maySpin = speed != 1;
            Thread thread(
                "spinner", [&] { maySpin = thisThread::maySpin(); }, waits);
            EXPECT_TRUE(thread.join());
            EXPECT_EQ(maySpin, speed == 1) << speed << ", waits " << static_cast<int>(waits);
        }
    }
}

TEST(SpinAfterReply, TakesWhatArrivesAndGivesUpAfterItsTime)
{
    test::TempFolder folder;
    const Board machine({.root = folder.path(), .spinAfterReplyUs = 500});
    WaitingByte line;
    u8 buffer[4];
    // None only close to a whole second, which passes within milliseconds.
    const auto spin = [&] {
        std::optional<size_t> count;
        while (!count && pauseRealMs(1))
            count = line.stream.readSpinning(buffer);
        return count;
    };
    EXPECT_EQ(spin(), 1u);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(spin(), 0u);
    EXPECT_TRUE(line.stream) << "a spin that finds nothing leaves the connection open";
}

} // namespace
} // namespace qd
