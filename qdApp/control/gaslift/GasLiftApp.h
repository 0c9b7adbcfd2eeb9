#pragma once

#include "control/PassSources.h"
#include "control/ValveCommand.h"
#include "control/gaslift/GasLiftRecords.h"
#include "units/SuBaseApp.h"

namespace qd {

/// Injects lift gas into a well's casing through a valve control app. It works out the least gas rate that keeps the
/// well unloaded (Turner, Hubbard and Dukler) and, by its mode, sets the injection rate that the valve controls to:
/// by hand, the make-up to that critical rate, in step with a plunger's cycle, on and off by time, or a step rate
/// test. A tripped safety shutdown or a hold stops the injection.
///
/// Plunger mode:
///
///     Closed --(arriving)--> Open or Assist --(slow)--> Slow
///     Assist, Slow --(arrived)--> Cleanup --(time)--> Afterflow or Wait
///     Open --(arrived)--> Afterflow or Wait
///     Afterflow --(at the maximum rate for its time)--> cleanup close, the plunger told to close --> Closed
///     any --(plunger failed, closing or closed)--> Closed
///
/// Everything is guarded by the app's lock. The pass holds it, and drops it only around the calls to other apps,
/// whose values it takes in and hands out in one go.
class cGas_Lift_App : public CqdApp {
public:
    explicit cGas_Lift_App(const AppSetup& setup);
    ~cGas_Lift_App() override;

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(config_.name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }

    void Initialize() override;
    void WriteCfg() override;
    void SaveToCold() override;
    void PrepareForSleep() override;

    /// The flow source's units label: this app works in fixed units, so it is empty.
    virtual std::string GetSourceUnitsLabel() { return {}; }

private:
    /// The addresses that the links fill and that no register shows.
    struct Links {
        RegAddr productionText, productionUnits, injectionText, injectionUnits;
        RegAddr tubingLength, tubingDiameter, turnerMode, plungerType, plungerState, plungerValve, arrivalStatus,
            maxTimer, timer, closeCommand, arrivalTimer;
        RegAddr valvePosition, shutdownLatch;
    };
    /// What lasts from one pass to the next and is not saved.
    struct Run {
        float turnerPressure = 0;
        float linePressure = 0; ///< 3.49
        bool closePlunger = false;
        u32 cleanupTimer = 0, afterflowTimer = 0, evaluationTimer = 0;
        u32 outputCounter = 0;
        u32 slowActive = 0;
        u32 arrivalTimer = 0;
        s64 stepTimer = 0;
        u32 step = 0;
        bool precharging = false;
        float cycleStartProduction = 0, cycleStartInjection = 0;
        float stepStartProduction = 0, stepStartInjection = 0;
        s64 lastStepTestRun = -1, lastIntermittentRun = -1, lastPlungerState = -1;
        u32 lastMode = 99, lastLoggedState = 99;
        float lastOutput = -1;
        bool firstPass = true;
        bool saveDue = false;
    };

    // GasLiftApp.cpp: life, files and links.
    void InitDefaults();
    bool ReadCfg();
    void ReadLog();
    void WriteLog();
    void AllocLog();
    void ResizeLog(u32 size);
    void PushLogRecord();
    void RunPass();
    void LinkProduction();
    void LinkInjection();
    void LinkPlunger();
    void FillPlungerSources();
    void LinkValve();
    void LinkShutdown();
    void FillLinksFromSlots();

    // GasLiftInputs.cpp
    bool ReadInput(RegAddr source, float& value);
    template <class T>
    void ReadIfSet(RegAddr source, T& value);
    void RefreshInputs();
    void ReadProduction();
    void ReadInjection();
    void ReadWell();
    void ComputeCriticalRate();
    float MakeUpRate() const;
    float PercentOfCritical() const;

    // GasLiftCycle.cpp
    void RunCycle();
    void StartMode();
    void FinishMode(u32 ending);
    void Resume();
    void LogStateChange();
    void SetOutput(float rate);
    void RunPlunger();
    void FollowPlunger(gaslift::PlungerState plunger);
    void TuneMultiplier();
    void RunClosed();
    void RunCleanup();
    void RunAfterflow();
    void ZeroTimers();
    void WriteOutputs();

    // GasLiftModes.cpp: the intermittent cycle and the step rate test.
    void RunIntermittent();
    void StartOnPeriod();
    void IntermittentVolumes();
    void RunStepTest();
    void StartStep(u32 step);
    void StepVolumes();
    void NextStep();
    void FinishStepTest();
    void EndStepTest();
    bool StartStepTestByCommand(u32 run);
    bool StartIntermittentByCommand(u32 run);

    // GasLiftRegisters.cpp
    static RegisterArray TextArray();
    static RegisterArray WordArray();
    static RegisterArray AddressArray();
    static RegisterArray ValueArray();
    static std::vector<RegisterArray> LogArrays();
    std::string StateText() const;
    gaslift::LogRecord* LogEntry(u32 entry);

    gaslift::Config config_{};
    Links links_{};
    Run run_{};
    PassSources sources_; ///< what `RefreshInputs` reads
    std::vector<gaslift::LogRecord> log_;
};

struct AppCatalog;
void addGasLiftApps(AppCatalog& catalog);

} // namespace qd
