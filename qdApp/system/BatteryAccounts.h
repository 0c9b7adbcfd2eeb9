#pragma once

#include "qdCommon/Fields.h"
#include "system/NonVolatileMemory.h"
#include "system/SystemNotice.h"

#include <utility>
#include <vector>

namespace qd {

/// The main battery's account.
struct BatteryAgeRecord {
    static constexpr u32 notKnown = 0xFFFFFFFF;

    LocalSeconds installedAt = 0;
    u32 operatingLimit = 94670855; ///< seconds: three years
    u32 ageLimit = 47335427;       ///< seconds: a year and a half
    u32 operatingSeconds = 0;
    LocalSeconds lastPassAt = 0;
};
static_assert(sizeof(BatteryAgeRecord) == 20);

/// The account of the lithium cell that keeps the memory alive while the board is off, in the cell's unit of charge.
struct _LITHBAT {
    LocalSeconds startedAt = 0;
    u32 capacity = 0;
    u32 alarmThreshold = 0;
    float chargePerHour = 0;
    float chargeUsed = 0;
};
static_assert(sizeof(_LITHBAT) == 20);

/// Ages the main battery and drains the lithium cell, on paper, and keeps both accounts in non-volatile memory. An
/// alarm is noticed once each time its limit is reached. One thread at a time.
class BatteryAccounts {
public:
    explicit BatteryAccounts(const NonVolatileMemory& memory) : memory_(memory) {}

    void InitBatteryAging();
    /// Once a second.
    void TickBatteryAging();
    /// Loads the cell's account and, when the supply had failed, charges it with the time since `lastAliveAt`.
    void Recover(u32 systemPartNumber, LocalSeconds lastAliveAt, bool supplyFailed);

    /// The alarms raised since the last call. The owner passes them on once it has let go of its lock.
    std::vector<SystemNotice> TakeNotices() { return std::exchange(notices_, {}); }

    const BatteryAgeRecord& Battery() const { return battery_; }
    const _LITHBAT& Cell() const { return cell_; }
    u32 OperatingSeconds() const;
    u32 ChargeUsed() const;

    // Each saves its record, but only when the value differs.
    void SetOperatingLimit(u32 seconds);
    void SetAgeLimit(u32 seconds);
    /// A new battery: it has been operating ever since.
    void SetInstalledAt(LocalSeconds time);
    void SetCellCapacity(u32 charge);
    void SetCellThreshold(u32 charge);
    /// A new cell: nothing of it is used.
    void SetCellStartedAt(LocalSeconds time);
    void SetChargePerHour(float charge);

private:
    enum class Alarm : u32 { BatteryAge = 1, OperatingTime = 2, LithiumCell = 4 };

    void SaveBattery() const;
    void CheckLithiumCell();
    void LatchAlarm(Alarm alarm, u32 limit, u32 actual);

    const NonVolatileMemory& memory_;
    BatteryAgeRecord battery_;
    _LITHBAT cell_;
    u32 unsavedSeconds_ = 0; ///< of operation, not yet in the record
    Flags<Alarm> raised_{};
    std::vector<SystemNotice> notices_;
};

} // namespace qd
