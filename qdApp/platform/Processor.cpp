/*
 * Derives idle time from the processor time that the host has charged to the process. Each call of
 * `times` closes the span since the last call and adds its idle part to a running sum;
 * `statistics` subtracts the point that `clearStatistics` kept.
 */
#include "platform/Processor.h"

#include "platform/Board.h"
#include "platform/Clock.h"
#include "platform/Inputs.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace qd {
namespace {

constexpr u64 usPerMs = 1000;

u64 hostProcessorUs()
{
    timespec used{};
    // At other speeds the reading stays 0, so no span counts as busy unless the input forces a
    // load.
    if (board().options().speed == 1)
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<u64>(used.tv_sec) * 1'000'000 + static_cast<u64>(used.tv_nsec) / 1000;
}

} // namespace

Processor::Processor() : hostUsAtSample_(hostProcessorUs()) {}

ProcessorTimes Processor::times()
{
    const std::optional<double> forcedPercent = inputs().number("processor_load");
    const std::scoped_lock lock(mutex_);
    const u64 now = uptimeMs();
    const u64 elapsedUs = (now - std::exchange(sampledAtMs_, now)) * usPerMs;
    const u64 hostUs = hostProcessorUs();
    u64 busyUs = hostUs - std::exchange(hostUsAtSample_, hostUs);
    if (forcedPercent)
        busyUs = static_cast<u64>(static_cast<double>(elapsedUs) * std::clamp(*forcedPercent, 0.0, 100.0) / 100);
    // Several threads can use more than one core: 250 ms used within 100 ms count as 100 busy.
    // Without the cap the unsigned difference would wrap.
    idleUs_ += elapsedUs - std::min(busyUs, elapsedUs);
    return {now, idleUs_ / usPerMs};
}

KernelStatistics Processor::statistics()
{
    // `times` locks the same mutex, so it has to return before the lock below.
    const ProcessorTimes now = times();
    const std::scoped_lock lock(mutex_);
    const u64 elapsedMs = now.elapsedMs - clearedAt_.elapsedMs;
    KernelStatistics block;
    block.words[KernelStatistics::secondsWord] = static_cast<u32>(elapsedMs / tickPeriod);
    block.words[KernelStatistics::busyMsWord] = static_cast<u32>(elapsedMs - (now.idleMs - clearedAt_.idleMs));
    return block;
}

void Processor::clearStatistics()
{
    const ProcessorTimes now = times();
    const std::scoped_lock lock(mutex_);
    clearedAt_ = now;
}

Processor& processor()
{
    return board().part<Processor>();
}

} // namespace qd
