/*
 * Runs one tick's measurement over the meter runs, then wakes the threads that follow it. The
 * measuring pass records its duration and phase under a mutex and then sets two events, and each
 * follower waits on its own event through awaitPass. The file-queue work flushes the runs' record
 * queues with one reading of the system registers.
 */
#include "measurement/FlowThreads.h"

#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "framework/SharedThread.h"
#include "measurement/TubeApp.h"
#include "platform/Board.h"
#include "platform/TickDevice.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

struct MeasurementPasses {
    Mutex mutex;
    PassStatistics statistics;
    /// Set at the end of each pass, one for each thread that follows it.
    Event ended;
    // Separate from the other event because each follower resets the one it waited on, which would
    // take the signal from the other.
    Event sampled;
};

MeasurementPasses& passes()
{
    return board().part<MeasurementPasses>();
}

} // namespace

void PassStatistics::Figure::record(u32 value)
{
    last = value;
    smallest = std::min(smallest, value);
    largest = std::max(largest, value);
}

void PassStatistics::Figure::reset()
{
    // The first value below this start replaces it: after a reset, recording 12 makes both
    // extremes 12. The last value survives a reset.
    smallest = 0xFFFF;
    largest = 0;
}

PassStatistics PassStatistics::shared()
{
    const MutexLock lock(passes().mutex);
    return passes().statistics;
}

void PassStatistics::resetShared()
{
    const MutexLock lock(passes().mutex);
    passes().statistics.duration.reset();
    passes().statistics.phase.reset();
}

SystemInputs SystemInputs::read()
{
    return {.sleepRequested = regU8(SystemRegister::lowBatteryCount) != 0,
            .sleepDisabled = regU8(SystemRegister::sleepDisable) != 0,
            .chargerAlarm = regU8(SystemRegister::chargerAlarm),
            .externalPower = regU8(SystemRegister::externalPower)};
}

void flowMeasurementThread(const AppGroup& runs)
{
    u32 phase = 0;
    const LocalSeconds now = nowSeconds(&phase);
    const u32 began = tickCount();
    runs.forEach<CtubeApp>([now](CtubeApp& run) {
        if (!run.SkipSecond(now))
            run.OnSecond(now);
    });

    // Taken before the lock, so that waiting for a reader of the statistics does not count as
    // measuring time.
    const u32 duration = ticksSince(began);
    MeasurementPasses& shared = passes();
    {
        const MutexLock lock(shared.mutex);
        shared.statistics.duration.record(duration);
        shared.statistics.phase.record(phase);
    }
    shared.ended.set();
    shared.sampled.set();
}

namespace {

// Half a tick after a tick without a pass, the follower goes on all the same.
bool awaitPass(Event& ended)
{
    constexpr Milliseconds patience = tickPeriod / 2;
    if (runtimeFlags().tickSleepMode || !tickDevice().isOpen())
        return waitTick();
    ended.wait(untilNextTick() + patience);
    // Cleared before the follower's work begins, so that a pass ending during that work still
    // wakes the next wait.
    ended.reset();
    return tickDevice().isOpen() && !runtimeFlags().exit && !thisThread::stopRequested();
}

} // namespace

bool awaitMeasurementPass()
{
    return awaitPass(passes().ended);
}

bool awaitSampledSeconds()
{
    return awaitPass(passes().sampled);
}

void flowFileQueThread(const AppGroup& runs)
{
    const SystemInputs system = SystemInputs::read();
    runs.forEach<CtubeApp>([&](CtubeApp& run) { run.FlushRecordQueues(system); });
}

} // namespace qd
