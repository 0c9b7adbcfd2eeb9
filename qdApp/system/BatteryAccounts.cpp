/*
 * Keeps two running accounts, the main battery's age and operating time and the lithium cell's
 * used charge, and queues a notice when one reaches its limit. InitBatteryAging and Recover load
 * the records and have to come before the setters, which write whole records back and would
 * otherwise replace the stored ones with defaults. Ticks gather seconds in memory and save them
 * hourly, while the cell is charged in Recover for time without supply.
 */
#include "system/BatteryAccounts.h"

#include "qdCommon/Files.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Numbers.h"

#include <algorithm>
#include <cmath>

namespace qd {
namespace {

using Area = NonVolatileMemory::Area;

/// Lies in battery-backed memory: while it is there, the cell has kept that memory alive.
constexpr std::string_view backupMarker = "\\Temp\\BatteryBackup.dat";

/// The operating system's part number tells which cell and which memory the board has.
struct CellKind {
    u32 systemPartNumber;
    u32 capacity;
    u32 alarmThreshold;
    float chargePerHour;
};

// Each threshold leaves about a month of outage: 1520 - 1315 = 205, which lasts 730 hours at
// 0.28075 an hour. The last row also serves unknown part numbers, so a row added after it changes
// that fallback.
constexpr CellKind cellKinds[] = {
    {2610101, 1520, 1315, 0.28075f},
    {2610201, 1520, 1170, 0.48075f},
    {2610301, 1900, 1695, 0.28075f},
    {2610401, 1900, 1550, 0.48075f},
};

const CellKind& cellKindOf(u32 systemPartNumber)
{
    const auto kind = std::ranges::find(cellKinds, systemPartNumber, &CellKind::systemPartNumber);
    if (kind != std::end(cellKinds))
        return *kind;
    writeSystemLog("Unknown OS Please revise _LITHBAT::Recover");
    return *std::rbegin(cellKinds);
}

bool change(u32& field, u32 value)
{
    return std::exchange(field, value) != value;
}

/// 0 when the clock has been set back beyond the start.
u32 secondsSince(LocalSeconds start, LocalSeconds now)
{
    // A plain difference would wrap to a huge age and raise the alarm at once.
    return now - std::min(start, now);
}

} // namespace

void BatteryAccounts::InitBatteryAging()
{
    battery_ = {.installedAt = nowSeconds()};
    memory_.ReadEepromRecord(Area::BatteryAge, writableBytesOf(battery_));
    // Replaces the time that came with the stored record; otherwise a stop of less than a minute
    // would count as operation.
    battery_.lastPassAt = nowSeconds();
    unsavedSeconds_ = 0;
}

void BatteryAccounts::TickBatteryAging()
{
    const LocalSeconds now = nowSeconds();
    // Unsigned, so a clock set back by 5 seconds gives 4294967291 and is dropped below like a long
    // gap.
    const u32 elapsed = now - std::exchange(battery_.lastPassAt, now);
    if (elapsed >= secondsPerMinute)
        return; // the clock was set, either way, or the board stood still
    LatchAlarm(Alarm::BatteryAge, battery_.ageLimit, secondsSince(battery_.installedAt, now));

    unsavedSeconds_ += elapsed;
    // The record is written once an hour, not at every tick; a restart loses the seconds gathered
    // since.
    if (unsavedSeconds_ < secondsPerHour)
        return;
    // Adding an hour to the marker 0xFFFFFFFF would wrap to 3599, so an unknown time starts from
    // zero instead.
    if (battery_.operatingSeconds == BatteryAgeRecord::notKnown)
        battery_.operatingSeconds = 0;
    battery_.operatingSeconds += std::exchange(unsavedSeconds_, 0);
    SaveBattery();
    // Checked with the hourly save, so this alarm, or a changed operating limit, can take up to an
    // hour of operation to show.
    LatchAlarm(Alarm::OperatingTime, battery_.operatingLimit, battery_.operatingSeconds);
}

void BatteryAccounts::Recover(u32 systemPartNumber, LocalSeconds lastAliveAt, bool supplyFailed)
{
    const LocalSeconds now = nowSeconds();
    const CellKind& kind = cellKindOf(systemPartNumber);
    // The kind's figures serve when no record can be read: the account then starts now, with
    // nothing charged.
    cell_ = {now, kind.capacity, kind.alarmThreshold, kind.chargePerHour};
    if (!memory_.ReadEepromRecord(Area::LithiumCell, writableBytesOf(cell_)))
        return;

    // Without the marker the memory was not kept alive, so the outage is not charged and the
    // marker is laid down for the next start.
    if (!fileExists(backupMarker, PathKind::Absolute)) {
        fileReplace(backupMarker, bytesOfText("BatteryBackup"), PathKind::Absolute);
    } else if (supplyFailed && lastAliveAt != 0 && lastAliveAt < now) {
        // Ten hours off at 0.28075 an hour add 36000 * 0.28075 / 3600 = 2.8075.
        cell_.chargeUsed += static_cast<float>(now - lastAliveAt) * cell_.chargePerHour / secondsPerHour;
        CheckLithiumCell();
    }
}

u32 BatteryAccounts::OperatingSeconds() const
{
    const u32 saved = battery_.operatingSeconds;
    return saved == BatteryAgeRecord::notKnown ? saved : saved + unsavedSeconds_;
}

u32 BatteryAccounts::ChargeUsed() const
{
    // Whole units count: 1314.9 reads as 1314 and does not yet reach a threshold of 1315.
    return truncateTo<u32>(cell_.chargeUsed);
}

void BatteryAccounts::SetOperatingLimit(u32 seconds)
{
    if (change(battery_.operatingLimit, seconds))
        SaveBattery();
}

void BatteryAccounts::SetAgeLimit(u32 seconds)
{
    if (change(battery_.ageLimit, seconds))
        SaveBattery();
}

void BatteryAccounts::SetInstalledAt(LocalSeconds time)
{
    if (!change(battery_.installedAt, time))
        return;
    battery_.lastPassAt = nowSeconds();
    if (battery_.operatingSeconds != BatteryAgeRecord::notKnown)
        battery_.operatingSeconds = secondsSince(time, battery_.lastPassAt);
    // The span from `time` to now already holds these seconds; keeping them would count them
    // twice.
    unsavedSeconds_ = 0;
    SaveBattery();
}

void BatteryAccounts::SetCellCapacity(u32 charge)
{
    if (change(cell_.capacity, charge))
        CheckLithiumCell();
}

void BatteryAccounts::SetCellThreshold(u32 charge)
{
    if (change(cell_.alarmThreshold, charge))
        CheckLithiumCell();
}

void BatteryAccounts::SetCellStartedAt(LocalSeconds time)
{
    if (!change(cell_.startedAt, time))
        return;
    cell_.chargeUsed = 0;
    CheckLithiumCell();
}

void BatteryAccounts::SetChargePerHour(float charge)
{
    constexpr float leastChange = 1.2e-6f;
    // The new rate is kept in memory either way; a difference too small to pass goes out with the
    // next save of the cell.
    if (std::abs(std::exchange(cell_.chargePerHour, charge) - charge) > leastChange)
        CheckLithiumCell();
}

void BatteryAccounts::SaveBattery() const
{
    memory_.WriteEepromRecord(Area::BatteryAge, bytesOf(battery_));
}

void BatteryAccounts::CheckLithiumCell()
{
    memory_.WriteEepromRecord(Area::LithiumCell, bytesOf(cell_));
    LatchAlarm(Alarm::LithiumCell, cell_.alarmThreshold, ChargeUsed());
}

// Notices the crossing, not the state: at a limit of 1315, a value of 1315 is noticed and 1316 is
// silent. Raising the limit to 1400 clears the flag at the next check, so reaching 1400 is noticed
// again. The flags are not saved, so an alarm still standing after a restart is noticed once more.
void BatteryAccounts::LatchAlarm(Alarm alarm, u32 limit, u32 actual)
{
    const bool reached = actual >= limit;
    if (reached && !raised_.has(alarm)) {
        const auto code = alarm == Alarm::LithiumCell ? SystemNotice::lithiumCellUsed : SystemNotice::batteryAged;
        notices_.push_back({code, limit, actual});
    }
    raised_.set(alarm, reached);
}

} // namespace qd
