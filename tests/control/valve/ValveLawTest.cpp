/*
 * Runs the valve control law one pass at a time and checks the signed drive it leaves in the
 * state. A test sets the mode with command(), adjusts config, state or switches, and calls pass(),
 * which moves a simulated clock and runs a newly built ValveLaw. Timers, alarms and used-up
 * commands therefore outlast a pass in those structs, so the order of passes matters.
 */
#include "control/valve/ValveLaw.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

using enum ValveStatus;
constexpr u16 dpControl = 4, flowControl = 5, spControl = 6, nominations = 7, withShutin = 8, stepOpen = 20,
              stepClose = 21, rampOpen = 22;
constexpr int fullStroke = 0xFFFF;

struct Law : testing::Test {
    void command(u16 code, Flags<ValveMode> more = {}) { config.mode = Flags<ValveMode>::fromWord(code) | more; }

    /// The drive of one pass: above 0 opens, below 0 closes.
    int pass(u32 secondsLater = 0)
    {
        state.sampledAt = secondsToDate(now += secondsLater);
        // Cleared first, or a pass that issues nothing would report the drive of an earlier one.
        state.driveIssued = false;
        ValveLaw(config, state, switches).run();
        return !state.driveIssued ? 0 : state.droveLower ? -state.driveLength : state.driveLength;
    }

    // Declared before config, which is initialised from it.
    const ValveLoop loop{.highLimit = 100, .lowLimit = 0, .setpoint = 50, .deadBand = 1, .gain = 1000};
    ValveConfig config{.dp = loop, .sp = loop, .flow = loop, .StepTime = 500};
    ValveState state{.differentialPressure = 50};
    ValveSwitches switches{};
    LocalSeconds now = parseDateTime("01/15/24 08:00:00");
};

TEST_F(Law, TheDriveFollowsTheErrorWithinTheDpLimits)
{
    // A drive is error / span * gain: dp 75 is 25 over the setpoint, so 25 / 100 * 1000 = 250
    // closing. In flow control at dp 75 the flow asks for 500, but the 25 left below the dp limit
    // allows just 250.
    const struct {
        u16 command;
        float dp, other;
        int drive;
        bool highDp;
    } cases[] = {
        {dpControl, 75, 0, -250, false}, {dpControl, 50.5f, 0, 0, false},         {dpControl, 47, 0, 80, false},
        {dpControl, 125, 0, -750, true}, {dpControl, 1e9f, 0, -fullStroke, true}, {flowControl, 125, 0, -250, true},
        {flowControl, 75, 0, 250, true}, {flowControl, 25, 25, 250, false},       {spControl, 50, 25, -250, false},
        {spControl, 50, 75, 250, false},
    };
    for (const auto& [code, dp, other, drive, highDp] : cases) {
        command(code);
        state.differentialPressure = dp;
        state.flowRateValue = state.staticPressure = other;
        EXPECT_EQ(pass(), drive) << code << " at " << dp;
        EXPECT_EQ(state.status.has(Alm3), highDp) << code << " at " << dp;
    }
    // Both limits at 100 make the span 0, and the valve must then hold still.
    config.dp.lowLimit = 100;
    command(dpControl);
    EXPECT_EQ(pass(), 0) << "limits without a span";
}

TEST_F(Law, AManualCommandActsOnceAndStopsAtSwitchOrLockout)
{
    command(stepOpen);
    EXPECT_EQ(pass(), 500);
    EXPECT_EQ(pass(), 0);
    config.ValveAction = 1;
    command(stepOpen);
    EXPECT_EQ(pass(), -500);
    switches.closed = true;
    command(stepOpen);
    EXPECT_EQ(pass(), 0);

    switches = {.input3 = true};
    command(rampOpen);
    EXPECT_EQ(pass(), 0);
    // The ramp refused under input3 is dropped, not postponed.
    switches = {};
    EXPECT_EQ(pass(), 0);
}

TEST_F(Law, AnAnalogValveStopsAtItsEnds)
{
    // Positions run from 0 to 10000, in hundredths of a percent. 9950 + 60000 = 69950 does not fit
    // an s16, so the end has to be applied before the result is stored. With reverse set, 0 is the
    // open end.
    const struct {
        s16 from;
        u16 code, length;
        bool reverse;
        s16 to;
        bool open, closed;
    } cases[] = {
        {9950, stepOpen, 100, false, 10000, true, false}, {9950, stepOpen, 60000, false, 10000, true, false},
        {5000, stepOpen, 100, false, 5100, false, false}, {50, stepClose, 60000, false, 0, false, true},
        {50, stepOpen, 60000, true, 0, true, false},      {9950, stepClose, 60000, true, 10000, false, true},
        {5000, rampOpen, 0, false, 10000, true, false},
    };
    config.AnalogValveEnable = 1;
    for (const auto& [from, code, length, reverse, to, open, closed] : cases) {
        SCOPED_TRACE(testing::Message() << code << " by " << length << " from " << from);
        config.AnalogValveIntegrator = from;
        config.ValveAction = reverse;
        config.StepTime = length;
        state.fullyOpen = state.fullyClosed = false;
        command(code);
        pass();
        EXPECT_EQ(+config.AnalogValveIntegrator, to);
        EXPECT_EQ(+config.positionPercent, to / 100.0f);
        EXPECT_EQ(+state.fullyOpen, open);
        EXPECT_EQ(+state.fullyClosed, closed);
        EXPECT_EQ(+state.commandedDrive, open || closed ? 0 : length);
    }
}

TEST_F(Law, LowDpShutsTheWellInForItsPeriod)
{
    config.dp.lowLimit = 10;
    config.DPLowTime = 2;
    config.DPShutinPeriod = 3;
    state.differentialPressure = 5;
    state.fullyOpen = true;
    command(dpControl | withShutin);
    // The times are in minutes: the shut-in falls on the third pass, 2 minutes after the first.
    EXPECT_EQ(pass(60) + pass(60), 0);
    EXPECT_EQ(pass(60), -fullStroke);
    EXPECT_TRUE(state.status.has(ShutIn));

    state.fullyOpen = false;
    state.fullyClosed = true;
    EXPECT_EQ(pass(60) + pass(60), 0);
    // 500 is StepTime; control at dp 5 would give 45 / 100 * 1000 = 450.
    EXPECT_EQ(pass(60), 500);
    EXPECT_FALSE(state.status.has(Fail));
}

TEST_F(Law, TheSpOverrideClosesShutsInAndRestarts)
{
    config.SPOverrideLimit = 50;
    config.SPRestartLimit = 40;
    state.staticPressure = 75;
    command(dpControl | withShutin, {ValveMode::SPOverride, ValveMode::Upstream});
    EXPECT_EQ(pass(), -250);
    state.fullyClosed = true;
    state.differentialPressure = 0;
    EXPECT_EQ(pass(), -fullStroke);
    // Under the override limit of 50 but not under the restart limit of 40, the well stays shut
    // in.
    state.staticPressure = 45;
    EXPECT_EQ(pass(), 0);
    state.staticPressure = 35;
    EXPECT_EQ(pass(), 500);
}

TEST_F(Law, TheTimerAlternatesControlAndShutIn)
{
    config.options = ValveOption::TimerOverride;
    config.OpenTime = 2;
    config.CloseTime = 1;
    state.timerPhase = TimerPhase::Idle;
    state.differentialPressure = 25;
    command(dpControl);
    // Seen from the first pass these fall at 0, 60, 120, 150 and 180 seconds: 2 minutes of
    // control, 1 shut in, then control again.
    for (const auto& [later, drive] : {std::pair{0, 250}, {60, 250}, {60, -fullStroke}, {30, 0}, {30, 250}})
        EXPECT_EQ(pass(later), drive);
}

TEST_F(Law, ALowBatteryOrAnExternalEventFailsTheValveClosed)
{
    state.differentialPressure = 25;
    config.BatteryLowLimit = 11;
    command(dpControl);
    EXPECT_EQ(pass(), -fullStroke);
    config.options = ValveOption::FreezeOnLowBattery;
    EXPECT_EQ(pass(), 0);
    state.batteryVoltage = 12;
    EXPECT_EQ(pass(), 250);

    switches.externalEvent = true;
    EXPECT_EQ(pass(), -fullStroke);
    // The end of the event is not enough: the valve waits for a new command.
    switches.externalEvent = false;
    EXPECT_EQ(pass(), 0);
    command(dpControl);
    EXPECT_EQ(pass(), 250);
}

TEST_F(Law, ANominationSpreadsWhatIsLeftOverTheTimeLeft)
{
    // Half a day in, 50 of the 100 is due and 40 delivered, which is 80 %. The 60 left over half a
    // day is a rate of 120 a day, above the usual limit of 100.
    config.flow.highLimit = 200;
    state.nomination.next = {secondsToDate(now), secondsToDate(now + secondsPerDay), 100};
    command(nominations);
    pass();
    config.nominatedVolumeSoFar = 40;
    pass(12 * secondsPerHour);
    EXPECT_FLOAT_EQ(state.nomination.result.percentOfPlan, 80);
    EXPECT_FLOAT_EQ(config.flow.setpoint, 120);

    config.nominatedVolumeSoFar = 100;
    EXPECT_EQ(pass(60), -fullStroke);
    EXPECT_FALSE(state.nomination.active);
}

TEST(Weymouth, GivesThePressureAtTheWell)
{
    EXPECT_NEAR(weymouthUpstreamPsia(100, 100'000, 2, 5280), 101.62, 0.005);
}

} // namespace
} // namespace qd
