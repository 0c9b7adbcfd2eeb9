#include "control/oil/OilXferApp.h"

#include "devices/tank/TankRegisters.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoApps.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>

/// \file
/// A second of the oil transfer app: what each tank's inputs and levels read, its run time and the roll of its day.

namespace qd {

using namespace oil;

namespace {

constexpr Milliseconds recordPause{700};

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
        // The histories start from a level that was read, not from one the gauge has yet to report. A minute whose
        // level could not be read tells the transfer nothing: stepped on the last level, a gauge that falls silent
        // during a load-out, as at a start of the device, would end it and ticket it short. Nor has a transfer that a
        // start resumed a minute's fall to go on before the next minute.
        if (levelsTaken) {
            const bool resumed = !record->historiesReady && record->transferOpen;
            if (!record->historiesReady)
                InitHistories(*record, now);
            if (!resumed)
                StepTransfer(*record);
        }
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

} // namespace qd
