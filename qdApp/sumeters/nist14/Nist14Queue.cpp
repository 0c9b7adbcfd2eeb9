/*
 * Keeps sampled seconds in order of arrival under a mutex, and the timing figures in atomics
 * outside it.
 */
#include "sumeters/nist14/Nist14Queue.h"

namespace qd {
namespace {

// A failed exchange reloads `now`, so a figure restarted meanwhile is compared afresh, and a
// larger one is never lowered.
void raise(std::atomic<u32>& figure, u32 value)
{
    u32 now = figure.load();
    while (value > now && !figure.compare_exchange_weak(now, value)) {
    }
}

} // namespace

bool Nist14Queue::push(const Nist14Second& second)
{
    const MutexLock lock(mutex_);
    if (seconds_.size() >= capacity)
        return false;
    seconds_.push_back(second);
    return true;
}

std::optional<Nist14Queue::Taken> Nist14Queue::pop()
{
    const MutexLock lock(mutex_);
    if (seconds_.empty())
        return std::nullopt;
    // Counted before the removal: with three waiting, `depthBefore` is 3.
    const Taken taken{seconds_.front(), static_cast<u32>(seconds_.size())};
    seconds_.pop_front();
    return taken;
}

u32 Nist14Queue::depth() const
{
    const MutexLock lock(mutex_);
    return static_cast<u32>(seconds_.size());
}

void Nist14Queue::clear()
{
    const MutexLock lock(mutex_);
    seconds_.clear();
}

void Nist14Queue::record(u32 elapsedMs, u32 depthBefore)
{
    lastMs = elapsedMs;
    raise(largestMs, elapsedMs);
    raise(largestDepth, depthBefore);
}

} // namespace qd
