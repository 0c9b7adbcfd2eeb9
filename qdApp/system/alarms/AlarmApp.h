#pragma once

#include "system/alarms/AlarmBlocks.h"
#include "system/alarms/AlarmLog.h"
#include "units/SuBaseApp.h"

namespace qd {

/// Watches registers against up to 255 definitions, logs the alarms that it raises and holds them ready for operators
/// and for the host's call. A definition may also compute a value into an output register.
///
/// Two threads serve all alarm apps: "Alarm System" scans and saves, "Alarm File Que" writes the logs. The app never
/// holds its lock while it calls another app, so no pointer to a definition outlives such a call.
class CramsApp : public CqdApp {
public:
    static constexpr u32 uploadArray = 136;

    explicit CramsApp(const AppSetup& setup);
    ~CramsApp() override;

    std::string GetName() override { return GetNameFrom(config_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }

    const RegisterMap& Registers() const override;
    /// An AlarmUpload.
    u32 ServeRequest(u32 array, u32 index, RegisterRequest& request) override;
    /// The number of definitions in one byte, then the head of each. Writing them clears all their other fields.
    u32 ReadStructure(u32 array, u32 index, Bytes to) override;
    u32 WriteStructure(u32 array, u32 index, ConstBytes from) override;

    void Initialize() override;
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;
    void OnSettingWritten() override;

    /// One second. Definitions of a lower priority are left out. Takes the lock.
    virtual void ScanAlarms(u8 lowestPriority);
    void FlushFileQueue() { log_.flush(); }

protected:
    enum class Acknowledged : u16 { One = 983, All = 984 };

    virtual bool ReadCfg();
    /// For a derived app: the priority counts have been refreshed.
    virtual void Reserved2() {}
    /// For a derived app: an operator has acknowledged.
    virtual void Reserved3(Acknowledged) {}

private:
    friend struct AlarmRegisterTables;

    /// As the value of an acknowledgement: whatever the definition's way of re-arming.
    static constexpr u8 rearmAll = 1;
    /// As the call-out counter: the host must be called.
    static constexpr u8 callOutDue = 255;

    struct PriorityClass {
        u8 lowest;
        u8 highest;

        bool hasActive(const AlarmDefinition& alarm) const
        {
            return alarm.state != 0 && alarm.priority >= lowest && alarm.priority <= highest;
        }
    };
    static constexpr PriorityClass highPriority{200, 255};
    static constexpr PriorityClass midPriority{100, 199};

    /// Of all alarm apps, as the first of them last added them up.
    struct DeviceTotals {
        std::atomic<u16> high = 0;
        std::atomic<u16> mid = 0;
    };

    // Files and definitions: AlarmApp.cpp.

    bool ReadDat();
    void OpenLog();
    /// False for more records than a log holds.
    bool SizeLog(u32 records);
    void SaveChanges();
    /// The scan saves what has changed; before its first, which waits for the start gate, nothing would save it.
    void SaveUnlessScanning();
    void LoadDefinitions();
    void SaveDefinitions();
    /// After definitions have come or gone.
    void StoreDefinitionList();
    void SetDefinitionCount(u8 count);
    void InsertDefinition(u32 index, const AlarmDefinition& definition);
    void DeleteDefinition(u32 index);
    void RetargetAlarmRegisters(u8 slot);
    void ClearSuspensions();
    AlarmDefinition* FindDefinition(u32 index);

    // The scan: AlarmScan.cpp.

    void ScanDefinition(u8 index, u8 lowestPriority);
    /// Null when the definition has gone, or become another, while the lock was dropped.
    AlarmDefinition* FindAgain(u32 index, const AlarmHead& head);
    bool CheckEnable(const AlarmHead& head);
    void RecordAlarm(u8 index, AlarmHead head, const AlarmOperand& first, const AlarmOperand& second);
    void CallOutTimer();
    void SumPriorityCounts();

    // Acknowledgement: AlarmAcknowledge.cpp.

    void PrepareUpload();
    void DropClearedEntries();
    void Acknowledge(u8 rearmKind);
    void AcknowledgeOne(u32 index);
    void ClearNewFlags();
    void ResetAlarm(u32 index);
    void ResetAlarmStates();
    void ClearAlarms();
    void RestartUploadSequence();
    /// The slot of the communications app that calls out; 0 for none.
    u8 FindReportPort();

    // Lists and summaries: AlarmReports.cpp.

    u32 ReadPendingAlarms(Bytes to, bool withHead);
    u32 ReadLogReports(Bytes to);
    u32 ReadActiveReports(Bytes to);
    u32 ReadNewReports(Bytes to);
    /// Of the whole log, all active or all new alarms, with its head.
    u32 ListSize(u32 array);
    u32 ReadNewReport(u32 index, Bytes to);
    u32 ReadLogReport(u32 slot, Bytes to);
    /// Of the definitions for which `wanted(index)` holds.
    std::vector<AlarmReportRecord> BuildReports(const std::function<bool(u32)>& wanted);
    u32 SendUpload(std::string_view location, const std::vector<AlarmReportRecord>& reports, Bytes to,
                   std::optional<u16> count = std::nullopt);
    std::string ReadSystemText(RegAddr address) const;
    u16 CountActive(PriorityClass priorities) const;
    u8 CountNewAlarms() const;
    void UpdatePriorityCounts();
    /// The index of the class's active alarm that was reported last, or first; -1 for none.
    s16 FindActive(PriorityClass priorities, bool newest) const;

    AlarmConfigBlock config_{};
    AlarmStateBlock state_{};
    std::vector<AlarmDefinition> definitions_;
    float extremes_[maxAlarmDefinitions] = {}; ///< of operand 1 while the delay counts
    AlarmLog log_;

    bool firstPass_ = true;
    bool configChanged_ = false;
    bool stateChanged_ = false;
    bool definitionsChanged_ = false;

    u8 callOutCounter_ = 0; ///< minutes since the last attempt, up to the retry limit
    LocalSeconds lastMinuteTime_ = 0;
    u8 holdHours_ = 0;
    u32 holdSeconds_ = 0;
    u32 suspensionCountdown_ = 0; ///< s
    u8 lastAlarmIndex_ = 0;

    // What was last written to their registers.
    u8 alarmSlotSetting_ = 0;
    u8 insertIndex_ = 0;
    u8 deleteIndex_ = 0;
};

struct AppCatalog;
void addAlarmApps(AppCatalog& catalog);

} // namespace qd
