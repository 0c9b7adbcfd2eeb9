#include "devices/pump/PumpApp.h"
#include "devices/pump/PumpStep.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

#include <optional>

/// \file
/// The run and stop statistics of a pump: counted each evaluation, rolled at the contract hour and kept in the
/// battery store between saves.

namespace qd {
namespace {

using namespace pump;

constexpr u8 stopWhileFaultedEvent = 15;
constexpr float runningCurrent = 0.1f;

} // namespace

void CpumpApp::ResumeDay(Pump& pump)
{
    pump.state.longs[StateLong::runningToday] = u32{pump.config.words[SettingWord::runMinutesToday]} * 60;
    pump.state.longs[StateLong::stoppedToday] = u32{pump.config.words[SettingWord::stopMinutesToday]} * 60;
}

namespace {

constexpr u8 statisticWords[] = {SettingWord::runMinutesToday,   SettingWord::runMinutesYesterday,
                                 SettingWord::stopMinutesToday,  SettingWord::stopMinutesYesterday,
                                 SettingWord::startsToday,       SettingWord::stopsToday,
                                 SettingWord::startsYesterday,   SettingWord::stopsYesterday,
                                 SettingWord::faultedStopsToday, SettingWord::faultedStopsYesterday};
constexpr u8 statisticLongs[] = {StateLong::sinceStart,       StateLong::sinceStop,    StateLong::minutesSinceStart,
                                 StateLong::minutesSinceStop, StateLong::runningToday, StateLong::stoppedToday,
                                 StateLong::lastStart,        StateLong::lastStop};
static_assert(std::size(statisticWords) == std::tuple_size_v<decltype(pump::KeptStatistics::words)>);
static_assert(std::size(statisticLongs) == std::tuple_size_v<decltype(pump::KeptStatistics::longs)>);

} // namespace

void CpumpApp::TakeBackStatistics()
{
    std::vector<pump::KeptStatistics> kept(pumps_.size());
    std::vector<Bytes> blocks;
    for (pump::KeptStatistics& one : kept)
        blocks.push_back(writableBytesOf(one));
    if (!kept_.takeBack(blocks))
        return;
    const u32 hour = nowSeconds() / secondsPerHour;
    for (u32 p = 0; p < pumps_.size(); ++p) {
        Pump& pump = pumps_[p];
        const pump::KeptStatistics& one = kept[p];
        auto& words = pump.config.words;
        TakeBackRollover(pump, one.rolledAt, hour);
        // After an orderly stop the file holds the day's counts and minutes, and the store the seconds of the day only
        // where they agree with its minutes (another file may have been put in its place); what the file does not hold
        // is the store's either way.
        const bool fileIsNewest = one.afterOrderlyStop != 0;
        for (u32 i = 0; i < std::size(statisticWords) && !fileIsNewest; ++i)
            words[statisticWords[i]] = one.words[i];
        for (u32 i = 0; i < std::size(statisticLongs); ++i) {
            const u8 item = statisticLongs[i];
            const std::optional<u8> minutes = item == StateLong::runningToday   ? SettingWord::runMinutesToday
                                              : item == StateLong::stoppedToday ? SettingWord::stopMinutesToday
                                                                                : std::optional<u8>{};
            if (!fileIsNewest || !minutes || one.longs[i] / 60 == words[*minutes])
                pump.state.longs[item] = one.longs[i];
        }
        pump.state.eventCounts = one.eventCounts;
        pump.state.bytes[StateByte::runState] = one.runState;
    }
}

void CpumpApp::TakeBackRollover(Pump& pump, u32 rolledAt, u32 hour)
{
    pump.state.rolledAt = rolledAt;
    pump.state.contractHourDone = rolledAt != 0 && rolledAt / secondsPerHour == hour;
}

void CpumpApp::KeepStatisticsInBattery()
{
    for (const Pump& pump : pumps_) {
        pump::KeptStatistics one{};
        for (u32 i = 0; i < std::size(statisticWords); ++i)
            one.words[i] = pump.config.words[statisticWords[i]];
        for (u32 i = 0; i < std::size(statisticLongs); ++i)
            one.longs[i] = pump.state.longs[statisticLongs[i]];
        one.eventCounts = pump.state.eventCounts;
        one.runState = pump.state.bytes[StateByte::runState];
        one.afterOrderlyStop = stoppedInOrder_;
        one.rolledAt = pump.state.rolledAt;
        kept_.add(bytesOf(one));
    }
    kept_.keepAdded();
}

void CpumpApp::KeepStatistics(u32 p)
{
    Pump& pump = pumps_[p];
    PumpConfigRecord& c = pump.config;
    PumpState& s = pump.state;
    auto& w = c.words;
    const bool wasRunning = s.bytes[StateByte::runState] != 0;
    const u32 now = nowSeconds();
    // What is counted from here on is newer than the files that a stop wrote.
    stoppedInOrder_ = false;
    // Until a polled drive first answers after a start, a current that it reports is not known yet: the pump is held
    // as it was, so that one that ran on through a power cut is not counted as stopped and started again.
    const bool currentKnown = configured(c.addresses[Source::current]) || pump.poller.tables == nullptr ||
                              pump.poller.tables->requests.empty() || pump.poller.commState != PumpPoller::commUnknown;
    const bool running = currentKnown ? s.floats[StateFloat::current] >= runningCurrent : wasRunning;
    if (!running) {
        if (wasRunning) {
            ++w[SettingWord::stopsToday];
            s.longs[StateLong::sinceStop] = 0;
            s.longs[StateLong::lastStop] = now;
            if (s.bytes[StateByte::faultState] != 0) {
                ++w[SettingWord::faultedStopsToday];
                LogEvent(p, stopWhileFaultedEvent);
            }
        }
        ++s.longs[StateLong::stoppedToday];
        ++s.longs[StateLong::sinceStop];
        s.bytes[StateByte::runState] = 0;
    } else {
        s.floats[StateFloat::runningInput6] = s.floats[StateFloat::input6];
        if (!wasRunning) {
            ++w[SettingWord::startsToday];
            s.longs[StateLong::sinceStart] = 0;
            s.longs[StateLong::lastStart] = now;
        }
        ++s.longs[StateLong::runningToday];
        ++s.longs[StateLong::sinceStart];
        s.bytes[StateByte::runState] = 1;
    }
    const u16 minutesBefore[] = {w[SettingWord::runMinutesToday], w[SettingWord::stopMinutesToday]};
    w[SettingWord::runMinutesToday] = static_cast<u16>(s.longs[StateLong::runningToday] / 60);
    w[SettingWord::stopMinutesToday] = static_cast<u16>(s.longs[StateLong::stoppedToday] / 60);
    s.longs[StateLong::minutesSinceStart] = static_cast<u16>(s.longs[StateLong::sinceStart] / 60);
    s.longs[StateLong::minutesSinceStop] = static_cast<u16>(s.longs[StateLong::sinceStop] / 60);

    const bool inContractHour = (now % secondsPerDay) / secondsPerHour == c.bytes[Setting::contractHour];
    if (!inContractHour) {
        s.contractHourDone = false;
    } else if (!s.contractHourDone) {
        s.contractHourDone = true;
        s.rolledAt = now;
        w[SettingWord::runMinutesYesterday] = w[SettingWord::runMinutesToday];
        w[SettingWord::stopMinutesYesterday] = w[SettingWord::stopMinutesToday];
        w[SettingWord::startsYesterday] = w[SettingWord::startsToday];
        w[SettingWord::stopsYesterday] = w[SettingWord::stopsToday];
        w[SettingWord::faultedStopsYesterday] = w[SettingWord::faultedStopsToday];
        s.longs[StateLong::runningToday] = s.longs[StateLong::stoppedToday] = 0;
        w[SettingWord::runMinutesToday] = w[SettingWord::stopMinutesToday] = 0;
        w[SettingWord::startsToday] = w[SettingWord::stopsToday] = w[SettingWord::faultedStopsToday] = 0;
    }
    // The statistics are in the pump file: they are saved after the delay whenever they change, once a minute.
    if (wasRunning != (s.bytes[StateByte::runState] != 0) || minutesBefore[0] != w[SettingWord::runMinutesToday] ||
        minutesBefore[1] != w[SettingWord::stopMinutesToday])
        StartSaveDelay(pump);
    KeepStatisticsInBattery();
}

} // namespace qd
