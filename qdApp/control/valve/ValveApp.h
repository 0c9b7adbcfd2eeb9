#pragma once

#include "control/MotorValve.h"
#include "control/PassSources.h"
#include "control/SourceUnits.h"
#include "control/valve/ValveLaw.h"

namespace qd {

struct AppCatalog;

/// Controls one valve at a meter run, from a thread of its own. A pass samples, runs the `ValveLaw` under the lock,
/// moves the valve and lets it settle. The lock is never held while another app is called.
class CvalveApp : public CqdApp {
public:
    explicit CvalveApp(const AppSetup& setup);
    ~CvalveApp() override;

    void Initialize() override;
    void WriteCfg() override;
    bool SaveUnsaved() override;
    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(config_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }
    /// The loop saves at its next pass; until its first, which waits for the start gate, the setting is saved at once.
    void OnSettingWritten() override
    {
        state_.saveRequest = true;
        if (!looping_)
            WriteCfg();
    }

protected:
    using UnitsLabel = std::array<char, 11>;

    // Without the lock.
    virtual std::optional<SourceUnits> ReadSourceUnits(u8 /*source*/) { return std::nullopt; }
    virtual std::optional<UnitsLabel> GetSourceUnitsLabel(u8 /*source*/, u32 /*index*/) { return UnitsLabel{}; }

    // Under it.
    virtual void UpdateFlowRate(const std::optional<SourceUnits>& units);
    virtual void LinePressureFromFlow(const std::optional<SourceUnits>& units);

    ValveConfig config_{};
    ValveState state_{};

private:
    friend struct ValveRegisters;

    bool ReadCfg();
    bool ReadStateFile();
    void WriteStateFile();
    void ResumeCommand();
    void SetupSourceRegisters();
    void FindModules();
    void ConfigureOutputs();
    void SetupAnalogOutput();
    bool HasIoApp() const;
    bool HasModule() const;
    /// None unless the I/O slot holds an I/O app, and the module number is one that it can hold.
    std::optional<MotorValve> Module() const;
    std::optional<AnalogOutputRegisters> ModuleAnalogOutput() const;

    // The loop, in ValveLoop.cpp. Each is called under the lock, and drops it around other apps and waits.

    void ControlLoop();
    void SampleInputs();
    void TakeWhatWasWritten();
    void UpdateOtherSidePressure(const std::optional<SourceUnits>& units);
    ValveSwitches ReadLimitInputs();
    void ControlStep(ValveSwitches switches);
    /// Returns how long the pass is to last.
    Milliseconds MoveValve();
    void ServeRequests();
    void UpdateStatus(ValveSwitches switches);
    u8 StatusForDisplay() const;

    /// Another app's register, read without the lock by the loop's thread; 0 when it cannot be read.
    template <class T>
    T Read(RegAddr source)
    {
        return sources_.read<T>(source).value_or(0);
    }

    bool looping_ = false; ///< the loop has begun its passes
    PassSources sources_;  ///< what a pass reads of other apps
};

/// The class that the factory creates: it works in the units of a flow source that has selectable ones.
class CsuValveApp final : public CvalveApp {
public:
    using CvalveApp::CvalveApp;

private:
    std::optional<SourceUnits> ReadSourceUnits(u8 source) override;
    std::optional<UnitsLabel> GetSourceUnitsLabel(u8 source, u32 index) override;
    void UpdateFlowRate(const std::optional<SourceUnits>& units) override;
    void LinePressureFromFlow(const std::optional<SourceUnits>& units) override;
};

void addValveApps(AppCatalog& catalog);

} // namespace qd
