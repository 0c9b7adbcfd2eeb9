#include "devices/tank/TankApp.h"

#include "qdCommon/Time.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

using namespace tank;

namespace {

constexpr float invalidReading = -1.0f;

} // namespace

float CtankApp::VolumeOf(const Record& tank, float level) const
{
    return strappedVolume(tank.strapPoints, usableStrapPoints(tank.strapPoints, tank.strapPointCount), level);
}

// The bias of level 2 belongs to a gauge that reports one.
void CtankApp::StoreLevel(u32 t, u32 which, float reading)
{
    Record& tank = tanks_[t];
    const bool biased = which == 0 || tank.levelCount == 2;
    tank.previousLevel[which] = tank.level[which];
    tank.level[which] = biased ? reading + tank.bias[which] : reading;
    SaveTankBytes(t, offsetof(Record, level) + which * sizeof(float), sizeof(float));
}

// A gauge that reports an error code 1 has sent levels that mean nothing: the last good ones stand in for them,
// unless the tank is to show its failure, and then only for the first such poll.
void CtankApp::CompletePoll(u32 t, u8 status)
{
    Record& tank = tanks_[t];
    tank.pollBytes[1] = status;
    if (status != static_cast<u8>(TankPollStatus::Success))
        return;
    if (tank.errorCode[0] == 0) {
        tank.lastPollGood = 1;
        lastGoodLevels_[t] = {tank.level[0], tank.level[1]};
        CalculateVolumes(t);
        tank.contractHourState = isCurrentHour(tank.contractHour, tank.contractHourState != 0);
        if (tank.contractHourState == 1)
            RollContractDay(tank);
        SaveTankBytes(t, settingsSize, offsetof(Record, readAt) - settingsSize);
        SaveTankBytes(t, offsetof(Record, volume), sizeof tank.volume + sizeof tank.roomVolume);
    } else if (tank.lastPollGood == 1 || block_.holdReadings != 0) {
        tank.level[0] = lastGoodLevels_[t][0];
        tank.level[1] = lastGoodLevels_[t][1];
        tank.lastPollGood = 0;
        SaveTankBytes(t, offsetof(Record, level), sizeof tank.level);
    } else {
        InvalidateReadings(t);
    }
}

void CtankApp::CalculateVolumes(u32 t)
{
    Record& tank = tanks_[t];
    const u32 usable = usableStrapPoints(tank.strapPoints, tank.strapPointCount);
    if (usable == 0) {
        tank.volume[0] = tank.volume[1] = tank.roomVolume = 0.0f;
        return;
    }
    const float whole1 = strappedVolume(tank.strapPoints, usable, tank.level[0]);
    const float volume2 = tank.levelCount == 2 ? strappedVolume(tank.strapPoints, usable, tank.level[1]) : 0.0f;
    const float full = strappedVolume(tank.strapPoints, usable, tank.strapPoints[usable - 1].height);
    tank.volume[1] = volume2;
    tank.volume[0] = whole1 - volume2;
    // Above the top point the tank has no room left.
    tank.roomVolume = std::max(full - whole1, 0.0f);
}

// Once a day, at the first good poll in the contract hour. A day of 0 is taken for the first one.
void CtankApp::RollContractDay(Record& tank)
{
    const u32 levels = tank.levelCount == 2 ? 2 : 1;
    for (u32 which = 0; which < 2; ++which) {
        // The record is packed: its fields are set by value.
        if (which >= levels) {
            tank.dayVolume[which] = tank.previousDayVolume[which] = tank.dayChange[which] = 0.0f;
        } else if (tank.dayVolume[which] == 0.0f) {
            tank.dayVolume[which] = tank.dayChange[which] = tank.volume[which];
            tank.previousDayVolume[which] = 0.0f;
        } else {
            tank.previousDayVolume[which] = tank.dayVolume[which];
            tank.dayVolume[which] = tank.volume[which];
            tank.dayChange[which] = tank.volume[which] - tank.previousDayVolume[which];
        }
    }
}

// Nothing of the failed reading may pass for a current one: the temperature goes with the levels, and an error code
// of 0 gives way to one that says that there is no reading. A code that the gauge gave stays. A silent gauge fails
// every poll: readings that are failed already, and on file as such, are not written again.
void CtankApp::InvalidateReadings(u32 t)
{
    Record* const tank = Tank(t);
    if (!tank || block_.holdReadings != 0)
        return;
    const auto invalid = [](float value) { return value == invalidReading; };
    const float readings[] = {tank->level[0],  tank->level[1],  tank->temperature,
                              tank->volume[0], tank->volume[1], tank->roomVolume};
    if (std::ranges::all_of(readings, invalid) && tank->errorCode[0] != 0 && !readingsUnwritten_)
        return;
    tank->level[0] = tank->level[1] = tank->temperature = invalidReading;
    tank->volume[0] = tank->volume[1] = tank->roomVolume = invalidReading;
    if (tank->errorCode[0] == 0)
        tank->errorCode[0] = TankRegister::noReadingCode;
    SaveTankBytes(t, offsetof(Record, level), sizeof tank->level);
    SaveTankBytes(t, offsetof(Record, temperature), sizeof tank->temperature);
    SaveTankBytes(t, offsetof(Record, volume), sizeof tank->volume + sizeof tank->roomVolume);
    SaveTankBytes(t, offsetof(Record, errorCode), sizeof tank->errorCode[0]);
}

// What the tank can still take above level 1, as a height; none when it stands at or above its capacity.
float CtankApp::Ullage(const Record& tank) const
{
    return tank.capacity >= tank.level[0] ? tank.capacity - tank.level[0] : 0.0f;
}

std::string CtankApp::LevelText(const Record& tank, float level) const
{
    return formatLevelText(level, tank.textResolution);
}

std::string CtankApp::TimeText(const Record& tank) const
{
    const DateRecord date = secondsToDate(tank.readAt);
    return fmt::format("{:02}/{:02}/{:02} {:02}:{:02}:{:02}", date.month, date.day, date.year % 100, date.hour,
                       date.minute, date.second);
}

std::string CtankApp::TankName(u32 t)
{
    Record& tank = tanks_[t];
    if (tank.name.empty())
        tank.name = fmt::format("Tank {}", t + 1);
    return std::string(tank.name.view());
}

} // namespace qd
