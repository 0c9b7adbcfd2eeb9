#include "control/pid/PidApps.h"
#include "control/pid/PidLoop.h"
#include "control/pid/PidRegisters.h"
#include "framework/CfgHeaders.h"
#include "io/IoApps.h"
#include "platform/Inputs.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "support/TestDevice.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace qd {
namespace {

// Registers of the PID app that its header leaves to the app itself.
constexpr AppRegister mode{250, 1};
constexpr AppRegister outputType{250, 6};
constexpr AppRegister controlAtStart{250, 7};
constexpr AppRegister setpointTracking{250, 8};
constexpr AppRegister deadBand{252, 1};     ///< of the primary loop
constexpr AppRegister integralTime{252, 3}; ///< s, of the primary loop
constexpr AppRegister overrideSetpoint{252, 5};
constexpr AppRegister overrideDeadBand{252, 6};
constexpr AppRegister setpointHighLimit{252, 11}; ///< of the primary loop
constexpr AppRegister setpointRampRate{252, 14};  ///< per min, of the primary loop
constexpr AppRegister outputLow{252, 16};
constexpr AppRegister outputHigh{252, 17};
constexpr AppRegister primaryOutput{252, 21};   ///< of the primary loop alone
constexpr AppRegister workingSetpoint{252, 26}; ///< of the primary loop
constexpr AppRegister overrideThreshold{252, 28};
constexpr AppRegister loopInterval{252, 29}; ///< s
constexpr AppRegister scaleFactor{252, 30};  ///< of the primary loop
constexpr AppRegister overrideScaleFactor{252, 33};

/// The app's own holding registers stand for the process.
struct Pid : testing::Test {
    Pid()
    {
        writeRegU16({slot, 244, 255}, 1);
        writeRegU16({slot, 244, 0}, 4);
        wire(0, primaryValue);
        wire(1, overrideValue);
        wire(2, valve);
        set(scaleFactor, 1);
        set(overrideScaleFactor, 1);
        device.step(2);
    }

    void wire(u32 index, RegAddr to) { writeRegister({slot, 254, index}, bytesOf(to)); }
    /// A value is written and read as f32, a mode as u8.
    void set(AppRegister reg, float value) { ASSERT_EQ(writeRegFloat(reg.in(slot), value), 4u); }
    float get(AppRegister reg) const { return regFloat(reg.in(slot)); }
    void choose(AppRegister reg, u8 value) { ASSERT_EQ(writeRegU8(reg.in(slot), value), 1u); }
    void goAuto() { choose(PidRegister::control, 1); }

    test::TestDevice device{addPidApps, addIoApps};
    const u8 slot = device.addApp(AppType::Pid);
    const RegAddr primaryValue{slot, 200, 0}, overrideValue{slot, 200, 1}, valve{slot, 200, 2}, position{slot, 200, 3};
};

TEST_F(Pid, ProportionalActionAloneRestsAtItsShareOfTheError)
{
    set(PidRegister::setpoint, 10);
    goAuto();
    device.step(30);
    EXPECT_NEAR(regFloat(valve), 5, 1e-3);
    EXPECT_EQ(writeRegFloat({slot, 252, 23}, 80), 0u) << "an output is written in manual only";
    EXPECT_NEAR(get(PidRegister::output), 5, 1e-3);
}

TEST_F(Pid, IntegralActionHoldsAProcessAtItsSetpointAndWindsUpNoFurtherThanItsLimit)
{
    float process = 0, highestLoopOutput = 0;
    const auto run = [&](u32 seconds) {
        while (seconds-- > 0) {
            device.step();
            process += (0.8f * regFloat(valve) - process) / 10;
            writeRegFloat(primaryValue, process);
            highestLoopOutput = std::max(highestLoopOutput, get(primaryOutput));
        }
    };
    set(integralTime, 10);
    set(PidRegister::setpoint, 40);
    goAuto();
    run(200);
    EXPECT_NEAR(process, 40, 0.01);
    EXPECT_NEAR(regFloat(valve), 50, 0.01);

    set(PidRegister::setpoint, 1000);
    run(200);
    EXPECT_EQ(regFloat(valve), 100);
    EXPECT_EQ(highestLoopOutput, 200);
    set(PidRegister::setpoint, 40);
    run(300);
    EXPECT_NEAR(process, 40, 0.01);
}

// K 1, Kp 0.5, Td 2 s, F 2 s, Ti 4 s, Ts 1 s; the loop at 20 while the valve is at 10, setpoint 10, process 0.
// First step: e 10, de 10, f 0 + 1/2 (10 - 0) = 5, I 10 / 4 = 2.5, D 2 (5 - 0) = 10, change 5 + 2.5 + 10 = 17.5,
// feedback (10 - 20) / (0.5 x 4) = -5: 32.5. Second: de 0, f 5 + 1/2 (0 - 5) = 2.5, D 2 (2.5 - 5) = -5,
// change 0 + 2.5 - 5 = -2.5, feedback (10 - 32.5) / 2 = -11.25: 18.75.
TEST(PidLaw, TheDerivativeFollowsTheFilteredChangeAndTheFeedbackPullsTowardTheValve)
{
    PidLoop loop;
    loop.settings = {.workingSetpoint = 10,
                     .scaleFactor = 1,
                     .proportional = 0.5f,
                     .derivativeTime = 2,
                     .derivativeFilter = 2,
                     .integralTime = 4,
                     .interval = 1};
    loop.initialized = true;
    loop.output = 20;
    for (const float expected : {32.5f, 18.75f}) {
        loop.Step(0, 10, false);
        EXPECT_EQ(loop.output, expected);
    }
}

TEST_F(Pid, AReadingThatIsNotFiniteDoesNotEndTheControl)
{
    set(PidRegister::setpoint, 10);
    goAuto();
    for (const float reading : {0.0f, NAN, INFINITY}) {
        writeRegFloat(primaryValue, reading);
        device.step(2);
        EXPECT_NEAR(regFloat(valve), 5, 1e-3) << reading;
    }
    wire(3, overrideValue);
    writeRegFloat(overrideValue, NAN);
    writeRegFloat(primaryValue, 0);
    device.step(2);
    EXPECT_NEAR(regFloat(valve), 0, 0.03) << "the loops start again from the feedback of 0";
    writeRegFloat(primaryValue, -4);
    device.step();
    EXPECT_NEAR(regFloat(valve), 2, 0.03);
}

TEST_F(Pid, AutoStartsFromTheOperatorsOutputAndRampsTheSetpoint)
{
    writeRegFloat(primaryValue, 20);
    set(PidRegister::output, 130);
    EXPECT_EQ(regFloat(valve), 100);
    set(PidRegister::output, 30);
    set(PidRegister::setpoint, 70);
    set(setpointHighLimit, 50);
    set(setpointRampRate, 60);
    device.step(3);
    goAuto();
    device.step(4);
    EXPECT_EQ(get(PidRegister::setpoint), 50);
    EXPECT_EQ(get(workingSetpoint), 24);
    EXPECT_NEAR(regFloat(valve), 32, 1e-3);

    choose(PidRegister::control, 0);
    choose(setpointTracking, 1);
    device.step();
    EXPECT_EQ(get(PidRegister::setpoint), 20);
    wire(2, {slot, 252, 23}); // onto itself
    set(PidRegister::output, 1);
}

TEST_F(Pid, TheOverrideTakesOverNearItsSetpointAndKeepsControlForTheMinimumTime)
{
    const RegAddr selected{slot, 250, 0};
    choose(mode, 2);
    set(PidRegister::setpoint, 100);
    set(overrideSetpoint, 50);
    set(overrideThreshold, 5);
    writeRegU32({slot, 251, 0}, 60);
    goAuto();
    device.step(55 - nowSeconds() % 60);
    EXPECT_EQ(regU8(selected), 0);

    writeRegFloat(overrideValue, 48);
    device.step();
    EXPECT_EQ(regU8(selected), 1);
    EXPECT_NEAR(regFloat(valve), 1, 1e-3);
    writeRegFloat(overrideValue, 0);
    device.step(59);
    EXPECT_EQ(regU8(selected), 1);
    device.step();
    EXPECT_EQ(regU8(selected), 0);
}

TEST_F(Pid, SettingsAreSavedInPlaceAndSurviveAPowerCut)
{
    const std::string path = "\\PID-1\\PidCtrl.cfg";
    set(deadBand, -3);
    set(overrideDeadBand, -3);
    set(loopInterval, 0.4f);
    EXPECT_EQ(get(loopInterval), 1);
    set(loopInterval, 3);
    writeRegU32({slot, 251, 1}, 5);
    writeRegString({slot, 253, 4}, "Trend");
    goAuto();
    device.cutPower();

    auto file = *fileReadAll(path);
    ASSERT_EQ(file.size(), 599u);
    EXPECT_EQ(load<float>(file, 495 + 12 + 8), 3);
    EXPECT_EQ(load<float>(file, 547 + 12 + 8), -3);
    EXPECT_EQ(load<float>(file, 547 + 12 + 32), 3);
    EXPECT_EQ(load<u32>(file, 7 + 140), 20u);
    device.boot();
    EXPECT_EQ(regString({slot, 253, 4}), "Trend");
    EXPECT_EQ(regU8({slot, 250, 2}), 0);
    EXPECT_EQ(readRegisterAs<u16>({slot, 255, 1}), 0);

    // An older, shorter block is taken and the file brought up to date; a spoilt loop gets its defaults.
    device.shutDown();
    file.erase(file.begin() + 7 + 420, file.begin() + 495);
    store(file, CfgHeader7{AppType::Pid, 2, 420});
    file[file.size() - 48] = 'X';
    fileReplace(path, file);
    device.boot();
    EXPECT_EQ(fileSizeOf(path), 599u);
    EXPECT_EQ(get(deadBand), 3);
    EXPECT_EQ(get(overrideDeadBand), 0);
}

// The valve stays where the loop left it through a power cut, and the loop goes on from there: it neither closes the
// valve for its first pass after the start nor kicks it. The process follows the valve as in the test of integral
// action; a position transmitter on the valve gives the feedback.
TEST_F(Pid, AStartCarriesOnFromTheOutputThatTheValveKept)
{
    float process = 0, opening = 0;
    bool commanded = true; // false while the valve's command register is empty after a start: the valve holds
    const auto run = [&](u32 seconds) {
        while (seconds-- > 0) {
            device.step();
            commanded = commanded || regFloat(valve) != 0;
            opening = commanded ? regFloat(valve) : opening;
            process += (0.8f * opening - process) / 10;
            writeRegFloat(primaryValue, process);
            writeRegFloat(position, opening);
        }
    };
    // Each pass after a start moves the valve no more than the loop moved it in the seconds before the cut.
    const auto cutAndCarryOn = [&](std::string_view when, float mostMove, bool commandKept,
                                   const std::function<void()>& atTheStart = {}) {
        SCOPED_TRACE(when);
        device.cutPower();
        device.boot(test::TestDevice::Boot::AtTheStartGate);
        writeRegFloat(primaryValue, process); // as a meter run measures it again
        if (!commandKept)
            writeRegFloat(valve, 0);
        commanded = commandKept;
        if (atTheStart) {
            run(1);
            atTheStart();
        }
        for (int pass = 0; pass < 5; ++pass) {
            const float before = opening;
            run(1);
            EXPECT_NEAR(opening, before, mostMove) << "pass " << pass;
        }
    };
    set(integralTime, 10);
    set(PidRegister::setpoint, 40);
    set(setpointRampRate, 60); // a unit a second
    choose(controlAtStart, 1);
    goAuto();
    run(200);
    ASSERT_NEAR(regFloat(valve), 50, 0.01);
    cutAndCarryOn("at rest", 0.1f, true);

    // Cut on the way to a new setpoint, 20 above the process: the loop ramps again from the process value.
    set(PidRegister::setpoint, 60);
    run(5);
    cutAndCarryOn("on the ramp", 1.5f, true);

    // A command register that comes back empty: the feedback says where the valve is.
    wire(3, position);
    run(100);
    cutAndCarryOn("with feedback", 0.1f, false);

    // Back in Manual, the operator's output is where the valve is, and the change to Auto moves nothing.
    choose(controlAtStart, 0);
    cutAndCarryOn("in Manual", 0.1f, true, [&] {
        EXPECT_NEAR(get(PidRegister::output), opening, 0.01);
        goAuto();
    });
}

// An analog output module comes back at 0 after a cut, and nothing tells where its valve is: the loop's own output,
// which the battery kept, says. Before the first pass too, nothing reads a 0 that the loop never put out.
TEST_F(Pid, AStartOnAnOutputModuleTakesBackTheLastOutputWithinTheLimits)
{
    inputs().set("analog_module_0", "on");
    const u8 io = device.addApp(AppType::Io);
    const RegAddr module{io, 81, 0};
    wire(2, module);
    set(PidRegister::setpoint, 10);
    goAuto();
    choose(controlAtStart, 1);
    device.step(30);
    ASSERT_NEAR(regFloat(module), 5, 1e-3);
    for (const char* restart : {"a cut", "an orderly restart"}) {
        SCOPED_TRACE(restart);
        const float output = get(PidRegister::output), primary = get(primaryOutput);
        if (std::string_view(restart) == "a cut")
            device.cutPower();
        else
            device.shutDown();
        device.boot(test::TestDevice::Boot::AtTheStartGate);
        // Until the first pass the module holds the 0 of the cut; the loop's registers never do.
        for (u32 second = 0; second < 5 && regFloat(module) == 0; ++second) {
            EXPECT_EQ(get(PidRegister::output), output);
            EXPECT_EQ(get(primaryOutput), primary);
            device.step();
        }
        for (int pass = 0; pass < 5; ++pass) {
            EXPECT_NEAR(regFloat(module), 5, 0.05) << "pass " << pass;
            device.step();
        }
    }

    // Limits brought below the output in Manual hold what a start takes back.
    choose(controlAtStart, 0);
    choose(PidRegister::control, 0);
    set(outputHigh, 3);
    device.cutPower();
    device.boot(test::TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(get(PidRegister::output), 3);
}

struct PidPulses : Pid {
    PidPulses()
    {
        inputs().set("valve_module_0", "on");
        wire(2, {});
        choose(outputType, 1);
        set(outputLow, -1000);
        set(outputHigh, 1000);
    }

    void command(float output)
    {
        set(PidRegister::output, output);
        settle();
    }
    u16 left(u32 index) const { return regU16({io, 0xC0, index}); }
    s32 pulseCommand() const { return static_cast<s32>(regU32({slot, 251, 3})); }

    const u8 io = device.addApp(AppType::Io);
};

TEST_F(PidPulses, AManualPulseCountsDownAndAReversalRestsFirst)
{
    command(50);
    EXPECT_EQ(left(49), 5000);
    EXPECT_EQ(left(52), 5000);
    EXPECT_EQ(left(41), 7);
    EXPECT_EQ(left(42), 6);
    device.step(2);
    EXPECT_EQ(pulseCommand(), 3000);
    EXPECT_EQ(get(PidRegister::output), 30);

    command(-20);
    EXPECT_EQ(left(49), 0);
    EXPECT_EQ(left(51), 0);
    device.step();
    EXPECT_EQ(left(51), 2000);
    device.step(2);
    EXPECT_EQ(pulseCommand(), 0);
    EXPECT_EQ(get(PidRegister::output), 0);

    device.step(2);
    command(800);
    EXPECT_EQ(left(49), 65535);
    choose(outputType, 0);
    device.step();
    EXPECT_EQ(left(49), 0);
}

TEST_F(PidPulses, LimitSwitchesStopAPulseOrLengthenIt)
{
    inputs().set("valve_module_0_input_1", "on");
    command(5);
    EXPECT_EQ(left(49), 0);
    EXPECT_EQ(pulseCommand(), 0);

    inputs().set("valve_module_0_input_1", "off");
    inputs().set("valve_module_0_input_2", "on");
    writeRegU32({slot, 251, 3}, 100);
    settle();
    EXPECT_EQ(left(49), 2000);
}

// An incremental output has no position to take back: a start sends nothing while the error stays as it was.
TEST_F(PidPulses, AStartInAutoPulsesNothingForAnErrorThatDidNotChange)
{
    writeRegFloat(primaryValue, 20);
    set(PidRegister::setpoint, 20);
    choose(controlAtStart, 1);
    goAuto();
    device.step(5);
    device.cutPower();
    device.boot(test::TestDevice::Boot::AtTheStartGate);
    writeRegFloat(primaryValue, 20);
    const u16 raised = left(66), lowered = left(68);
    device.step(5);
    EXPECT_EQ(left(66), raised);
    EXPECT_EQ(left(68), lowered);
    EXPECT_EQ(pulseCommand(), 0);
}

TEST_F(PidPulses, InAutoEachPassPulsesByItsChange)
{
    set(PidRegister::setpoint, 20.001f);
    goAuto();
    device.step();
    EXPECT_EQ(left(49), 1000 - 300);
    device.step(5);
    EXPECT_EQ(left(66), 1);
}

} // namespace
} // namespace qd
