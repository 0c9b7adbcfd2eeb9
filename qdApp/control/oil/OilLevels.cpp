/*
 * Compares a tank's level with its percentage limits, its running average and its value at the
 * previous drop check, and sets the alarms from that.
 */
#include "control/oil/OilXferApp.h"

#include <cmath>

/// \file
/// The checks of a tank's levels: against their alarm limits, for a spike and for a drop.

namespace qd {

using namespace oil;

void CoilxferApp::CheckLevelAlarms(Tank& tank)
{
    setAlarm(tank, Alarm::StatusInput, tank.statusA != 0 || tank.statusB != 0);
    if (tank.percentFull > tank.highHighPercent) {
        setAlarm(tank, Alarm::HighHigh, true);
    } else if (tank.percentFull > tank.highPercent) {
        // With limits 95, 90 and reset 85, a fall from 96 to 92 sets High and keeps HighHigh; 87
        // changes nothing and 84 clears both.
        setAlarm(tank, Alarm::High, true);
    } else if (tank.percentFull < tank.alarmResetPercent) {
        setAlarm(tank, Alarm::High, false);
        setAlarm(tank, Alarm::HighHigh, false);
    }
}

void CoilxferApp::CheckLevelSpike(Tank& tank, float level)
{
    if (std::fabs(level - tank.averagedLevel1[0]) > tank.spikeLimit) {
        tank.spikeLevel = level;
        if (!tank.spikePending) {
            tank.spikePending = 1;
            setAlarm(tank, Alarm::Spike, true);
        }
    } else if (tank.spikePending) {
        // Recovery takes two agreeing readings: with limit 5 and average 100, a spike of 110
        // followed by 101 stays pending, and 102 then ends it.
        if (std::fabs(level - tank.spikeLevel) > tank.spikeLimit)
            tank.spikeLevel = level;
        else
            tank.spikePending = 0;
    }
}

void CoilxferApp::CheckLevelDrop(Tank& tank)
{
    const bool steady = tank.state == TransferState::Idle || tank.state == TransferState::Rising;
    const bool dropped = tank.level1 + tank.levelDropLimit < tank.lastHourlyLevel && steady && !tank.justTicketed;
    tank.levelDrop = dropped;
    setAlarm(tank, Alarm::LevelDrop, dropped);
    tank.lastHourlyLevel = tank.level1;
    tank.justTicketed = 0;
}

} // namespace qd
