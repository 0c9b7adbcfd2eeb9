#pragma once

#include "control/operations/OperApp.h"
#include "control/pid/PidConfig.h"
#include "framework/BatteryKept.h"

namespace qd {

/// An operations app with two loops, a primary and an override, of which one at a time drives the output: a register,
/// or the raise and lower pulses of a motorised valve. In Manual both follow the operator's output, so that the change
/// to Auto is bumpless.
class CpidApp : public CoperApp {
public:
    explicit CpidApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    std::string GetName() override { return GetNameFrom(config_.name); }
    bool SetName(std::string_view name) override { return SetNameIn(config_.name, name); }
    std::string GetStation() override { return GetStationFrom(config_.station); }
    bool SetStation(std::string_view station) override { return SetStationIn(config_.station, station); }

    void Initialize() override;
    bool ReadCfg() override;
    void WriteCfg() override;

private:
    struct RegisterTables;
    class PulseOutput;
    enum Loop : u8 { Primary, Override };
    static constexpr u8 controlPriority = 215;
    static constexpr s32 longestPulse = 0xFFFF; ///< ms

    void SetDefaults();
    bool IsAuto() const { return config_.control != PidControl::Manual; }
    PidSetpoint& SetpointOf(Loop loop) { return loop == Primary ? config_.primarySetpoint : config_.overrideSetpoint; }
    const PidSetpoint& SetpointOf(Loop loop) const { return const_cast<CpidApp&>(*this).SetpointOf(loop); }
    // A reading that is not finite would stay in the loops for good, so with these two the last one stands.
    float ReadProcessValue(Loop loop) const;
    void ReadFeedback();
    /// Where the loops start from, at the start of their thread.
    void ReadKeptOutput();
    void TakeBackOutput();
    void KeepOutput();
    /// One pass's step of the working setpoint from `from` toward the limited setpoint.
    float RampedSetpoint(Loop loop, float from) const;

    // All but the threads run under the lock.
    void ProcessControlThread();
    void RunPass();
    void StepLoop(Loop loop, float processValue);
    /// Both, each from its last process value.
    void ResetLoops(float output);
    void SelectLoop();
    bool OverrideEligible() const;
    void ApplyOutput();
    void DigitalOutputThread();

    PidConfigBlock config_{};
    PidLoop loops_[2];
    u8 selected_ = Primary;
    LocalSeconds selectedAt_ = 0;
    float output_ = 0;
    /// The output and the loops' own, after every pass and every output the operator sets: no file holds them.
    BatteryKept kept_{*this, "output, primary and override loop outputs", 3 * sizeof(float)};
    bool outputKept_ = false; ///< taken back at the start

    s32 pulseCommand_ = 0; ///< in ms; positive raises
    Event pulseCommanded_; ///< set and reset under the lock
    bool pulseThreadRuns_ = false;
};

} // namespace qd
