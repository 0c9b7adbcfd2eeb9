#pragma once

#include "system/SupplyWatch.h"
#include "system/SystemEventLog.h"
#include "system/SystemNotice.h"
#include "system/SystemRegisters.h"
#include "system/security/Security.h"
#include "units/SuBaseApp.h"

namespace qd {

constexpr std::string_view productTitle = "Quendaris 32 Bit ZLM";
/// The program's part number without its revision.
constexpr std::string_view basePartNumber = programPartNumber.substr(0, programPartNumber.find('-'));

/// What the clock is set to when the data root had to be restored, so that nobody takes it for the right time.
constexpr DateRecord coldStartClock{.month = 3, .day = 26, .year = 15, .hour = 23, .minute = 59, .second = 50};

/// The app in slot 0: the device's own settings, its clock, the event log and the app table as hosts see them. What
/// depends on the board is left to a derived class.
///
/// Every app posts events to this one and some read its registers under their own locks, so it never calls another
/// app with its lock held.
class CsysApp : public CqdApp, public SystemSettings {
public:
    enum class DeployStatus : u8 { Error = 0, Success = 1 };
    enum class FacilitySync { Skip, First };

    explicit CsysApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void WriteCfg() override;
    void SaveToCold() override;
    void RequestStop() override;

    bool TcpLocalFlag() override;
    SecurityCode SecurityCodeOfLevel(int level) override;

    /// Starts the saving of every app's settings to cold storage, unless that is going on.
    void SaveConfig();
    /// Records how the last software deployment ended, and when.
    void SetDeployStatus(std::string_view message, DeployStatus status);
    /// Has the operator layout rebuilt once the requests have paused. Nothing is rebuilt without a web app.
    void RequestLayoutRefresh(FacilitySync sync);
    /// Sets the clock, and tells the system log and the meter runs.
    void SetDateTime(LocalSeconds time);
    /// Not 0 during the last ten checks before a low battery sends the device to sleep.
    u8 LowBatteryCount() const;

    /// Bytes.
    virtual u32 GetFlashFreeSpace() = 0;

protected:
    // The board. Unless it says otherwise, an operation is called with the lock held.

    virtual void StartWatchdog() = 0;
    /// With or without the lock.
    virtual void StopWatchdog() = 0;
    /// False when the name could not be kept.
    virtual bool SetHostName(std::string_view name) = 0;
    virtual std::string GetHostName() = 0;
    virtual std::optional<RegText> GetLinkedAppText() = 0;
    virtual u32 GetFactoryConfig() = 0;
    virtual void SetFactoryConfig(u32 value) = 0;
    /// Percent, of the last second and since the board started.
    virtual float GetCpuLoad() = 0;
    virtual float GetCpuUsagePercent() = 0;
    virtual bool ReadEthernetPowerBit() = 0;
    /// False when the setting to remember could not be kept.
    virtual bool SetEthernetEnable(bool on, bool remember) = 0;
    virtual bool IsEthernetLinkUp() = 0;
    virtual void SetFtpService(bool on) = 0;
    virtual void SetTelnetService(bool on) = 0;
    virtual void SetFileService(bool on) = 0;
    virtual void SetBluetoothService(bool on) = 0;
    virtual bool GetSlowMode() = 0;
    virtual void SetSlowMode(u32 value) = 0;
    /// "WARM" or "COLD", in any letter case; any other text does nothing.
    virtual void Reboot(std::string_view kind) = 0;
    virtual std::string ReadBoardIdentity() = 0;
    virtual bool HasBoardRegisters() = 0;
    /// A status word of the tick driver.
    virtual u32 GetCeStatistic(u32 word) = 0;
    /// Free bytes.
    virtual u32 GetMemoryStatus() = 0;
    virtual u32 GetDataStoreFreeSpace() = 0;
    virtual u32 GetSdCardFreeSpace() = 0;
    /// Each moves the border between program and store so that about that many bytes are free on its side.
    virtual void AdjustMemoryDivision(u32 wantedFreeBytes) = 0;
    virtual void AdjustStoreDivision(u32 wantedFreeBytes) = 0;
    virtual u16 GetDumpFileCount() { return 0; }
    virtual void DeleteDumpFiles(u16 /*keep*/) {}
    virtual u32 GetKernelStatistic(u32 word) = 0;
    virtual void ClearKernelStatistics() = 0;

    /// True for a second system app, which has touched nothing and is about to be discarded.
    bool IsDuplicate() const { return duplicate_; }
    /// Replaces "\System.dat". Under the lock, like the next.
    bool SaveState();
    /// Writes the time into the open file: once a second is too often to replace it.
    void SaveLastAliveTime();
    void NotifyMeterRuns(const SystemNotice& notice);
    static std::string SystemPartText();

    SystemConfig config_;
    SystemState state_;
    SupplyWatch supply_;
    RegAddr referenceA_{}; ///< the analog input that is being calibrated
    bool securitySwitch_ = false;
    bool externalPower_ = true;
    bool clockChipFlag_ = false; ///< the supply had failed before this start
    CSecurity security_;         ///< keeps the security manager alive; called without the lock

private:
    enum class LayoutRequest { Idle, Regenerating, Requested };
    static constexpr u32 defaultQuietTicks = 2;

    // SystemApp.cpp
    bool ReadCfg();
    void ReadState();
    void ResetState();
    void RequestColdUpdate(u8 mode);
    void UpdateColdStorage();

    // SystemClock.cpp
    std::string GetDateTimeText() const;
    std::string GetDateText() const;
    std::string GetTimeText() const;
    bool SetDateTimeText(std::string_view text);
    static u16 GetClockField(u8 DateRecord::*field);
    void SetClockField(u8 DateRecord::*field, u8 value);

    // SystemEvents.cpp
    void AppendEventRecord(const EventRecord& posted);
    bool ResizeEventLog(u16 capacity);
    static std::vector<RegisterArray> LogArrays();

    // SystemLayout.cpp
    void RequestLayoutRefreshUnlessBusy(FacilitySync sync);
    void RefreshLayoutWhenQuiet();
    static RegisterArray LayoutCommands();

    // SystemAppTable.cpp
    bool ChangeAppType(u32 appNumber, u8 type);
    void RecreateApp(u32 appNumber, std::string_view directoryRecord);
    std::vector<u8> BuildInventory();
    static std::vector<RegisterArray> AppTableArrays();

    // SystemTexts.cpp
    /// False for a name longer than the field keeps: it would be cut without a word.
    bool SetStationId(std::string_view text);
    void SetLocation(std::string_view text);
    std::string ReferenceBText();
    static RegisterArray Texts();

    // SystemRegisters.cpp
    void ShutDownByOperator();
    void ResetByOperator();
    void LimitWakeUpInterval();
    static RegisterArray ControlBytes();
    static RegisterArray Words();
    static RegisterArray LongWords();
    static std::vector<RegisterArray> OtherArrays();

    static constexpr u8 allEventsArray = SystemRegister::allEvents.array;

    bool duplicate_ = false;
    SystemEventLog eventLog_{config_.eventLog};
    File stateFile_;
    RegAddr referenceB_{};
    RegText scratchText_{};

    u8 coldUpdateMode_ = 0;
    bool coldUpdateRunning_ = false;

    LayoutRequest layoutRequest_ = LayoutRequest::Idle;
    u32 ticksSinceLayoutRequest_ = 0;
    u32 layoutQuietTicks_ = defaultQuietTicks;
};

/// "03/07/24 13:05:09", in the order and with the separators that the three settings choose.
std::string formatSystemDateTime(LocalSeconds time, u8 dateOrder, u8 dateSeparator, u8 timeSeparator);

} // namespace qd
