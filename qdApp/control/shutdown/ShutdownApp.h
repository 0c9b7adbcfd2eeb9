#pragma once

#include "control/shutdown/ShutdownRecords.h"
#include "framework/BatteryKept.h"
#include "units/SuBaseApp.h"

namespace qd {

/// Watches a site's analog and digital inputs, its supply voltage and two buttons, and shuts the site down when one
/// of them trips: it drops its status output, drives its outputs and tells its plunger wells why they are shut in.
/// A button or a host starts it again; the chosen inputs are then held off until the start-up countdown ends.
///
///     Disabled    Manual     Running --trip--> Shutdown --start--> Startup --countdown ends--> Running
///                                                  ^                  |
///                                                  +------ trip ------+
///
/// What its files hold is kept in the battery store too, at the end of every second that changed it and before
/// anything of that second goes out: a trip, a start and their entries in the log outlive a cut, whenever it comes.
/// A start takes the copy back in place of the files; an orderly stop, which saves them, clears it.
///
/// Everything is guarded by the app's lock. A second takes it once for the app's own work, and reads the other apps
/// before and writes them after, with the lock dropped; what it read is taken only by points that are still there.
class cShutdownApp : public CqdApp {
public:
    explicit cShutdownApp(const AppSetup& setup);
    ~cShutdownApp() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(descriptor_.name); }
    std::string GetStation() override { return GetStationFrom(descriptor_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(descriptor_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(descriptor_.station, station); }
    void WriteCfg() override;
    bool SaveUnsaved() override;
    void SaveToCold() override;
    /// Shuts a running site down first.
    void PrepareForSleep() override;
    void OnLoggedChange(const RegisterChange& change) override;

private:
    struct Readings;
    struct Write {
        RegAddr target;
        u8 value;
    };
    using Writes = std::vector<Write>;

    // ShutdownApp.cpp: life and files.
    bool ReadSafetyCfg();
    void LoadDefaults();
    /// The files and the battery's copy of them. False when a file could not be written.
    bool SaveDataFiles();
    /// The files alone.
    bool WriteDataFiles();
    bool SaveCfg();
    void MarkDirty();
    void AllocAnalogInputs(u8 count);
    void AllocDigitalInputs(u8 count);
    void AllocDigitalOutputs(u8 count);
    void AllocWells(u8 count);
    void AllocLog(u8 size);
    void ImportOldLog();
    /// The blocks that the files hold, in one image.
    std::vector<Bytes> KeptBlocks();
    void KeepInBattery();
    void TakeBackKept();
    /// False when the site was not running.
    bool ShutDownForStop();

    // ShutdownTick.cpp: a second.
    void Tick();
    Readings ReadSources();
    void TakeReadings(const Readings& readings, Writes& writes);
    void TakeWells(const Readings& readings, Writes& writes);
    void TakeInputs(const Readings& readings);
    void CountManualTimeout();
    void CountPulses(Writes& writes);
    /// The letter to show, if any.
    std::optional<char> RunControlMode();
    void DeriveState();
    void SaveWhenDue();
    static void Send(const Writes& writes);

    // ShutdownTrips.cpp: evaluation, trips and starts.
    struct Found {
        shutdown::Cause cause = shutdown::Cause::None;
        u8 index = 0;
    };
    Found EvaluateTrips(bool holdOff);
    void CheckAnalogInputs(bool holdOff, Found& found);
    void CheckDigitalInputs(bool holdOff, Found& found);
    void Trip(shutdown::Cause cause, u8 index);
    void TripUnlessLatched(Found found);
    void StartSystem(shutdown::StartCause cause);
    void CheckRunning();
    void HandleRestart();
    std::optional<shutdown::StartCause> TakeRequest();
    void AddLogEntry(shutdown::Cause type, u8 detail);
    void ClearLog();

    // ShutdownOutputs.cpp: outputs and the wells' schedule.
    Writes OutputWrites();
    void ApplyOutputs();
    void ApplyOutputActions(Writes& writes);
    void ScheduleWells(Writes& writes);
    std::string LogText(u32 entry) const;
    std::string_view StateText() const;

    // ShutdownRegisters.cpp
    static std::vector<RegisterArray> SettingsArrays();
    static std::vector<RegisterArray> PointArrays();
    static std::vector<RegisterArray> WellArrays();
    void SetControlMode(shutdown::ControlMode mode);
    void FillWellAddresses(u32 well);

    struct Descriptor {
        AppName name, station;
        u8 reserved;
    };
    static_assert(sizeof(Descriptor) == 65);

    Descriptor descriptor_{};
    RegText texts_[3]{};
    shutdown::ByteBlock bytes_{};
    shutdown::Addresses addresses_{};
    shutdown::Flags flags_{};
    shutdown::Floats floats_{};
    shutdown::Words words_{};
    shutdown::Schedule schedule_{};

    std::vector<shutdown::AnalogPoint> analogs_;
    std::vector<shutdown::DigitalPoint> digitals_;
    std::vector<shutdown::OutputPoint> outputs_;
    std::vector<shutdown::Well> wells_;
    std::vector<shutdown::LogEntry> log_;
    std::vector<u16> analogCounters_, digitalCounters_;
    std::vector<u32> pulseCounters_;
    /// Of a file of the first version, until the log is built.
    std::vector<shutdown::LogEntry> oldLog_;

    bool dirty_ = true;
    u8 dirtyTicks_ = 0;
    bool outputsPending_ = false;
    bool firstRunningPassDone_ = false;
    bool ticked_ = false; ///< a second has passed since the start
    bool startRequest_ = false;
    bool oldFile_ = false;
    /// The most that the files can hold: the settings, and every table at its largest.
    static constexpr size_t mostKept =
        3 * sizeof(RegText) + sizeof(shutdown::ByteBlock) + sizeof(shutdown::Addresses) + sizeof(shutdown::Flags) +
        sizeof(shutdown::Floats) + sizeof(shutdown::Words) + sizeof(Descriptor) +
        0xFF * (sizeof(shutdown::AnalogPoint) + sizeof(shutdown::DigitalPoint) + sizeof(shutdown::OutputPoint) +
                sizeof(shutdown::Well) + sizeof(shutdown::LogEntry));
    BatteryKept kept_{*this, "Safety.cfg sfAI.cfg sfDI.cfg sfDO.cfg sfWell.cfg SfLOG.cfg", mostKept};
};

void addShutdownApps(AppCatalog& catalog);

} // namespace qd
