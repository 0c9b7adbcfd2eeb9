#pragma once

#include "control/valve/ValveBlocks.h"

namespace qd {

struct ValveSwitches {
    bool open;
    bool closed;
    bool input3;
    bool externalEvent;
};

/// One pass of a valve's control law. It works on the stored blocks alone, and leaves in them how the valve is to be
/// moved (`driveIssued`, `droveLower`, `driveLength`, `positionPercent`).
///
///     a new command is latched -> interlocks -> the command's step -> DP limits and SP override -> a drive
///                                     |
///                                     +- lockout, low battery, external event, shut-in, timer: no step
class ValveLaw {
public:
    ValveLaw(ValveConfig& config, ValveState& state, ValveSwitches switches)
        : config_(config), state_(state), switches_(switches)
    {
    }

    void run()
    {
        if (CheckInterlocks())
            ControlStep();
    }

    /// A nomination has ended, so the flow source's accumulator is to start again from 0.
    bool accumulatorIsToBeReset() const { return resetAccumulator_; }

private:
    enum class Way { Open, Close };
    enum class Driving { No, Yes };
    static constexpr u16 fullStroke = 0xFFFF;

    // Interlocks: ValveInterlocks.cpp. Those that return a bool say whether control may go on.

    bool CheckInterlocks();
    void TakeOverCommand();
    bool RunOpenCloseTimer();
    bool CheckBattery();
    bool CheckExternalEvent();
    bool MayRestart();
    bool OverrideHasCleared() const;
    bool ShutinHasRunOut();

    // Steps and drives: ValveLaw.cpp.

    void ControlStep();
    /// Once: it ends the latched command.
    void ManualStep(std::optional<Way> way, u16 length);
    void ControlFlow(float setpoint);
    void ControlStaticPressure();
    void ControlProportionally(const ValveLoop& loop, float error, Way way);
    void ApplyLimits(u16 drive, Way way);
    void ApplySpOverride(u16 drive, Way way);
    void HoldOpenOnLowDp();
    void Drive(Way way, u16 length);
    void DriveOpen(u16 length) { Drive(Way::Open, length); }
    void DriveClose(u16 length) { Drive(Way::Close, length); }
    void DriveMotor(bool raising);
    void DrivePositioner(Way way, bool raising);

    // Nominations: ValveNominations.cpp.

    void ControlNomination(Driving driving);
    void FollowNomination(Driving driving);
    void EndNomination(bool timeIsUp);
    void AwaitNomination();

    /// The latched command without the shut-in bit of the automatic ones.
    ValveCommand command() const;
    bool isAutomatic() const { return state_.mode.has(ValveMode::Automatic) && !state_.mode.has(ValveMode::Manual); }
    /// The pressure that the SP override watches; nothing when it is not measured.
    std::optional<float> overridePressure() const;

    ValveConfig& config_;
    ValveState& state_;
    const ValveSwitches switches_;
    bool resetAccumulator_ = false;
};

/// The pressure at the upstream end of a pipe by Weymouth's equation in its short form,
/// Q = 871 d^2.667 sqrt((P1^2 - P2^2) / L), with L in miles. Needs a diameter above 0.
double weymouthUpstreamPsia(double downstreamPsia, double scfPerDay, double diameterInches, double lengthFeet);

} // namespace qd
