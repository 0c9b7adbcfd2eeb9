/*
 * Works out the injection set point pass by pass and sends it to the valve. RunCycle lets a
 * shutdown go before a hold and a hold before the mode; it closes the old mode and opens the new
 * one when the mode is not the one last run, then the mode's own method picks the state and the
 * rate. The methods share config_ (settings, state, set point) and run_ (timers, values last seen,
 * the saveDue and closePlunger flags). WriteOutputs takes the set point and the plunger's closing
 * command from these.
 */
#include "control/gaslift/GasLiftApp.h"
#include "framework/Registers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qd {

using namespace gaslift;

void cGas_Lift_App::RunCycle()
{
    Config& c = config_;
    if (c.enable != 0) {
        if (c.shutdownStatus == 0) {
            c.value.setPoint = 0;
            c.state = State::Shutdown;
            run_.saveDue = true;
        } else if (c.hold != 0) {
            c.value.setPoint = 0;
            c.state = State::Hold;
        } else {
            // The mode is compared here, not where it is written, so one chosen during a shutdown
            // or a hold is started only when both are over.
            if (static_cast<u32>(c.mode) != run_.lastMode) {
                FinishMode(run_.lastMode);
                StartMode();
            } else if (c.state == State::Shutdown || c.state == State::Hold) {
                Resume();
            }
            switch (c.mode) {
            case Mode::Critical: SetOutput(MakeUpRate()); break;
            case Mode::Plunger: RunPlunger(); break;
            case Mode::Intermittent: RunIntermittent(); break;
            case Mode::StepRateTest: RunStepTest(); break;
            default: break; // by hand, the set point is what a register write made it
            }
        }
        // A rate setting that is not a number sends no gas.
        if (!std::isfinite(c.value.setPoint))
            c.value.setPoint = 0;
    }
    // The log compares the set point with that of the pass before, so lastOutput is renewed only
    // after it. It can also ask for a save, so the settings are written last.
    LogStateChange();
    run_.lastOutput = c.value.setPoint;
    if (std::exchange(run_.saveDue, false))
        WriteCfg();
}

void cGas_Lift_App::FinishMode(u32 ending)
{
    Config& c = config_;
    if (ending == static_cast<u32>(Mode::Intermittent)) {
        // Results are taken only for a run still under way, and the share of the critical rate
        // only while gas is on: in the off time it was already taken when the valve closed.
        if (c.intermittentRun != 0) {
            if (c.state == State::Open)
                c.percentOfCritical = PercentOfCritical();
            IntermittentVolumes();
        }
        c.state = State::Closed;
    } else if (ending == static_cast<u32>(Mode::StepRateTest)) {
        if (c.stepTestRun != 0) {
            if (c.state == State::Open)
                c.stepPercent[run_.step] = PercentOfCritical();
            StepVolumes();
        }
        FinishStepTest();
    }
}

void cGas_Lift_App::StartMode()
{
    Config& c = config_;
    switch (c.mode) {
    case Mode::Manual: c.state = State::Manual; break;
    case Mode::Critical: c.state = State::Critical; break;
    case Mode::Intermittent:
        c.intermittentRun = 0;
        // -1 equals no run flag, so RunIntermittent takes its next pass as a change. With the flag
        // at 0 it shuts the gas off and notes the 0; a later 1 then counts as a fresh start and
        // clears the cycles.
        run_.lastIntermittentRun = -1;
        c.state = State::Closed;
        run_.stepTimer = 0;
        break;
    case Mode::StepRateTest:
        std::ranges::fill(c.stepActive, 0);
        run_.step = 0;
        c.stepTestRun = 0;
        run_.lastStepTestRun = -1;
        c.state = State::Closed;
        run_.stepTimer = 0;
        break;
    default: break;
    }
    run_.saveDue = true;
    run_.lastMode = static_cast<u32>(c.mode);
}

/// After a shutdown or a hold, each mode takes up its work again: the cycles begin their on period or step anew, for
/// the flow that they measure was cut off.
void cGas_Lift_App::Resume()
{
    Config& c = config_;
    switch (c.mode) {
    case Mode::Manual: c.state = State::Manual; break;
    case Mode::Critical: c.state = State::Critical; break;
    case Mode::Intermittent:
        if (c.intermittentRun != 0)
            StartOnPeriod();
        else
            c.state = State::Closed;
        break;
    case Mode::StepRateTest:
        if (c.stepTestRun != 0) {
            StartStep(run_.step);
            run_.stepTimer = -1; // as at the start of the test, the step's pass counts towards its on time
        } else
            c.state = State::Closed;
        break;
    default: break; // the plunger mode closes by itself; off and idle leave the state as it is
    }
}

void cGas_Lift_App::LogStateChange()
{
    Config& c = config_;
    if (static_cast<u32>(c.state) != run_.lastLoggedState) {
        // The evaluation time runs from the entry into the afterflow, which shows here as a change
        // of state.
        if (c.state == State::Afterflow)
            run_.evaluationTimer = 0;
        PushLogRecord();
        WriteLog();
        run_.saveDue = true;
        // The record keeps CleanupClose, but Closed is what is stored and noted as logged, so the
        // closing makes one record and not two.
        if (c.state == State::CleanupClose)
            c.state = State::Closed;
        run_.lastLoggedState = static_cast<u32>(c.state);
    } else if (c.value.setPoint != run_.lastOutput && (c.mode == Mode::Intermittent || c.mode == Mode::StepRateTest)) {
        PushLogRecord();
        WriteLog();
    }
}

void cGas_Lift_App::SetOutput(float rate)
{
    // NaN fails the comparison too, and so becomes 0 along with the negative rates that MakeUpRate
    // gives when the well makes more than it needs.
    if (!(rate > 0))
        rate = 0;
    const u32 passes = config_.setPointPasses;
    if (passes > 1) {
        // With 5 passes and the counter at 1, four calls only count it up to 5 and the fifth
        // writes. A rate handed in meanwhile is dropped and the old set point stays. Code that
        // sets the set point directly, as for a closing, does not wait.
        if (run_.outputCounter < passes) {
            ++run_.outputCounter;
            return;
        }
        run_.outputCounter = 1;
    }
    config_.value.setPoint = rate;
}

// The plunger mode.

void cGas_Lift_App::RunPlunger()
{
    const PlungerState plunger = config_.plungerState;
    FollowPlunger(plunger);
    if (static_cast<s64>(plunger) != run_.lastPlungerState) {
        run_.saveDue = true;
        // Tuning hangs on the change of the plunger's state, so it is done once on entering the
        // afterflow, however many passes that lasts.
        if (plunger == PlungerState::AfterFlow && config_.tuningEnable != 0)
            TuneMultiplier();
        run_.precharging = false;
        run_.lastPlungerState = static_cast<s64>(plunger);
    }

    Config& c = config_;
    Values& v = c.value;
    const float openRate = c.fullCritical != 0 ? v.multipliedCriticalRate : 0;
    switch (c.state) {
    case State::Closed:
    case State::CleanupClose:
        c.state = State::Closed;
        RunClosed();
        break;
    case State::Open: v.setPoint = openRate; break;
    case State::Assist:
        if (c.arrivalAssist != 0)
            SetOutput(v.arrivalSetPoint);
        else
            c.state = State::Open;
        break;
    case State::Cleanup: RunCleanup(); break;
    case State::Afterflow: RunAfterflow(); break;
    case State::Wait:
        v.setPoint = openRate;
        ZeroTimers();
        break;
    case State::Slow:
        if (c.slowAssist == 0)
            c.state = State::Open;
        else
            SetOutput(c.slowSetPoint);
        break;
    // Resume leaves the plunger mode in Hold, so no gas flows after a hold until FollowPlunger
    // moves the state on.
    case State::Hold: v.setPoint = 0; break;
    default: // the states of the other modes
        c.state = State::Closed;
        ZeroTimers();
        v.setPoint = 0;
        break;
    }
}

void cGas_Lift_App::FollowPlunger(PlungerState plunger)
{
    Config& c = config_;
    switch (plunger) {
    case PlungerState::Failed:
    case PlungerState::ClosingValve:
    case PlungerState::ValveClosed:
        c.state = State::Closed;
        run_.slowActive = 0;
        break;
    case PlungerState::Arriving:
        if (c.state == State::Closed)
            c.state = c.arrivalAssist != 0 ? State::Assist : State::Open;
        // This overrides whatever state the arrival is in. slowActive outlives the Slow state, for
        // RunCleanup picks its rate by it; it is cleared when the plunger's valve closes.
        if (c.slowAssist != 0 && c.plungerTimer > c.slowLimit) {
            run_.slowActive = 1;
            c.state = State::Slow;
        }
        break;
    case PlungerState::Arrived:
    case PlungerState::AfterFlow:
        // Only these states move on. Cleanup, Afterflow and Wait stay as they are, or each further
        // pass with the same plunger state would start them again.
        if (c.state == State::Assist || c.state == State::Slow)
            c.state = State::Cleanup;
        else if (c.state == State::Open)
            c.state = c.afterflowAssist != 0 ? State::Afterflow : State::Wait;
        break;
    default: break;
    }
}

/// A fast arrival asks for less gas, a slow one for more.
void cGas_Lift_App::TuneMultiplier()
{
    Values& v = config_.value;
    float multiplier = v.criticalMultiplier;
    if (config_.arrivalStatus == Arrival::Fast)
        multiplier -= v.tuningStep;
    else if (config_.arrivalStatus == Arrival::Slow)
        multiplier += v.tuningStep;
    // A limit of 0 means none. At 100 % with a step of 5 and a maximum of 103, a slow arrival
    // gives 105, cut to 103.
    if (v.tuningMaximum != 0 && multiplier >= v.tuningMaximum)
        multiplier = v.tuningMaximum;
    if (v.tuningMinimum != 0 && multiplier <= v.tuningMinimum)
        multiplier = v.tuningMinimum;
    v.criticalMultiplier = multiplier;
}

/// Gas is put into a casing whose pressure has fallen too low, until it is above the high limit again.
void cGas_Lift_App::RunClosed()
{
    Config& c = config_;
    Values& v = c.value;
    // Between the limits the flag keeps its value. With 200 and 250, gas starts at 190, goes on at
    // 220 and stops above 250.
    if (v.casingPressure < c.prechargeLow)
        run_.precharging = true;
    else if (v.casingPressure > c.prechargeHigh)
        run_.precharging = false;
    v.setPoint = run_.precharging ? c.prechargeRate : 0;
    ZeroTimers();
}

void cGas_Lift_App::RunCleanup()
{
    Config& c = config_;
    // A limit of 3 gives three passes of gas, at timer 0, 1 and 2; the fourth moves on. A limit of
    // 0 skips the cleanup.
    if (c.cleanupLimit != 0 && run_.cleanupTimer < c.cleanupLimit) {
        ++run_.cleanupTimer;
        SetOutput(run_.slowActive != 0 ? c.slowSetPoint : c.value.arrivalSetPoint);
        return;
    }
    run_.cleanupTimer = 0;
    c.state = c.afterflowAssist != 0 ? State::Afterflow : State::Wait;
}

void cGas_Lift_App::RunAfterflow()
{
    Config& c = config_;
    Values& v = c.value;
    if (c.afterflowAssist == 0) {
        c.state = State::Wait;
        return;
    }
    if (c.evaluationLimit != 0 && run_.evaluationTimer < c.evaluationLimit) {
        ++run_.evaluationTimer;
        v.setPoint = c.fullCritical != 0 ? v.multipliedCriticalRate : 0;
        return;
    }
    SetOutput(std::min(MakeUpRate(), v.afterflowMaxRate));
    // Only an unbroken stretch at the maximum rate counts towards the limit; one pass below it
    // starts the count again. Once the limit is used up, the plunger is told to close.
    if (v.setPoint < v.afterflowMaxRate) {
        run_.afterflowTimer = 0;
        return;
    }
    if (c.afterflowLimit != 0 && run_.afterflowTimer < c.afterflowLimit) {
        ++run_.afterflowTimer;
        return;
    }
    c.state = State::CleanupClose;
    run_.closePlunger = true;
    run_.afterflowTimer = 0;
    v.setPoint = 0;
}

void cGas_Lift_App::ZeroTimers()
{
    run_.cleanupTimer = run_.afterflowTimer = run_.evaluationTimer = 0;
}

// The outputs, written with the lock dropped.

void cGas_Lift_App::WriteOutputs()
{
    const Config& c = config_;
    const ValveWordRegisters valve{c.source.valveMode, c.source.valveFeatures};
    const RegAddr setPointOutput = c.source.valveSetPoint;
    const float setPoint = c.value.setPoint;
    if (c.mode == Mode::Off || c.enable == 0) {
        const AppUnlock unlock(*this);
        valve.send(ValveCommand::ReleaseControl);
        return;
    }
    // The exchange sends the closing command once for each request. Everything taken from config_,
    // run_ and links_ is copied before the lock is dropped, since it may change afterwards.
    const RegAddr closeCommand = std::exchange(run_.closePlunger, false) ? links_.closeCommand : RegAddr{};
    const AppUnlock unlock(*this);
    valve.send(setPoint == 0 ? ValveCommand::RampClose : ValveCommand::ControlFlowRate);
    if (!isNullRegAddr(setPointOutput))
        writeRegFloat(setPointOutput, setPoint);
    if (!isNullRegAddr(closeCommand))
        writeRegU32(closeCommand, 1);
}

} // namespace qd
