#pragma once

#include "platform/Bytes.h"

#include <atomic>
#include <chrono>
#include <ctime>

/// \file
/// Private to the board: the futex word and the permit that a parked thread waits for.

namespace qd {

/// Tells the processor that the thread spins.
inline void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

/// futex(2) on a word of this process's own, `until` in absolute steady time for the waits that take a bitset.
long futex(std::atomic<u32>& word, int operation, u32 value, const timespec* until = nullptr);

/// A binary semaphore for one waiting thread. Its release is a store, and a call of the host only when the waiter has
/// gone to sleep: a thread that is woken while it still looks costs its waker nothing.
class Permit {
public:
    /// How the waiter looks for its permit before it sleeps.
    enum class Looking : u8 {
        Spinning, ///< on a host CPU of its own: spins a little, then yields a few times
        Yielding, ///< where it shares one with its wakers, as in lockstep: yields a few times
        NotAtAll, ///< sleeps at once
    };

    void release();
    void acquire(Looking looking);
    /// False when the time came first.
    bool tryAcquireUntil(std::chrono::steady_clock::time_point until);

private:
    enum State : u32 { empty, given, sleeping };
    bool take();
    bool look(Looking looking);

    std::atomic<u32> state_ = empty;
};

} // namespace qd
