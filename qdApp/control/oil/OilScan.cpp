#include "control/oil/OilXferApp.h"

#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoApps.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

namespace qd {

using namespace oil;

namespace {

constexpr Milliseconds recordPause{700};
constexpr u8 mostCounted = 127;
constexpr float invalidVolume = -999.0f;

std::optional<float> finiteFloat(RegAddr address)
{
    if (isNullRegAddr(address))
        return std::nullopt;
    const float value = regFloat(address);
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<u8> byteOf(RegAddr address)
{
    return isNullRegAddr(address) ? std::nullopt : std::optional(regU8(address));
}

void setAlarm(Tank& tank, Alarm bit, bool on)
{
    const auto mask = static_cast<u16>(bit);
    tank.alarmWord = static_cast<u16>(on ? tank.alarmWord | mask : tank.alarmWord & ~mask);
}

u8& flagOf(Tank& tank, Kind kind)
{
    return kind == Ticket ? tank.ticketFlag : tank.recordFlag[kind];
}

float percentOf(float part, float whole)
{
    return whole != 0 ? part / whole * 100 : 0.0f;
}

} // namespace

/// What the inputs of a tank read in one second. Levels and volumes read 0 without an input, as the level test
/// expects; the others are absent.
struct CoilxferApp::Readings {
    float level1 = 0, volume1 = 0, level2 = 0, volume2 = 0;
    bool level1Finite = true;
    bool hasBsw = false, hasGravity = false;
    std::optional<float> roomVolume, temperature, bsw, gravity, dailyValue;
    std::optional<u8> run, statusA, statusB, statusC, contractHour;
    s16 errorCode = 0;
    float batteryVoltage = 0;
};

void CoilxferApp::Scan()
{
    const AppLock lock(*this);
    if (std::ranges::any_of(area_.ready, [](u8 ready) { return ready != 0; })) {
        // Time for a host to read the records that were published.
        {
            const AppUnlock unlock(*this);
            sleepMs(recordPause);
        }
        std::ranges::fill(area_.ready, u8{0});
    }
    // The minute's work is due whenever the minute has changed since the last scan, so that a late tick, or a pause
    // for a record, does not skip it; the hour's likewise.
    const LocalSeconds now = nowSeconds();
    const bool first = lastScan_ == 0;
    const bool minuteWork =
        first ? now % secondsPerMinute == 0 : now / secondsPerMinute != lastScan_ / secondsPerMinute;
    const bool hourWork = first ? now % secondsPerHour == 0 : now / secondsPerHour != lastScan_ / secondsPerHour;
    lastScan_ = now;
    for (u32 tank = 0; tank < tanks_.size(); ++tank)
        ScanTank(tank, now, minuteWork, hourWork);

    // A kind stays pending while any tank still has a record of it to publish.
    for (u8 kind = 0; kind < kindCount; ++kind)
        if (std::ranges::none_of(
                tanks_, [kind](Tank& tank) { return tank.enabled && flagOf(tank, static_cast<Kind>(kind)) != 0; }))
            area_.pending[kind] = 0;
    if (transferStarted_ && std::ranges::none_of(tanks_, [](const Tank& tank) { return tank.transferOpen; })) {
        clearTransferInputs(tanks_[0]);
        tanks_[0].changed = true;
        transferStarted_ = false;
    }
    SaveChanged();
    scanned_ = true;
}

void CoilxferApp::ScanTank(u32 tank, LocalSeconds now, bool minuteWork, bool hourWork)
{
    Tank* record = TankAt(tank);
    if (record->linkRequest == 1)
        LinkGaugeInputs(*record);
    if (!record->enabled) {
        record->transferOpen = 0;
        if (minuteWork && area_.periodicCounter >= area_.periodicInterval && tank + 1 == tanks_.size())
            area_.periodicCounter = 0;
        return;
    }
    const Readings readings = ReadInputs(tank);
    // The lock was dropped: the tanks may have been replaced.
    record = TankAt(tank);
    if (!record || !record->enabled)
        return;
    TakeInputs(*record, readings);
    CheckLevelAlarms(*record);
    record->logPulse = 0;
    if (minuteWork) {
        record->scanTime = now;
        const bool levelsTaken = ReadLevels(*record, readings);
        CountRunTime(*record);
        // The histories start from a level that was read, not from one the gauge has yet to report.
        if (!record->historiesReady && levelsTaken)
            InitHistories(*record, now);
        if (record->historiesReady)
            StepTransfer(*record);
        RaiseRecordFlags(*record, tank);
    }
    if (hourWork) {
        RollDay(*record);
        CheckLevelDrop(*record);
    }
    PublishRecords(tank);
    if (PauseAfterPublishing(tank)) {
        const AppUnlock unlock(*this);
        waitTick();
    }
}

CoilxferApp::Readings CoilxferApp::ReadInputs(u32 tank)
{
    RegAddr in[inputCount];
    std::ranges::copy(tanks_[tank].inputs, in);
    const AppUnlock unlock(*this);
    Readings readings;
    const float level1 = regFloat(in[Level1]);
    readings.level1Finite = std::isfinite(level1);
    readings.level1 = readings.level1Finite ? level1 : 0.0f;
    readings.volume1 = finiteFloat(in[Volume1]).value_or(0.0f);
    readings.level2 = finiteFloat(in[Level2]).value_or(0.0f);
    readings.volume2 = finiteFloat(in[Volume2]).value_or(0.0f);
    readings.roomVolume = finiteFloat(in[RoomVolume]);
    readings.temperature = finiteFloat(in[Temperature]);
    readings.bsw = finiteFloat(in[Bsw]);
    readings.gravity = finiteFloat(in[Gravity]);
    readings.dailyValue = finiteFloat(in[DailyValue]);
    readings.run = byteOf(in[Run]);
    readings.statusA = byteOf(in[StatusA]);
    readings.statusB = byteOf(in[StatusB]);
    readings.statusC = byteOf(in[StatusC]);
    readings.contractHour = byteOf(in[ContractHour]);
    readings.errorCode = regS16(in[ErrorCode]);
    readings.hasBsw = !isNullRegAddr(in[Bsw]);
    readings.hasGravity = !isNullRegAddr(in[Gravity]);
    readings.batteryVoltage = readBatteryVoltage();
    return readings;
}

void CoilxferApp::TakeInputs(Tank& tank, const Readings& readings)
{
    // An input that gives no number keeps the last value, and is not valid.
    tank.bswPresent = readings.hasBsw;
    if (readings.bsw)
        tank.bswValue = *readings.bsw;
    tank.bswValid = !readings.hasBsw || (readings.bsw && *readings.bsw >= 0);
    if (readings.dailyValue)
        tank.dailyValue = *readings.dailyValue;
    tank.batteryVoltage = readings.batteryVoltage;
    tank.gravityPresent = readings.hasGravity;
    if (readings.gravity)
        tank.gravityReading = *readings.gravity;
    tank.gravityInRange =
        !readings.hasGravity || (readings.gravity && *readings.gravity > 990.0f && *readings.gravity < 1150.0f);
    const auto take = [](u8& field, std::optional<u8> value) { field = value.value_or(field); };
    take(tank.run, readings.run);
    take(tank.statusA, readings.statusA);
    take(tank.statusB, readings.statusB);
    take(tank.statusC, readings.statusC);
    take(tank.contractHour, readings.contractHour);
    tank.totalCapacity = tank.volume2 + tank.volume1 + tank.roomVolume;
    tank.percentFull = percentOf(tank.volume1 + tank.volume2, tank.totalCapacity);
}

void CoilxferApp::LinkGaugeInputs(Tank& tank)
{
    const u32 slot = findAppOfType(AppType::TankGauge);
    if (slot >= getAppCount())
        return;
    tank.linkRequest = 0;
    tank.changed = true;
    // Tank number 0 names no tank of the gauge.
    if (tank.tankNumber == 0)
        return;
    const u32 t = tank.tankNumber - 1u;
    const auto reading = [&](u32 item) {
        return TankRegister::level.next(TankRegister::readingsPerTank * t + item).in(slot);
    };
    tank.inputs[Level1] = reading(0);
    tank.inputs[Level2] = reading(1);
    tank.inputs[Temperature] = reading(2);
    tank.inputs[Volume1] = reading(3);
    tank.inputs[Volume2] = reading(4);
    tank.inputs[RoomVolume] = reading(5);
    tank.inputs[ErrorCode] = TankRegister::errorCode.next(TankRegister::errorCodesPerTank * t).in(slot);
}

void CoilxferApp::CheckLevelAlarms(Tank& tank)
{
    setAlarm(tank, Alarm::StatusInput, tank.statusA != 0 || tank.statusB != 0);
    if (tank.percentFull > tank.highHighPercent) {
        setAlarm(tank, Alarm::HighHigh, true);
    } else if (tank.percentFull > tank.highPercent) {
        setAlarm(tank, Alarm::High, true);
    } else if (tank.percentFull < tank.alarmResetPercent) {
        setAlarm(tank, Alarm::High, false);
        setAlarm(tank, Alarm::HighHigh, false);
    }
}

// A level that is not a number is a failed read, as a negative one is.
bool CoilxferApp::ReadLevels(Tank& tank, const Readings& readings)
{
    ++tank.reads;
    const float level = readings.level1;
    tank.errorCode = static_cast<u16>(readings.errorCode);
    const bool taken = readings.level1Finite && level > 0 && readings.errorCode == 0;
    if (!taken) {
        if (!readings.level1Finite || level < 0) {
            tank.levelStatus = -1.0f;
            tank.levelInvalid = 1;
        } else {
            ++tank.goodReads;
        }
        if (readings.errorCode != 0) {
            tank.levelStatus = readings.errorCode;
            ++tank.errorReads;
            tank.lastErrorCode = tank.errorCode;
        }
    } else {
        ++tank.goodReads;
        tank.levelInvalid = 0;
        if (tank.historiesReady)
            CheckLevelSpike(tank, level);
        tank.levelStatus = 0.0f;
        tank.level1 = level;
        tank.volume1 = readings.volume1;
        tank.level2 = readings.level2;
        tank.volume2 = readings.volume2;
        if (readings.roomVolume)
            tank.roomVolume = *readings.roomVolume;
        tank.totalCapacity = tank.volume2 + tank.volume1 + tank.roomVolume;
        tank.percentFull = percentOf(tank.volume1 + tank.volume2, tank.totalCapacity);
        tank.dayChange1 = std::max(0.0f, tank.volume1 + tank.volume1Today - tank.openingVolume1);
        tank.dayChange2 = std::max(0.0f, tank.volume2 + tank.volume2Today - tank.openingVolume2);
        tank.dayChangeTotal = tank.dayChange1 + tank.dayChange2;
    }
    if (readings.temperature && *readings.temperature > 0)
        tank.temperature = *readings.temperature;
    return taken;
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
        if (std::fabs(level - tank.spikeLevel) > tank.spikeLimit)
            tank.spikeLevel = level;
        else
            tank.spikePending = 0;
    }
}

void CoilxferApp::CountRunTime(Tank& tank)
{
    if (tank.run != 0)
        ++tank.runMinutes;
    else
        ++tank.offMinutes;
    const bool longOff = tank.offMinutes > tank.offTimeLimit;
    tank.offTime = longOff;
    setAlarm(tank, Alarm::OffTime, longOff);
    tank.runPercent = percentOf(static_cast<float>(tank.runMinutes),
                                static_cast<float>(tank.runMinutes) + static_cast<float>(tank.offMinutes));
}

void CoilxferApp::RollDay(Tank& tank)
{
    tank.contractHourState = isCurrentHour(tank.contractHour, tank.contractHourState != 0);
    if (tank.contractHourState != 1)
        return;
    tank.previousDailyValue = tank.dailyValue;
    tank.dailyValue = 0;
    tank.previousRunMinutes = tank.runMinutes;
    tank.runMinutes = tank.offMinutes = 0;
    const float closing1 = tank.transferOpen ? tank.startVolume1 : tank.volume1;
    const float closing2 = tank.transferOpen ? tank.startVolume2 : tank.volume2;
    tank.production1 = tank.volume1Today + closing1 - tank.openingVolume1;
    tank.production2 = tank.volume2Today + closing2 - tank.openingVolume2;
    tank.totalProduction = tank.production1 + tank.production2;
    tank.openingVolume1 = closing1;
    tank.openingVolume2 = closing2;
    tank.volume1PreviousDay = tank.volume1Today;
    tank.volume2PreviousDay = tank.volume2Today;
    tank.volume1Today = tank.volume2Today = 0;
    tank.changed = true;
    tank.recordFlag[Daily] = 1;
    area_.pending[Daily] = 1;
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

void CoilxferApp::RaiseRecordFlags(Tank& tank, u32 index)
{
    if (index == 0)
        ++area_.periodicCounter;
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
    if (++tank.minuteCounter >= tank.logPeriod) {
        tank.logPulse = 1;
        tank.minuteCounter = 0;
    }
    if (tank.transferOpen && !tank.wasOpen) {
        tank.wasOpen = 1;
        tank.logPulse = 1;
    } else if (!tank.transferOpen && tank.wasOpen) {
        tank.ticketFlag = 1;
        area_.pending[Ticket] = 1;
        tank.minuteCounter = 0;
        tank.wasOpen = 0;
    }
    if (tank.transferOpen)
        tank.logPulse = 1;
}

void CoilxferApp::PublishRecords(u32 index)
{
    Tank& tank = tanks_[index];
    for (u8 k = 0; k < kindCount; ++k) {
        const auto kind = static_cast<Kind>(k);
        if (area_.pending[kind] && flagOf(tank, kind) && !area_.ready[kind]) {
            BuildRecord(kind, tank);
            area_.ready[kind] = 1;
            flagOf(tank, kind) = 0;
        }
    }
}

bool CoilxferApp::PauseAfterPublishing(u32 tank) const
{
    return area_.ready[Daily] || area_.ready[Periodic] || area_.ready[AlarmRecord] ||
           (area_.ready[Ticket] && tank == 0);
}

void CoilxferApp::BuildRecord(Kind kind, Tank& tank)
{
    RecordArea& a = area_;
    const LocalSeconds now = nowSeconds();
    switch (kind) {
    case Daily:
        a.dailyFlags = {tank.bswValid, tank.gravityInRange,
                        static_cast<u8>(std::min<u32>(tank.errorReads, mostCounted)),
                        static_cast<u8>(std::min<u32>(tank.ticketsSinceDaily, mostCounted))};
        a.daily = {tank.level1,
                   tank.levelInvalid ? invalidVolume : tank.volume1,
                   tank.temperature,
                   tank.level2,
                   tank.previousDailyValue,
                   tank.batteryVoltage,
                   percentOf(static_cast<float>(tank.goodReads), static_cast<float>(tank.reads)),
                   tank.volume2,
                   tank.volume1PreviousDay};
        a.dailyVolumes = {tank.volume2PreviousDay, tank.production1, tank.production2, tank.totalProduction};
        a.dailyTank = tank.tankNumber;
        a.dailyError = tank.lastErrorCode;
        a.dailyTicketWord = tank.ticketWord;
        a.dailyTime = now;
        a.dailyCode = 4;
        tank.lastErrorCode = 0;
        tank.ticketsSinceDaily = 0;
        tank.reads = tank.goodReads = tank.errorReads = 0;
        break;
    case Periodic:
        a.periodicFlags = {tank.bswValid, tank.gravityInRange, tank.run, tank.statusC};
        a.periodic = {tank.level1,
                      tank.volume1,
                      tank.temperature,
                      tank.level2,
                      0,
                      tank.dailyValue,
                      tank.previousDailyValue,
                      0,
                      tank.batteryVoltage,
                      tank.runPercent};
        a.periodicTank = tank.tankNumber;
        a.periodicError = tank.errorCode;
        a.periodicTime = now;
        a.periodicCode = 2;
        break;
    case AlarmRecord:
        a.alarmFlags = {tank.bswValid, tank.gravityInRange, tank.statusA, tank.statusB, tank.run, tank.statusC};
        a.alarm = {tank.level1, tank.volume1, tank.temperature, tank.level2, tank.batteryVoltage, tank.runPercent};
        a.alarmWord = tank.alarmWord;
        a.alarmTank = tank.tankNumber;
        a.alarmError = tank.errorCode;
        a.alarmTime = now;
        a.alarmCode = 2;
        tank.alarmWord &= keptAfterAlarmRecord;
        break;
    case Ticket: {
        a.ticketStatusA = tank.statusA;
        a.ticketStatusB = tank.statusB;
        a.ticket = {tank.startTemperature,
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
        a.ticketType = static_cast<u16>(tank.ticketType);
        a.ticketTank = tank.tankNumber;
        auto& longs = a.ticketLongs;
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
        a.ticketCode = 2;
        break;
    }
    default: break;
    }
}

} // namespace qd
