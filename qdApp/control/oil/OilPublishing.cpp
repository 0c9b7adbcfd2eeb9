/*
 * Decides which records each tank owes and copies the tank's values into one record area shared by
 * all tanks. RaiseRecordFlags marks what is due, both on the tank and as pending for the kind.
 * PublishRecords then fills a kind's record only while its ready mark is clear, so a tank that
 * finds it occupied keeps its flag and is served on a later call. Building a daily or alarm record
 * also resets what it reported.
 */
#include "control/oil/OilXferApp.h"

#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

/// \file
/// The records that the tanks publish: when each is due, and what it holds.

namespace qd {

using namespace oil;

namespace {

// Counts are capped before they are narrowed to a byte; 300 errors show as 127, where a bare cast
// would leave 44.
constexpr u8 mostCounted = 127;
constexpr float invalidVolume = -999.0f;

/// The day's record of a tank, which starts its counts of reads and tickets again.
void BuildDaily(RecordArea& area, Tank& tank, LocalSeconds now)
{
    area.dailyFlags = {tank.bswValid, tank.gravityInRange, static_cast<u8>(std::min<u32>(tank.errorReads, mostCounted)),
                       static_cast<u8>(std::min<u32>(tank.ticketsSinceDaily, mostCounted))};
    area.daily = {tank.level1,
                  tank.levelInvalid ? invalidVolume : tank.volume1,
                  tank.temperature,
                  tank.level2,
                  tank.previousDailyValue,
                  tank.batteryVoltage,
                  percentOf(static_cast<float>(tank.goodReads), static_cast<float>(tank.reads)),
                  tank.volume2,
                  tank.volume1PreviousDay};
    area.dailyVolumes = {tank.volume2PreviousDay, tank.production1, tank.production2, tank.totalProduction};
    area.dailyTank = tank.tankNumber;
    area.dailyError = tank.lastErrorCode;
    area.dailyTicketWord = tank.ticketWord;
    area.dailyTime = now;
    area.dailyCode = 4;
    // The counts restart only after the record has taken them, since the percentage of good reads
    // is computed from them above.
    tank.lastErrorCode = 0;
    tank.ticketsSinceDaily = 0;
    tank.reads = tank.goodReads = tank.errorReads = 0;
}

/// The record of every few minutes.
void BuildPeriodic(RecordArea& area, Tank& tank, LocalSeconds now)
{
    area.periodicFlags = {tank.bswValid, tank.gravityInRange, tank.run, tank.statusC};
    // Unlike the daily record, this one gives the volume as it stands even when the level is
    // invalid.
    area.periodic = {
        tank.level1, tank.volume1,        tank.temperature, tank.level2, 0, tank.dailyValue, tank.previousDailyValue,
        0,           tank.batteryVoltage, tank.runPercent};
    area.periodicTank = tank.tankNumber;
    area.periodicError = tank.errorCode;
    area.periodicTime = now;
    area.periodicCode = 2;
}

/// The record of an alarm, which clears the alarms that it told.
void BuildAlarm(RecordArea& area, Tank& tank, LocalSeconds now)
{
    area.alarmFlags = {tank.bswValid, tank.gravityInRange, tank.statusA, tank.statusB, tank.run, tank.statusC};
    area.alarm = {tank.level1, tank.volume1, tank.temperature, tank.level2, tank.batteryVoltage, tank.runPercent};
    area.alarmWord = tank.alarmWord;
    area.alarmTank = tank.tankNumber;
    area.alarmError = tank.errorCode;
    area.alarmTime = now;
    area.alarmCode = 2;
    // Must follow the copy into the record. Bits that the mask keeps make RaiseRecordFlags ask for
    // another alarm record on its next call.
    tank.alarmWord &= keptAfterAlarmRecord;
}

/// The ticket of a closed transfer.
void BuildTicket(RecordArea& area, Tank& tank)
{
    area.ticketStatusA = tank.statusA;
    area.ticketStatusB = tank.statusB;
    area.ticket = {tank.startTemperature,
                   tank.endTemperature,
                   tank.averageTemperature,
                   tank.apiAt60,
                   tank.bsw,
                   tank.openingLevel1,
                   tank.closingLevel1,
                   tank.level1Drop,
                   tank.netStandardVolume,
                   tank.grossStandardVolume,
                   tank.grossVolume1,
                   tank.volume2Transferred,
                   tank.gravityTemperature,
                   tank.ctl,
                   tank.openingLevel2,
                   tank.closingLevel2,
                   0,
                   0,
                   tank.level2Drop,
                   tank.totalGross};
    area.ticketType = static_cast<u16>(tank.ticketType);
    area.ticketTank = tank.tankNumber;
    // The area still holds the start time of the ticket built before, from whichever tank, and the
    // next step compares with it: 1000 after 1000 is stored as 1001.
    auto& longs = area.ticketLongs;
    // Two tickets never share a start time.
    longs.startTime = tank.startTime == longs.startTime ? tank.startTime + 1 : tank.startTime;
    longs.endTime = tank.endTime;
    longs.ticketWord = tank.ticketWord;
    longs.input2 = tank.input2;
    longs.input5 = tank.input5;
    longs.input9 = tank.input9;
    longs.input10 = tank.input10;
    longs.input8 = tank.input8;
    longs.ticketCount = tank.ticketCount;
    longs.input11 = tank.input11;
    longs.input12 = tank.input12;
    longs.input6 = tank.input6;
    longs.input3 = tank.input3;
    longs.input7 = tank.input7;
    area.ticketCode = 2;
}

} // namespace

// Meant to be called for the tanks in order from 0, because the first advances the shared counter
// and the last resets it.
void CoilxferApp::RaiseRecordFlags(Tank& tank, u32 index)
{
    if (index == 0)
        ++area_.periodicCounter;
    // With an interval of 5, the fifth round flags every tank: the counter stays at 5 until the
    // last one has seen it.
    if (area_.periodicCounter >= area_.periodicInterval) {
        area_.pending[Periodic] = 1;
        tank.recordFlag[Periodic] = 1;
        if (index + 1 == tanks_.size())
            area_.periodicCounter = 0;
    }
    if (tank.alarmWord != 0) {
        area_.pending[AlarmRecord] = 1;
        tank.recordFlag[AlarmRecord] = 1;
    }
    // A period of 0 or 1 gives a pulse on each call.
    if (++tank.minuteCounter >= tank.logPeriod) {
        tank.logPulse = 1;
        tank.minuteCounter = 0;
    }
    // wasOpen remembers the state at the previous call, so opening and closing are each noticed
    // once. The closing is what makes a ticket due.
    if (tank.transferOpen && !tank.wasOpen) {
        tank.wasOpen = 1;
        tank.logPulse = 1;
    } else if (!tank.transferOpen && tank.wasOpen) {
        tank.ticketFlag = 1;
        area_.pending[Ticket] = 1;
        tank.minuteCounter = 0;
        tank.wasOpen = 0;
    }
    // An open transfer asks for a log entry on each call, whatever the period.
    if (tank.transferOpen)
        tank.logPulse = 1;
}

void CoilxferApp::PublishRecords(u32 index)
{
    Tank& tank = tanks_[index];
    for (u8 k = 0; k < kindCount; ++k) {
        const auto kind = static_cast<Kind>(k);
        // The tank's own flag is cleared only once its record is built, so waiting for the area
        // loses nothing.
        if (area_.pending[kind] && flagOf(tank, kind) && !area_.ready[kind]) {
            BuildRecord(kind, tank);
            area_.ready[kind] = 1;
            flagOf(tank, kind) = 0;
        }
    }
}

bool CoilxferApp::PauseAfterPublishing(u32 tank) const
{
    // A ready daily, periodic or alarm record asks for a pause after any tank, a ready ticket only
    // after tank 0.
    return area_.ready[Daily] || area_.ready[Periodic] || area_.ready[AlarmRecord] ||
           (area_.ready[Ticket] && tank == 0);
}

void CoilxferApp::BuildRecord(Kind kind, Tank& tank)
{
    // The ticket takes no publishing time; it carries the start and end times of the transfer.
    const LocalSeconds now = nowSeconds();
    switch (kind) {
    case Daily: BuildDaily(area_, tank, now); break;
    case Periodic: BuildPeriodic(area_, tank, now); break;
    case AlarmRecord: BuildAlarm(area_, tank, now); break;
    case Ticket: BuildTicket(area_, tank); break;
    default: break;
    }
}

} // namespace qd
