/*
 * Runs the shutdown app through its states and checks the effect on its log, its outputs and the
 * plunger well. The tests drive the inputs through the cells of Site, step the device one second
 * per pass, and read the state and the log, whose newest text is at index 0 with the one before it
 * at index 1. A trip leads to Shutdown, a reset to Startup, and a countdown from there to Running.
 * Some tests also stop the app, put it to sleep, cut its power or remove it, to see what it leaves
 * behind and finds again.
 */
#include "Site.h"
#include "framework/AppTable.h"

namespace qd::test {
namespace {

using glossary::plungerApp::failReason;
const AppRegister wellState = glossary::plungerApp::state;

TEST_F(Site, TripsOnItsInputsAndStartsAgainOnlyWhenTheyClear)
{
    ASSERT_EQ(set(controlMode, Running), 1u);
    device.step();
    EXPECT_EQ(text(logTexts), "START/ENABLE");
    EXPECT_EQ(text(logTexts.next(1)), "SHUT/BOOT") << "the first running pass of a start of the program";
    EXPECT_EQ(state(), Startup);
    // Site sets the countdown in 5.11 to 20. The step above, which entered Startup, used one pass
    // of it, so 19 remain.
    EXPECT_EQ(runTo(Running), 19u);
    EXPECT_EQ(at(Status), 1);
    EXPECT_EQ(at(Output), 1);

    put(Switch, 1);
    EXPECT_EQ(runTo(Shutdown), 3u) << "a digital input trips on its third pass";
    EXPECT_EQ(text(logTexts), "DI-1 / SHUT/DI[1]");
    EXPECT_EQ(get(ShutdownRegister::tripped), 1);
    EXPECT_EQ(at(Status), 0);
    EXPECT_EQ(at(Output), 0);
    // The outputs are off in the pass that trips; the well is given one more pass to take its
    // reason and fail.
    device.step();
    EXPECT_EQ(regDouble(failReason.in(well)), 3);
    EXPECT_EQ(regDouble(wellState.in(well)), 0) << "the well has failed";

    // The command is used up even when it cannot start the site: it reads 0 afterwards, and the
    // old trip is still the newest entry.
    ASSERT_EQ(set(ShutdownRegister::resetCommand, 1), 1u);
    device.step(3);
    EXPECT_EQ(state(), Shutdown) << "the input still stands";
    EXPECT_EQ(text(logTexts), "DI-1 / SHUT/DI[1]");
    EXPECT_EQ(get(ShutdownRegister::resetCommand), 0);

    // The step lets the app see the input clear before it gets the reset.
    put(Switch, 0);
    device.step();
    ASSERT_EQ(set(ShutdownRegister::resetCommand, 1), 1u);
    device.step();
    EXPECT_EQ(state(), Startup);
    EXPECT_EQ(text(logTexts), "START/REM");
    EXPECT_EQ(at(Status), 1);
    device.step();
    EXPECT_EQ(regDouble(failReason.in(well)), 0);
    EXPECT_NE(regDouble(wellState.in(well)), 0) << "the well was reset";

    // The analog input is not chosen for the hold-off: it trips only when the countdown ends.
    putAnalog(150);
    // The pass that entered Startup and the step after it used two of the 20, so the trip comes 18
    // passes on, although the input has stood above its limit of 100 meanwhile.
    EXPECT_EQ(runTo(Shutdown), 18u);
    EXPECT_EQ(text(logTexts), "AI-1 / SHUT/HI AI[1]");

    putAnalog(50);
    ASSERT_EQ(set(ShutdownRegister::resetCommand, 1), 1u);
    runTo(Running);
    ASSERT_EQ(set(ShutdownRegister::remoteShutdown, 1), 1u);
    device.step();
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "SHUT/REM");
    EXPECT_EQ(get(ShutdownRegister::remoteShutdown), 0);
}

// A request to start, left from switching to running while the site ran, must not undo the next trip.
TEST_F(Site, SwitchingBackToRunningLeavesNoRequestToUndoATrip)
{
    runSite();
    ASSERT_EQ(set(controlMode, Manual), 1u);
    device.step();
    ASSERT_EQ(set(controlMode, Running), 1u);
    device.step();
    ASSERT_EQ(state(), Running);
    ASSERT_EQ(set(ShutdownRegister::remoteShutdown, 1), 1u);
    // The first pass takes the trip; two more give a leftover start request the chance to undo it.
    device.step(3);
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "SHUT/REM");
}

TEST_F(Site, ABrokenTransmitterTripsItsHighLimit)
{
    runSite();
    // Site gives this input a time limit of 0, so one pass is enough. A value that is not a number
    // counts as too high, not as within the limit.
    putAnalog(NAN);
    device.step();
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "AI-1 / SHUT/HI AI[1]");
    EXPECT_EQ(get(aiStates), 2);
}

TEST_F(Site, AnalogTimeLimitsCountPassesPastTheLimit)
{
    set({{18, 0, 5}, {25, 0, 0}});
    runSite();
    putAnalog(100);
    device.step(10);
    EXPECT_EQ(state(), Running) << "the limit itself is no trip";
    putAnalog(101);
    // With a time limit of 5 the trip comes on the seventh pass beyond the limit, against the
    // first pass with a limit of 0 in the test above.
    EXPECT_EQ(runTo(Shutdown), 7u);
    EXPECT_EQ(get(aiHighTripped), 1);
}

TEST_F(Site, TheButtonsAndThePowerTrip)
{
    set({{4, 1, 11.5}, {4, 2, 24}});
    runSite();
    EXPECT_EQ(get(powerWasLow), 1) << "no board voltage is low, but the alarm is off";
    ASSERT_EQ(set(shutdownButton, 1), 1u);
    device.step();
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "SHUT/LCL");
    EXPECT_EQ(get(shutdownButton), 0) << "a button without a source acts once";

    ASSERT_EQ(set(resetButton, 1), 1u);
    device.step();
    EXPECT_EQ(state(), Startup);
    EXPECT_EQ(text(logTexts), "START/LCL");
    // An accepted second start would log another START/LCL and push the first one to index 1.
    // SHUT/LCL at index 1 shows that nothing was added.
    ASSERT_EQ(set(resetButton, 1), 1u);
    device.step(2);
    EXPECT_EQ(text(logTexts.next(1)), "SHUT/LCL") << "a second start within ten seconds is ignored";

    // Switching the alarm on is enough to trip, as the low voltage noted above still stands.
    ASSERT_EQ(set(powerAlarm, 1), 1u);
    device.step();
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "SHUT/PWR");
}

// The files keep the site as it ran when the program stopped: an orderly restart comes back neither tripped nor
// latched, and its startup action alone decides whether the start trips it.
TEST_F(Site, AStopShutsARunningSiteDownButARestartFindsItRunning)
{
    struct Case {
        u8 startupAction;
        State after;
        std::string_view entry;
    };
    for (const Case& c : {Case{1, Running, "START/REM"}, Case{0, Shutdown, "SHUT/BOOT"}}) {
        // The plus turns the byte into an int, so the trace prints a number and not a character.
        SCOPED_TRACE(+c.startupAction);
        ASSERT_EQ(set(startupAction, c.startupAction), 1u);
        runSite();
        // Taken while the site still runs, so that an entry logged by the stop itself can be told
        // from it after the boot.
        const std::string entryBefore = text(logTexts);
        device.shutDown();
        device.boot(TestDevice::Boot::AtTheStartGate);
        EXPECT_EQ(get(ShutdownRegister::tripped), 0) << "not latched";
        EXPECT_EQ(text(logTexts), entryBefore) << "the stop's own entry is not saved";
        // Six steps get past the start gate of five seconds and leave a pass in which the startup
        // action takes effect.
        device.step(6);
        EXPECT_EQ(state(), c.after);
        EXPECT_EQ(get(ShutdownRegister::tripped), c.after == Shutdown ? 1 : 0);
        EXPECT_EQ(text(logTexts), c.after == Shutdown ? "SHUT/BOOT" : entryBefore);
    }
}

// Sleep and the removal of the app leave no site running unwatched; sleep saves that before the power goes.
TEST_F(Site, SleepOrARemovalShutsARunningSiteDown)
{
    runSite();
    // No step follows the call, so the state, the log and the outputs must have changed within it.
    getApp(slot)->PrepareForSleep();
    EXPECT_EQ(state(), Shutdown);
    EXPECT_EQ(text(logTexts), "SHUT/BOOT");
    EXPECT_EQ(at(Status), 0);
    EXPECT_EQ(at(Output), 0);
    // A power cut gives no chance to save, so the trip found after the boot must have been saved
    // by the sleep call.
    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(ShutdownRegister::tripped), 1);
    EXPECT_EQ(text(logTexts), "SHUT/BOOT");

    device.step(10);
    ASSERT_EQ(set(ShutdownRegister::resetCommand, 1), 1u);
    runTo(Running);
    ASSERT_EQ(at(Status), 1);
    // A removal must act at once too: the outputs go off and the well gets reason 8 with no
    // further step. The cells and the well belong to other apps and can still be read.
    device.removeApp(slot);
    EXPECT_EQ(at(Status), 0);
    EXPECT_EQ(at(Output), 0);
    EXPECT_EQ(regDouble(failReason.in(well)), 8);
}

TEST_F(Site, ManualModeReturnsToRunningWhenItsTimeIsUp)
{
    set({{1, 7, 1}, {5, 16, 5}, {26, 0, 2}});
    runSite();
    ASSERT_EQ(set(controlMode, Manual), 1u);
    // The write of the mode itself loads the countdown from 5.16, before a pass has run.
    EXPECT_EQ(get(manualCountdown), 5);
    put(Switch, 1);
    // After four of the five passes manual mode still holds, though the switch is on. The fifth
    // ends it and turns 26.0 from 2 to 1, so that the same switch trips the site within four more.
    device.step(4);
    EXPECT_EQ(state(), Manual);
    EXPECT_EQ(get(diTripped), 0) << "off until the timeout";
    device.step();
    EXPECT_EQ(get(controlMode), Running);
    EXPECT_EQ(get(diEnabled), 1);
    EXPECT_EQ(text(logTexts), "START/ENABLE");
    runTo(Shutdown, 4);
}

TEST_F(Site, PulseOutputsPulseOnEnteringTheirState)
{
    set({{53, 0, 3}, {54, 0, 4}});
    runSite();
    EXPECT_EQ(at(Output), 0);
    ASSERT_EQ(set(ShutdownRegister::remoteShutdown, 1), 1u);
    device.step();
    EXPECT_EQ(at(Output), 1);
    // The counter shows 4 in the pass that switches the output on. Three more passes leave it on
    // and the fourth switches it off.
    EXPECT_EQ(get(pulseCounters), 4);
    ASSERT_EQ(set(ShutdownRegister::doLoopSize, 2), 1u) << "a pulse under way outlasts a new table";
    device.step(3);
    EXPECT_EQ(at(Output), 1);
    device.step();
    EXPECT_EQ(at(Output), 0);
}

// A cut in the very second of a trip, when nothing of it has reached the flash, and a cut in the second of the reset
// that clears it: each comes back as it was shown, by whichever way the trip came. The well stays shut in meanwhile.
TEST_F(Site, ACutKeepsATripAndTheResetThatClearedIt)
{
    // One way to trip the site: its cause, how to take that away, the log text and the reason that
    // the well must get. A command or a button is used up by the app, so it leaves nothing to
    // clear.
    struct Way {
        std::string_view name;
        std::function<void()> trip, clear;
        std::string_view entry;
        u8 failReason;
    };
    const Way ways[] = {
        {"analog", [&] { putAnalog(150); }, [&] { putAnalog(50); }, "AI-1 / SHUT/HI AI[1]", 5},
        {"digital", [&] { put(Switch, 1); }, [&] { put(Switch, 0); }, "DI-1 / SHUT/DI[1]", 3},
        {"power", [&] { set(powerAlarm, 1); }, [&] { set(powerAlarm, 0); }, "SHUT/PWR", 2},
        {"command", [&] { set(ShutdownRegister::remoteShutdown, 1); }, [] {}, "SHUT/REM", 6},
        {"button", [&] { set(shutdownButton, 1); }, [] {}, "SHUT/LCL", 9},
    };
    constexpr u32 startGate = 6; // the app's own options hold it for five seconds
    const auto cutInTheSecondOf = [&](State shown) {
        // A digital trip takes three passes, so the second of the trip is not known beforehand,
        // and the cut is armed anew ahead of each step.
        for (u32 second = 0; second < 5 && state() != shown; ++second) {
            fileSystem().faults().cutPowerAfter(0);
            device.step();
        }
        ASSERT_EQ(state(), shown);
        device.cutPower();
        device.boot(TestDevice::Boot::AtTheStartGate);
    };
    ASSERT_EQ(set(startupAction, 1), 1u) << "a start of the program trips nothing";
    runSite();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.trip();
        cutInTheSecondOf(Shutdown);
        // The cause goes away before the app has passed its start gate, so a trip found from here
        // on was kept, not made afresh.
        way.clear();
        EXPECT_EQ(get(ShutdownRegister::tripped), 1);
        EXPECT_EQ(get(statusOutput), 0);
        EXPECT_EQ(text(logTexts), way.entry);
        device.step(startGate);
        EXPECT_EQ(state(), Shutdown);
        EXPECT_EQ(at(Status), 0);
        EXPECT_EQ(regDouble(failReason.in(well)), way.failReason) << "the well was released";

        ASSERT_EQ(set(ShutdownRegister::resetCommand, 1), 1u);
        cutInTheSecondOf(Startup);
        EXPECT_EQ(get(ShutdownRegister::tripped), 0);
        EXPECT_EQ(text(logTexts), "START/REM");
        EXPECT_EQ(text(logTexts.next(1)), way.entry);
        // Had the reset request outlived the cut, it would act in these steps and log a second
        // start, moving the trip away from index 1.
        device.step(startGate);
        EXPECT_EQ(text(logTexts.next(1)), way.entry) << "the reset was taken twice";
        EXPECT_EQ(at(Status), 1);
        // The next way has to trip a running site.
        runTo(Running);
    }
}

} // namespace
} // namespace qd::test
