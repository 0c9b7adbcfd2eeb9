#include "system/SupplyWatch.h"

#include <algorithm>
#include <limits>

namespace qd {
namespace {

constexpr float chargerHysteresisVolts = 0.4f;
constexpr u8 checksBeforeSleep = 10;

} // namespace

bool SupplyWatch::Check(SupplyReading battery, SupplyReading charger, const SystemConfig& config)
{
    if (battery.volts == 0)
        return false;
    if (charger.volts != 0) {
        if (charger.volts >= battery.volts || !charger.usable)
            chargerAlarm = 0;
        else if (charger.volts + chargerHysteresisVolts <= battery.volts)
            chargerAlarm = !config.chargerAlarmSuppressed;
    }
    if (!battery.usable)
        return false;

    const bool low = battery.volts <= config.sleepThreshold;
    if (sleepDisabled || !low)
        delayCount = lowBatteryCount = 0;
    else if (delayCount < config.lowBatteryDelay)
        ++delayCount;
    else if (lowBatteryCount < checksBeforeSleep)
        ++lowBatteryCount;
    else
        return true;
    return false;
}

LocalSeconds wakeUpAlarm(LocalSeconds now, const SystemConfig& config)
{
    const u32 wakeUpTime = config.wakeUpTime;
    if (!config.wakeAtTimeOfDay)
        return now + std::min(wakeUpTime, std::numeric_limits<LocalSeconds>::max() - now);
    const LocalSeconds today = now - now % secondsPerDay + wakeUpTime % secondsPerDay;
    return today > now ? today : today + secondsPerDay;
}

} // namespace qd
