/*
 * Passes a single permit to a waiting thread through a futex word. The waiter first looks a
 * bounded number of times, then marks the word `sleeping` and sleeps in the host. `release` stores
 * `given` and calls the host only if it finds that mark. Both waits loop, because a futex can wake
 * without a permit.
 */
#include "platform/Permit.h"

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qd {
namespace {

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
    // Permits do not add up: two releases before a take leave one.
    if (state_.exchange(given) == sleeping)
        futex(state_, FUTEX_WAKE, 1);
}

bool Permit::take()
{
    u32 expected = given;
    return state_.compare_exchange_strong(expected, empty);
}

bool Permit::look(Looking looking)
{
    const int spins = looking == Looking::Spinning ? spinsBeforeYielding : 0;
    const int yields = looking == Looking::NotAtAll ? 0 : yieldsBeforeSleeping;
    for (int look = 0; look < spins + yields; ++look) {
        if (take())
            return true;
        if (look < spins)
            relaxWhileSpinning();
        else
            sched_yield();
    }
    return take();
}

void Permit::acquire(Looking looking)
{
    if (look(looking))
        return;
    for (;;) {
        u32 expected = empty;
        // The mark goes only over `empty`, so it cannot wipe out a permit. The futex sleeps only
        // while the word still reads `sleeping`, so a release just before the call is not missed.
        if (state_.compare_exchange_strong(expected, sleeping) || expected == sleeping)
            futex(state_, FUTEX_WAIT_BITSET, sleeping);
        if (take())
            return;
    }
}

bool Permit::tryAcquireUntil(std::chrono::steady_clock::time_point until)
{
    using namespace std::chrono;
    if (look(Looking::Spinning))
        return true;
    const auto sinceEpoch = duration_cast<nanoseconds>(until.time_since_epoch()).count();
    constexpr auto nanosecondsPerSecond = std::nano::den;
    // 2,500,000,000 ns become 2 s and 500,000,000 ns.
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
            // Takes the mark back, so that a later release does not call the host for nobody. If a
            // permit came just now, the exchange fails and the last `take` gets it.
            expected = sleeping;
            state_.compare_exchange_strong(expected, empty);
            return take();
        }
    }
}

} // namespace qd
