#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoRegisters.h"
#include "platform/Power.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Text.h"
#include "system/SystemCE.h"

namespace qd {
namespace {

constexpr u16 statusNotToBeUsed = 0x0004;

/// What the display shows for the system app.
constexpr u8 showsChargerAlarm = 4;
constexpr u8 showsExternalPower = 3;
constexpr u8 showsNothing = 0xFF;

/// For every app's thread to finish its pass.
constexpr Milliseconds timeToSettle = 6000;

SupplyReading readVoltage(u32 ioSlot, AppRegister voltage)
{
    const StatusFloat reading = readRegisterAsStatusFloat(voltage.in(ioSlot));
    return {reading.value, (reading.status & statusNotToBeUsed) == 0};
}

/// The wells are shut in first, while everything else still works; the display is last to go dark.
void prepareAppsForSleep()
{
    const auto prepare = [](u32 slot) {
        if (const AppRef app = getApp(slot))
            app->PrepareForSleep();
    };
    for (const u8 slot : slotsOfType(AppType::Shutdown))
        prepare(slot);
    for (u32 slot = 0; slot < getAppCount(); ++slot) {
        if (const AppType type = getAppType(slot); type != AppType::Shutdown && type != AppType::Display)
            prepare(slot);
    }
    prepare(findAppOfType(AppType::Display));
}

} // namespace

bool CsysCE::CheckLowPower()
{
    SupplyReading battery, charger;
    {
        const AppUnlock unlock(*this);
        const u32 ioSlot = findAppOfType(AppType::Io);
        battery = readVoltage(ioSlot, IoRegister::batteryVoltage);
        charger = readVoltage(ioSlot, IoRegister::chargerVoltage);
    }
    if (supply_.Check(battery, charger, config_))
        return true;

    const u8 status = supply_.chargerAlarm ? showsChargerAlarm : externalPower_ ? showsExternalPower : showsNothing;
    const AppUnlock unlock(*this);
    SetStatus(status);
    return false;
}

void CsysCE::EnterSleepMode()
{
    const SystemConfig config = config_;
    const AppUnlock unlock(*this);
    power().announceSleep();
    writeSystemLog("Enter Sleep Mode");
    StopWatchdog();
    enterTickSleepMode();
    if (!sleepMs(timeToSettle))
        return;
    prepareAppsForSleep();
    if (power().suspendUntil(wakeUpAlarm(nowSeconds(), config)))
        power().reboot();
}

void CsysCE::PrepareForSleep()
{
    const AppLock lock(*this);
    state_.asleep = 1;
    SaveState();
    SetEthernetEnable(false, false);
}

BatteryAccounts& CsysCE::Batteries()
{
    if (!batteries_) {
        batteries_.emplace(memory_).InitBatteryAging();
        batteries_->Recover(parseUnsigned(SystemPartText()), aliveBeforeStart_, clockChipFlag_);
    }
    return *batteries_;
}

void CsysCE::SendBatteryNotices()
{
    for (const SystemNotice& notice : Batteries().TakeNotices())
        NotifyMeterRuns(notice);
}

// clang-format off
RegisterArray CsysCE::BatteryWords()
{
    constexpr auto date = "s since 1970";
    const auto battery = place([](CsysCE& app) { return &app.Batteries().Battery(); });
    const auto cell = place([](CsysCE& app) { return &app.Batteries().Cell(); });
    const auto setting = [](u32 index, std::string name, const Place<u32>& field, void (BatteryAccounts::*set)(u32)) {
        return reg(index, std::move(name), field)
            .writes([set](CsysCE& app, u32 value) { (app.Batteries().*set)(value); })
            .then(&CsysCE::SendBatteryNotices);
    };
    const auto total = [](u32 index, std::string name, u32 (BatteryAccounts::*get)() const) {
        return reg(index, std::move(name)).reads([get](CsysCE& app) { return (app.Batteries().*get)(); })
            .runs([](CsysCE&) {});
    };

    return registerArray<u32>(25, "Battery accounts", {
        setting(0, "Battery: operating-time limit", battery[&BatteryAgeRecord::operatingLimit],
                &BatteryAccounts::SetOperatingLimit).unit("s"),
        setting(1, "Battery: age limit", battery[&BatteryAgeRecord::ageLimit], &BatteryAccounts::SetAgeLimit).unit("s"),
        setting(2, "Battery: installed", battery[&BatteryAgeRecord::installedAt], &BatteryAccounts::SetInstalledAt)
            .unit(date),
        setting(3, "Lithium cell: capacity", cell[&_LITHBAT::capacity], &BatteryAccounts::SetCellCapacity),
        setting(4, "Lithium cell: alarm threshold", cell[&_LITHBAT::alarmThreshold], &BatteryAccounts::SetCellThreshold),
        setting(5, "Lithium cell: installed; a new time clears the charge used", cell[&_LITHBAT::startedAt],
                &BatteryAccounts::SetCellStartedAt).unit(date),
        total(6, "Lithium cell: charge used; writes are ignored", &BatteryAccounts::ChargeUsed),
        total(7, "Battery: operating time; writes are ignored", &BatteryAccounts::OperatingSeconds).unit("s"),
    });
}

const RegisterMap& CsysCE::Registers() const
{
    static const RegisterMap map(CsysApp::Registers(), {
        BatteryWords(),
        registerColumn<float>(26, reg(0, "Lithium cell: charge used in an hour without supply")
            .reads([](CsysCE& app) { return app.Batteries().Cell().chargePerHour; })
            .writes([](CsysCE& app, float charge) { app.Batteries().SetChargePerHour(charge); })
            .then(&CsysCE::SendBatteryNotices)),
    });
    return map;
}
// clang-format on

} // namespace qd
