#pragma once

#include "platform/Controls.h"
#include "platform/Processor.h"
#include "system/BatteryAccounts.h"
#include "system/SystemApp.h"
#include "system/SystemApps.h"

namespace qd {

/// The system app on this board: restart counting, the watchdogs, the once-a-second monitor, batteries and sleep.
class CsysCE final : public CsysApp {
public:
    CsysCE(const AppSetup& setup, SystemAppLinks links);
    ~CsysCE() override;
    u32 StopTime() override { return aliveBeforeStart_; }

    void Initialize() override;
    const RegisterMap& Registers() const override;
    void PrepareForSleep() override;
    u32 GetFlashFreeSpace() override;

private:
    // SystemCE.cpp
    void CountRestart(u32 resetReason);
    bool CheckRtcChip();
    void ApplyStoredHostName();
    void StartEthernet();

    // SystemBoard.cpp
    bool SetHostName(std::string_view name) override;
    std::string GetHostName() override;
    std::optional<RegText> GetLinkedAppText() override;
    u32 GetFactoryConfig() override;
    void SetFactoryConfig(u32 value) override;
    float GetCpuLoad() override;
    float GetCpuUsagePercent() override;
    bool ReadEthernetPowerBit() override;
    bool SetEthernetEnable(bool on, bool remember) override;
    bool IsEthernetLinkUp() override;
    void SetFtpService(bool on) override;
    void SetTelnetService(bool on) override;
    void SetFileService(bool on) override;
    void SetBluetoothService(bool on) override;
    bool GetSlowMode() override;
    void SetSlowMode(u32 value) override;
    void Reboot(std::string_view kind) override;
    std::string ReadBoardIdentity() override;
    bool HasBoardRegisters() override { return hasBoardRegisters_; }
    u32 GetCeStatistic(u32 word) override;
    u32 GetMemoryStatus() override;
    u32 GetDataStoreFreeSpace() override;
    u32 GetSdCardFreeSpace() override;
    void AdjustMemoryDivision(u32 wantedFreeBytes) override;
    void AdjustStoreDivision(u32 wantedFreeBytes) override;
    u16 GetDumpFileCount() override;
    void DeleteDumpFiles(u16 keep) override;
    u32 GetKernelStatistic(u32 word) override;
    void ClearKernelStatistics() override;
    void ReadSecuritySwitch();
    void ReadPowerInputStatus();

    // SystemWatchdogs.cpp
    void StartWatchdog() override;
    void StopWatchdog() override;
    void LowPriorityWatchdogLoop();
    void HighPriorityWatchdogLoop();

    // SystemMonitor.cpp. The steps of a pass hold the lock, and drop it to call other apps.
    void SystemMonitorLoop();
    void CheckTickDriver();
    void CheckEthernetLink();
    void CheckSecuritySwitch();

    // SystemPower.cpp
    /// True when the device must sleep.
    bool CheckLowPower();
    /// Ends in a reboot, unless the program is stopped first.
    void EnterSleepMode();
    /// Loads the accounts at their first use, which may be by a host that is quicker than the monitor.
    BatteryAccounts& Batteries();
    void SendBatteryNotices();
    static RegisterArray BatteryWords();

    const SystemAppLinks links_;
    const bool hasBoardRegisters_ = controlRegistersPresent();
    NonVolatileMemory memory_;
    CIicPort clockChip_;
    std::optional<BatteryAccounts> batteries_;
    LocalSeconds aliveBeforeStart_ = 0; ///< from the non-volatile memory

    std::atomic<bool> watchdogArmed_ = false;
    bool lowPriorityWatchdogRunning_ = false;
    bool highPriorityWatchdogRunning_ = false;

    // What the monitor's last pass saw; nothing before the first.
    ProcessorTimes processorTotals_;
    std::optional<TickStatus> tickStatus_;
    std::optional<bool> reportedSecuritySwitch_;
    bool linkWasUp_ = false;

    // Figures that are taken once in a second of the clock, however often they are read.
    struct {
        LocalSeconds second = 0;
        ProcessorTimes times;
        float percent = 0;
    } load_;
    struct {
        std::optional<LocalSeconds> second;
        KernelStatistics block;
    } statistics_;
};

} // namespace qd
