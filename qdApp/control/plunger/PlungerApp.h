#pragma once

#include "control/PassSources.h"
#include "control/TaggedRecords.h"
#include "control/plunger/PlungerLogs.h"
#include "control/plunger/PlungerRecords.h"
#include "framework/BatteryKept.h"
#include "units/SuBaseApp.h"

namespace qd {

/// Runs a gas well that lifts its liquid with a free plunger. The well is shut in while the plunger falls and the
/// casing pressure builds; opened, its gas carries the plunger and the slug above it to the surface; and then it flows
/// until it begins to load up again.
///
///           +--> Closing --> Closed --> Arriving --> Arrived --> After Flow --+
///           |                            |  |         ^  |                    |
///           |                            |  +-> Blow -+  |                    |
///           +----------------------------+-------+-------+--------------------+
///
/// Missed or too fast arrivals, or a shutdown by another app, lead to Failed, which only a reset leaves.
///
/// The day's statistics, the arrival counts, the travel and the timers of the state are kept in the battery store
/// after every pass, and taken back at start in place of what the settings file, saved every 15 passes and at each
/// change of state, holds of them. The statistics, which no file holds, outlive an orderly stop there too.
///
/// Everything is guarded by the app's lock, and the private functions are called with it held. Those that reach other
/// apps drop it meanwhile; the steps of the states never do, so a register write falls before or after one.
class CplungerApp : public CqdApp {
public:
    ~CplungerApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(descriptor_.name); }
    std::string GetStation() override { return GetStationFrom(descriptor_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(descriptor_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(descriptor_.station, station); }

    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;
    /// Takes as long as a valve pulse, so that none is cut short.
    void PrepareForSleep() override;

    /// The flow source's label for 0 pressure, 1 volume, 2 length, 3 flow rate and 4 differential pressure.
    virtual std::optional<std::string> GetSourceUnitsLabel(u32 /*quantity*/) { return ""; }

protected:
    explicit CplungerApp(const AppSetup& setup);
    /// Last thing in a constructor.
    void Restart();

    /// The well in the units of the equations: psi, inches, feet and degrees Rankine.
    struct InternalUnits {
        float caseTube, line, turnerPressure, tubingDiameter, tubingLength, temperature, compressibility;
        TurnerRate turner;
    };

    /// Fills `internal_`, whose Turner pressure comes in the source's unit.
    virtual void ToInternalUnits();
    /// Publishes the Turner figures in the source's units.
    virtual void ConvertSourceFlow();
    /// Whether the tubing's inside diameter is entered in millimetres, as the flow source gives pipes. Calls the
    /// source.
    virtual bool GivesPipesInMillimetres() { return false; }

    plunger::Switches option_{};
    plunger::Counts count_{};
    plunger::Wiring wiring_{};
    plunger::Times time_{};
    plunger::Values value_{};
    InternalUnits internal_{};

private:
    // PlungerApp.cpp: life and files.
    std::array<TaggedBlock, 7> CfgRecords();
    bool ReadCfg();
    void AllocCycleLog();
    void AllocEventLog();
    void WriteCycleLog();
    void SaveEventLog();
    void SaveDirty();
    /// The statistics and the counts from the battery store, which are newer than the file's; after `ReadCfg`.
    void TakeBackCounts();
    /// `statisticsOnly`: the file holds the rest.
    void KeepCounts(bool statisticsOnly = false);
    void MarkSettingsDirty() { settingsDirty_ = true; }
    /// A pass saves on its own only every fifteen seconds; a setting written from outside is saved by the next pass,
    /// and at once while none has run since the restart.
    void MarkSettingWritten();
    void RunPass();

    // PlungerDefaults.cpp
    void LoadDefaults();
    void ApplyTubingSize();
    void ChooseFlowSource();
    void FillSourceInputs();
    void AssignModuleRegisters();

    // PlungerInputs.cpp
    void AcquireInputs();
    bool ReadInput(RegAddr source, float& value);
    template <class T>
    void ReadIfWired(RegAddr source, T& value);
    void ReadMeasurements();
    void LatchArrival();
    void DerivePressures();
    void AverageCasing();
    void ComputeLift();
    void ComputeTurner();
    void ComputeFossGaul();
    void WatchContractHour();
    void ComputeHoldLimits();
    void StartRunVolume();
    void CountRunVolume();

    // PlungerCommands.cpp
    bool IsShutDown() const { return option_.failReason > plunger::FailReason::NoArrival; }
    void ObeyOpenCommands();
    void ObeyCloseCommands();
    void SetMode(plunger::Mode mode);
    void ResetCounters();
    void ResetRemotely();
    void ResetAfterFailure();
    void ResetController();

    // PlungerCycle.cpp: the states, and the ways into them.
    void CycleStep();
    void RunStateMachine();
    void RunFailed();
    void RunClosing();
    void RunClosed();
    void RunArriving();
    void RunBlow();
    void RunArrived();
    void RunAfterFlow();
    void FailToArrive();
    void EnterFailed();
    void ResumeFailure();
    void EnterClosing();
    void EnterClosed();
    void EnterArriving();
    void EnterArrived();
    void EnterAfterFlow();
    void CloseWell(plunger::Reason reason);
    void CloseBeforeArrival(plunger::Reason reason);
    void CloseAfterBlow(plunger::Reason reason);
    void ShowTimer(u32 elapsed, u32 limit);
    void ShowTimer(const plunger::Timer& timer) { ShowTimer(timer.elapsed, timer.limit); }

    // PlungerArrivals.cpp
    void MissArrival();
    void AssistArrival();
    void CurtailBlow();
    void ClassifyArrival();
    bool TakeSwabRun(u8& option);
    bool TakeFirstRun();
    void TuneAfterFastArrival() { TuneLimits(true, 1); }
    void TuneAfterSlowArrival(float factor) { TuneLimits(false, factor); }
    void TuneLimits(bool arrivedFast, float factor);

    // PlungerConditions.cpp: when to open, hold and close.
    /// What the holds make of a closed well: neither, when it may open as soon as it has a reason.
    struct Verdict {
        plunger::HoldReason hold = plunger::HoldReason::None;
        bool opensNow = false;
    };
    void RunOpenTimers();
    plunger::Reason ReasonToOpen() const;
    Verdict JudgeHolds();
    std::optional<Verdict> HoldAfterHighLine();
    std::optional<Verdict> HoldAfterCloseInput();
    std::optional<Verdict> HoldOnce();
    plunger::HoldReason HoldOnTimes();
    void RunCloseInputTimers();
    void RunCloseTimers();
    plunger::Reason ReasonToCloseEarly() const;
    plunger::Reason ReasonToClose() const;
    void NoteTrip(plunger::Reason reason);

    // PlungerValves.cpp
    struct Valve;
    /// The passes for which each output has been on; 0 when no pulse runs.
    struct Pulses {
        u32 open, close;
    };
    std::array<Valve, 3> Valves();
    void ResumePulses();
    void DriveValveRequests();
    void WriteValveOutputs();
    void SendModuleCommand(ValveCommand command);

    // PlungerLogs.cpp
    /// Null when the log is too short.
    PlungerCycleRecord* CycleEntry(u32 entry) { return entry < cycleLog_.size() ? &cycleLog_[entry] : nullptr; }
    PlungerCycleRecord* EditCycleEntry(u32 entry);
    void RecordOpen(plunger::Reason reason);
    void RecordArrival();
    void RecordClose(plunger::Reason reason);
    void RecordBlow(plunger::BlowReason reason);
    void PushBlowEntry(u32 blowTime);
    void RecordFailure();
    void AverageCycleLog();
    void ShiftCycleLog();
    void PushEvent(plunger::EventCode code, float value = 0);
    void UpdateDayStatistics();

    // PlungerRegisters.cpp, and a file for each of the long arrays.
    static RegisterArray SettingsArray(u32 number, std::string name, RegType type, std::vector<RegisterRow> rows);
    static RegisterArray TextArray();
    static RegisterArray OptionArray();
    static RegisterArray CountArray();
    static RegisterArray WiringArray();
    static RegisterArray TimeArray();
    static RegisterArray MinuteArray();
    static RegisterArray ValueArray();
    static std::vector<RegisterArray> LogArrays();
    static std::vector<RegisterArray> StatisticsArrays();
    std::string_view StateText() const;

    struct Descriptor {
        AppName name, station;
        u8 spare;
    };
    static_assert(sizeof(Descriptor) == 65);
    Descriptor descriptor_{};
    RegText note_{};

    std::vector<PlungerCycleRecord> cycleLog_;
    std::vector<PlungerEventRecord> eventLog_;
    plunger::Statistics statistics_{};
    bool settingsDirty_ = false, cycleLogDirty_ = false, eventLogDirty_ = false;
    bool settingWritten_ = false; ///< since the last pass
    u32 passesSinceSave_ = 0;

    bool restartPending_ = false; ///< no pass has run since the restart
    bool failureEntered_ = false;
    bool runVolumeIsStale_ = false;
    u8 openRequest_ = 0, closeRequest_ = 0;
    Pulses mainPulses_{}, blowPulses_{}, catcherPulses_{};
    u32 arrivalHold_ = 0;
    std::array<float, 60> casingSamples_{}; ///< newest first
    BatteryKept kept_;
    PassSources sources_; ///< what a pass reads of other apps
};

} // namespace qd
