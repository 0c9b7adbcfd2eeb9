#pragma once

#include "comm/CommApp.h"
#include "devices/pump/PumpEventLog.h"
#include "devices/pump/PumpPoller.h"
#include "devices/pump/PumpRegisters.h"
#include "framework/BatteryKept.h"
#include "qdCommon/Fields.h"

#include <array>

namespace qd {

/// A pump's settings: one record each in its file, and group 0 of its registers.
struct PumpConfigRecord {
    FixedText<65> name{};
    std::array<u8, 31> bytes{};
    std::array<u16, 19> words{};
    std::array<float, 23> floats{};
    std::array<RegAddr, 13> addresses{};
    std::array<u32, 16> longs{};
};

/// What the status evaluation keeps of a pump: group 1 of its registers.
struct PumpState {
    std::array<u8, 33> bytes{};
    std::array<u16, 11> eventCounts{};
    std::array<u32, 52> longs{};
    std::array<float, 20> floats{};
    // Not registers: countdowns of evaluations.
    std::array<u8, 4> intervals{}; ///< interval group, background, write, command
    u16 saveCountdown = 0;
    u8 minuteCountdown = 0;
    u32 readsSnapshot = 0;
    u32 othersSnapshot = 0;
    u8 faultCountdown = 0;
    u8 restartCountdown = 0;
    bool contractHourDone = false; ///< the day was rolled over in this contract hour
    u32 rolledAt = 0;              ///< when the day was last rolled over
    bool resetQueued = false;      ///< the pending fault reset is in its word for the drive
};

namespace pump {
/// What the battery store keeps of a pump between the saves of its file: the run and stop statistics, which the file
/// holds only to the minute, and what it does not hold: the counts of its events, the times of its last start and
/// stop, whether it ran and when the day was last rolled over (a start within that contract hour does not roll it
/// again). After an orderly stop the file's counts and minutes are the newest.
struct [[gnu::packed]] KeptStatistics {
    std::array<u16, 10> words;
    std::array<u32, 8> longs;
    std::array<u16, 11> eventCounts;
    u8 runState;
    u8 afterOrderlyStop;
    u32 rolledAt;
};
static_assert(sizeof(KeptStatistics) == 80);
} // namespace pump

/// Drive settings (group 2, saved) and drive values (group 3): which items a drive type has is its own.
struct PumpDriveBlock {
    std::array<std::array<u8, 100>, 2> bytes{};
    std::array<s16, 100> signedWords{};
    std::array<std::array<u16, 100>, 2> words{};
    std::array<u32, 100> longs{};
    std::array<std::array<float, 100>, 2> floats{};
};

/// Pump drives on one Modbus line, run in their modes and watched for faults.
///
/// It has no thread of its own: its Modbus host fetches each request from 254.0, and writes the answer words into
/// 107 and the status into 108. The polling, the decoding, the status evaluation and the timers all run in those
/// register operations, under the app's lock. `p` is a pump, from 0.
class CpumpApp : public CcommApp {
public:
    /// Register indexes are 16 bits wide: pumps from 66 on could not be addressed.
    static constexpr u8 mostPumps = 66;

    explicit CpumpApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void Initialize() override;
    /// The main file, the protocol's, the app data file and each pump's event log and pump file.
    void WriteCfg() override;
    /// A Modbus host always fed from 254.0: over TCP for type 11, else ASCII or RTU.
    void CreateProtocol(ProtocolType type) override;
    /// Saves the pumps whose files wait for their save delay.
    void RequestStop() override;

protected:
    bool ReadAppData(File& mainFile) override;
    bool WriteAppData() override;

private:
    struct Tables;
    class Access;

    struct Pump {
        PumpConfigRecord config;
        PumpState state;
        PumpDriveBlock drive;
        pump::PumpPoller poller;
        pump::PumpEventLog log;
        std::array<u16, 100> raw{};
    };

    /// A register of a pump, from its index.
    struct Item {
        Pump* pump = nullptr;
        u32 p = 0;
        u8 group = 0;
        u16 item = 0;   ///< within the group
        u16 inPump = 0; ///< group * 100 + item
    };

    // Files: PumpApp.cpp.
    void SetDefaultPortSettings();
    void UseHost(ProtocolType type);
    void AllocPumps(u8 count);
    void AllocEventLogs(u8 length);
    void SetPumpDefaults(u32 p);
    void SelectDriveType(u32 p);
    std::string PumpFile(u32 p) const;
    std::string EventLogFile(u32 p) const;
    bool WritePumpFile(u32 p);
    /// False when the pump has no file of its own.
    bool ReadPumpFile(u32 p);
    void WriteEventLog(u32 p);
    void ReadEventLog(u32 p);
    void StartSaveDelay(Pump& pump);
    void SaveWaitingPumps();

    // Registers: PumpRegisters.cpp; the values by group, PumpValues.cpp.
    std::optional<Item> At(u32 index, bool byGroup);
    std::optional<pump::PumpValue> ReadValue(u8 array, Pump& pump, u16 inPump);
    bool StoreValue(u8 array, Pump& pump, u16 inPump, pump::PumpValue value);
    u32 SendToDrive(Pump& pump, u8 array, u16 inPump, pump::PumpValue value);
    bool WriteExternal(u8 array, u32 index, pump::PumpValue value);
    /// For the types of the value columns, which PumpValues.cpp instantiates.
    template <class T>
    std::optional<T> ReadAs(u8 array, u32 index);
    template <class T>
    bool WriteAs(u8 array, u32 index, T value);
    std::optional<std::string> ReadText(u32 index);
    bool WriteName(u32 index, std::string_view name);
    std::optional<RegAddr> ReadAddress(u32 index);
    bool WriteAddress(u32 index, RegAddr address);
    std::optional<u16> ReadRaw(u32 index);
    bool WriteRaw(u32 index, u16 word);
    std::optional<u8> ReadStatus(u32 index);
    bool WriteStatus(u32 index, u8 status);
    std::optional<u32> ReadRequestLong(u8 array, u32 index);
    bool WriteRequestLong(u8 array, u32 index, u32 value);
    std::optional<u8> ReadEventCode(u32 index);
    std::optional<u32> ReadEventTime(u32 index);
    bool WriteCount(u8 count);
    bool WriteLogLength(u8 length);

    // The poll step: PumpStatus.cpp.
    std::optional<u32> NextRequest(u32 index);
    void Evaluate(u32 p);
    void RunTimers(u32 p);
    void LogEvent(u32 p, u8 code);
    pump::ScaleFactors FactorsOf(const Pump& pump) const;
    pump::RequestTarget TargetOf(u32 p) const;
    bool PollEnabled();
    void SetPollEnabled(bool on);
    // Inputs and conditions: PumpConditions.cpp.
    void ReadInputs(Pump& pump);
    void EvaluateConditions(Pump& pump);
    void EvaluateLevel(Pump& pump);
    void EvaluateCurrentBand(Pump& pump);
    void EvaluateRestart(Pump& pump);
    // The run decision: PumpDecision.cpp.
    void Decide(u32 p);
    void DecideRequest(u32 p);
    void StepFault(u32 p);
    void ClearFault(u32 p);
    void CommandDrive(u32 p);
    // Drive commands: PumpDriveCommands.cpp.
    u32 Command(u32 p);
    void DriveTypeCheck(u32 p, u32 request);
    bool ResetOnItsWay(Pump& pump);
    // Statistics: PumpStatistics.cpp.
    void KeepStatistics(u32 p);
    /// The day's run and stop minutes go on from what the pump file holds.
    void ResumeDay(Pump& pump);
    /// From the battery store, which is newer than the pump files; after `AllocPumps`.
    void TakeBackStatistics();
    void KeepStatisticsInBattery();
    /// The time of the pump's last rollover; within that contract hour (`hour`, of the time now) it is not repeated.
    void TakeBackRollover(Pump& pump, u32 rolledAt, u32 hour);

    u8 pumpCount_ = 1;
    u8 spare_ = 0;
    u8 eventLogLength_ = pump::defaultEventLogLength;
    std::vector<Pump> pumps_;
    u8 current_ = 0;
    bool pumpFilesWereThere_ = false; ///< at the last allocation of the pumps
    bool stoppedInOrder_ = false;     ///< the pump files were written whole by the stop
    BatteryKept kept_{*this, "pump statistics", mostPumps * sizeof(pump::KeptStatistics)};
};

/// A pump's registers as its polling reads and fills them.
class CpumpApp::Access final : public pump::PumpRegisterAccess {
public:
    Access(CpumpApp& app, u32 p);

    pump::PumpValue read(u8 array, u16 index) override;
    void store(u8 array, u16 index, pump::PumpValue value) override;
    u16 rawWord(u32 item) override;
    void logEvent(u8 code) override;
    void driveTypeCheck(u32 request) override;
    u32 command() override;
    pump::ScaleFactors scaleFactors() override;

private:
    CpumpApp& app_;
    u32 p_;
};

} // namespace qd
