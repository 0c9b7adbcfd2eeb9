/*
 * Runs the two timed modes, the intermittent cycle and the step rate test, each started and
 * stopped by its run flag. A pass first compares the flag with the one last seen, which starts or
 * ends the run, then counts the step timer and switches between Open and Closed. Volumes are
 * differences from marks set when a period begins, so they are taken before the marks move. Both
 * modes share run_.stepTimer, and each entry into a mode sets it back.
 */
#include "control/gaslift/GasLiftApp.h"
#include "qdCommon/Time.h"

namespace qd {

using namespace gaslift;

// The intermittent cycle: gas at a fixed rate for the on time, none for the off time, while its run flag is set.

void cGas_Lift_App::RunIntermittent()
{
    Config& c = config_;
    const u32 running = c.intermittentRun;
    if (static_cast<s64>(running) != run_.lastIntermittentRun) {
        if (running != 0) {
            // Cycles are cleared only when a stop was seen before; after -1, set on entry into the
            // mode, the count goes on.
            if (run_.lastIntermittentRun == 0)
                c.cycles = 0;
            StartOnPeriod();
        } else {
            if (run_.lastIntermittentRun == 1) {
                if (c.state == State::Open)
                    c.percentOfCritical = PercentOfCritical();
                IntermittentVolumes();
            }
            c.state = State::Closed;
            c.value.setPoint = 0;
        }
        run_.saveDue = true;
        run_.lastIntermittentRun = running;
    }
    if (running == 0)
        return;

    if (c.state == State::Open) {
        if (c.onTime == 0)
            return;
        // With an on time of 3, the passes at timer 0, 1 and 2 give gas and the one at 3 closes.
        // Without an off time the set point stays and only the timer starts again.
        if (run_.stepTimer >= c.onTime) {
            c.percentOfCritical = PercentOfCritical();
            run_.stepTimer = 0;
            if (c.offTime == 0) {
                IntermittentVolumes();
            } else {
                c.value.setPoint = 0;
                c.state = State::Closed;
            }
        } else {
            SetOutput(c.intermittentRate);
            ++run_.stepTimer;
        }
    } else if (c.state == State::Closed) {
        if (c.offTime == 0)
            return;
        if (run_.stepTimer >= c.offTime) {
            run_.stepTimer = 0;
            c.state = State::Open;
            // Taken before the marks below move, so the volumes cover the on time and the off time
            // after it. The state is Open now, but the rate is only handed out on the next pass.
            IntermittentVolumes();
            ++c.cycles;
            run_.cycleStartProduction = c.value.productionVolume;
            run_.cycleStartInjection = c.value.injectionVolume;
        } else {
            ++run_.stepTimer;
        }
    }
}

void cGas_Lift_App::StartOnPeriod()
{
    Config& c = config_;
    c.state = State::Open;
    run_.stepTimer = 0;
    SetOutput(c.intermittentRate);
    run_.cycleStartProduction = c.value.productionVolume;
    run_.cycleStartInjection = c.value.injectionVolume;
}

void cGas_Lift_App::IntermittentVolumes()
{
    Config& c = config_;
    c.cycleProduction = c.value.productionVolume - run_.cycleStartProduction;
    c.cycleInjection = c.value.injectionVolume - run_.cycleStartInjection;
    c.cycleNet = c.cycleProduction - c.cycleInjection;
}

bool cGas_Lift_App::StartIntermittentByCommand(u32 run)
{
    Config& c = config_;
    if (run == 1 && c.mode != Mode::Intermittent) {
        c.mode = Mode::Intermittent;
        // Noting the mode as already running keeps RunCycle from calling StartMode, which would
        // clear the run flag set below.
        run_.lastMode = static_cast<u32>(Mode::Intermittent);
        run_.lastIntermittentRun = -1;
        c.state = State::Closed;
        run_.stepTimer = 0;
    }
    c.intermittentRun = run;
    return true;
}

// The step rate test: each step injects its rate for its on time, then nothing for its off time, and records what the
// well made meanwhile. A step without an on time, or the first without a rate, ends the test.

void cGas_Lift_App::RunStepTest()
{
    Config& c = config_;
    const u32 running = c.stepTestRun;
    if (static_cast<s64>(running) != run_.lastStepTestRun) {
        if (running != 0) {
            run_.step = 0;
            StartStep(0);
            // The timer is signed but the times are not, so it must be counted up to 0 before it
            // is compared; as -1 it would turn into a huge number and end the step at once.
            run_.stepTimer = -1; // the next count makes it 0
        } else {
            if (run_.lastStepTestRun == 1) {
                if (c.state == State::Open)
                    c.stepPercent[run_.step] = PercentOfCritical();
                StepVolumes();
            }
            FinishStepTest();
        }
        run_.lastStepTestRun = running;
    }
    if (running == 0)
        return;
    if (run_.step >= stepCount)
        return EndStepTest();

    const u32 i = run_.step;
    if (c.state == State::Closed) {
        if (++run_.stepTimer >= c.stepOffTime[i]) {
            // NextStep moves the marks and the step number, so the volumes of this step come
            // first.
            StepVolumes();
            NextStep();
        }
    } else if (c.state == State::Open) {
        if (c.stepOnTime[i] == 0) {
            EndStepTest();
        } else if (++run_.stepTimer < c.stepOnTime[i]) {
            SetOutput(c.stepRate[i]);
        } else {
            // Read while the gas is still on, before the off time can change the flow.
            c.stepPercent[i] = PercentOfCritical();
            if (c.stepOffTime[i] == 0) {
                StepVolumes();
                NextStep();
            } else {
                c.value.setPoint = 0;
                c.state = State::Closed;
                run_.stepTimer = 0;
            }
            run_.saveDue = true;
        }
    }
    // In this mode the log follows the set point, not the state.
    run_.lastLoggedState = static_cast<u32>(c.state);
}

void cGas_Lift_App::StartStep(u32 step)
{
    Config& c = config_;
    c.stepActive[step] = 1;
    run_.stepStartProduction = c.value.productionVolume;
    run_.stepStartInjection = c.value.injectionVolume;
    run_.stepTimer = 0;
    c.state = State::Open;
    SetOutput(c.stepRate[step]);
}

void cGas_Lift_App::StepVolumes()
{
    Config& c = config_;
    const u32 i = run_.step;
    if (i >= stepCount)
        return;
    c.stepProduction[i] = c.value.productionVolume - run_.stepStartProduction;
    c.stepInjection[i] = c.value.injectionVolume - run_.stepStartInjection;
    c.stepNet[i] = c.stepProduction[i] - c.stepInjection[i];
}

void cGas_Lift_App::NextStep()
{
    Config& c = config_;
    c.stepActive[run_.step] = 0;
    const u32 next = ++run_.step;
    // The range is tested first, so stepRate is not read past its end: after the tenth step next
    // is 10 and the test ends. A following step with a rate of 0 ends it too.
    if (next < std::min<u32>(c.stepsUsed, stepCount) && c.stepRate[next] != 0) {
        StartStep(next);
        run_.saveDue = true;
    } else {
        EndStepTest();
    }
}

void cGas_Lift_App::FinishStepTest()
{
    Config& c = config_;
    // This rate is what the manual mode goes on with after a test, as it computes none of its own.
    SetOutput(c.endOfTestRate);
    c.state = State::Open;
    run_.step = 0;
    c.stepTestRun = 0;
    c.endOfTestTime = nowSeconds();
    std::ranges::fill(c.stepActive, 0);
}

void cGas_Lift_App::EndStepTest()
{
    Config& c = config_;
    FinishStepTest();
    c.mode = c.endOfTestMode;
    if (c.mode == Mode::Intermittent) {
        // The cycle starts running at once. lastMode is set along with it, or StartMode would
        // clear the flag on the next pass; other modes do go through RunCycle's change of mode.
        c.intermittentRun = 1;
        run_.lastIntermittentRun = -1;
        run_.lastMode = static_cast<u32>(Mode::Intermittent);
        c.state = State::Closed;
        run_.stepTimer = 0;
    }
    run_.saveDue = true;
}

bool cGas_Lift_App::StartStepTestByCommand(u32 run)
{
    Config& c = config_;
    if (run == 1 && c.mode != Mode::StepRateTest) {
        c.mode = Mode::StepRateTest;
        // As with the intermittent command, this stands in for StartMode, which would clear
        // stepTestRun again. The lines below do the rest of its work.
        run_.lastMode = static_cast<u32>(Mode::StepRateTest);
        std::ranges::fill(c.stepActive, 0);
        run_.step = 0;
        run_.lastStepTestRun = -1;
        c.state = State::Closed;
        run_.stepTimer = 0;
    }
    c.stepTestRun = run;
    return true;
}

} // namespace qd
