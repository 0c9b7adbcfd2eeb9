/*
 * Drives the I/O application from the board's files to its registers and back. Inputs come from
 * inputs.ini, which the tests change through inputs() or by writing the file; outputs and the
 * display appear in files of their own. Values are read and written through registers, as another
 * application would do it. Outputs, pulses and the display advance with device.step(), so a test
 * steps before it looks at them. Several tests restart the device to show which settings last.
 */
#include "IoDevice.h"

#include "framework/Runtime.h"
#include "io/IoApp.h"
#include "io/IoApps.h"
#include "platform/BoardFiles.h"
#include "platform/Display.h"

#include <fstream>

namespace qd {
namespace {

using namespace IoRegister;
using ::testing::HasSubstr;
using ::testing::Not;
using Valve = ValveModuleRegisters;

/// Adds up the first pulse input, from a thread of its own as a meter run does.
struct PulseCounter : CqdBaseApp {
    explicit PulseCounter(const AppSetup& setup) : CqdBaseApp(setup) { SetIdentity(AppType::OrificeRun, 1); }
    void Initialize() override
    {
        StartThread("Counter", 0, [this] {
            // Adds the current second's count once per tick, until waitTick returns false and the
            // thread ends. A missed or repeated tick would show in the total.
            while (waitTick())
                total += regU32(pulsesThisSecond.in(findAppOfType(AppType::Io)));
        });
    }

    // Atomic because the counter's thread writes it while the test reads it.
    std::atomic<u32> total = 0;
};

using IoApp = test::IoDevice<PulseCounter>;

std::string outputsFile()
{
    // A missing file reads as empty text, so a test fails on the content it expected.
    return readBoardFile("outputs.ini").value_or("");
}

TEST_F(IoApp, AnalogInputsFollowTheFileAndFailWithoutANumber)
{
    const RegAddr dp = differentialPressure.in(io);
    // Nothing is set yet, and an input without a number has status 4; a good one has 1.
    EXPECT_EQ(+readRegisterAsStatusFloat(dp).status, 4);
    inputs().set("differential_pressure", 50);
    EXPECT_EQ(+readRegisterAsStatusFloat(dp).status, 1);
    EXPECT_EQ(regFloat(dp), 50);
    // Besides plain text, 1e300 counts as no number, because it doesn't fit in a float.
    for (const auto* text : {"fault", "1e300"}) {
        inputs().set("differential_pressure", text);
        EXPECT_EQ(+readRegisterAsStatusFloat(dp).status, 4) << text;
    }

    EXPECT_GT(readBatteryVoltage(), 12);
    inputs().set("battery_voltage", 10.5);
    EXPECT_EQ(readBatteryVoltage(), 10.5);
    inputs().set("battery_voltage", "1e300"); // no float holds it: as if the file said nothing
    EXPECT_EQ(readBatteryVoltage(), 13.2f);
}

TEST_F(IoApp, DeliversInTheUnitsThatItIsToldAcrossARestart)
{
    inputs().set("differential_pressure", 50);
    inputs().set("static_pressure", 500);
    inputs().set("temperature", 68);
    // The unit code is the first of five bytes and the rest stay 0. The write returns 5 when
    // accepted.
    const auto tell = [&](u32 index, u8 code) { return writeRegister(io, Units, index, std::array<u8, 5>{code}); };
    EXPECT_EQ(tell(65, UnitCode::degC), 5u);
    EXPECT_EQ(tell(66, UnitCode::mbar), 5u);
    EXPECT_EQ(tell(67, UnitCode::kPa), 5u);
    // An unknown code is refused and must leave the kPa set just before.
    EXPECT_EQ(tell(67, 200), 0u);
    // The units must have been saved by now, since the power cut gives no chance to do it later.
    device.cutPower();
    device.boot();
    // 68 deg F is 20 deg C, 50 inches of water are 124.42 mbar, and 500 psi are 3447.38 kPa.
    EXPECT_NEAR(regFloat(temperature.in(io)), 20, 1e-4);
    EXPECT_NEAR(regFloat(differentialPressure.in(io)), 124.42, 0.01);
    EXPECT_NEAR(regFloat(staticPressure.in(io)), 3447.38, 0.01);

    // Pascal with the thousands flag is another way to say kPa, so the reading must not change.
    const UnitsRow kiloPa = makeUnitsRow(0, UnitClass::Pressure, UnitCode::Pa, UnitFlag::thousands);
    // Skips the bytes in front of the unit code, as the register's data begins with it.
    writeRegister(io, Units, 67, bytesOf(kiloPa).subspan(offsetof(UnitsRow, unitCode)));
    EXPECT_NEAR(regFloat(staticPressure.in(io)), 3447.38, 0.01);
}

TEST_F(IoApp, AReaderOnTheTickGetsEveryPulseOnce)
{
    const auto counter = getAppAs<PulseCounter>(device.addApp(AppType::OrificeRun));
    // The quarter pulse has to be carried from second to second: 1000 s at 10.25 make 10250, where
    // dropping it would give 10000.
    inputs().set("pulses_per_second", 10.25);
    device.step(1000);
    // A negative rate adds nothing and, above all, takes nothing away.
    inputs().set("pulses_per_second", -3);
    device.step(5);
    EXPECT_EQ(counter->total, 10250u);
    EXPECT_EQ(regU32(pulsesSinceStart.in(io)), 10250u);
    EXPECT_EQ(regU32(pulsesSinceStart.next(1).in(io)), 0u);
}

TEST_F(IoApp, DigitalPointsMeetTheBoardsFiles)
{
    inputs().set("digital_input_7", "on");
    EXPECT_EQ(regU8({io, DigitalInputs, 7}), 1);
    EXPECT_EQ(regU8({io, DigitalInputs, 6}), 0);
    writeRegU8({io, DigitalOutputs, 2}, 1);
    // Outputs reach the file with the step, not with the write.
    device.step();
    EXPECT_THAT(outputsFile(), HasSubstr("digital_output_1 = off\ndigital_output_2 = on\n"));
}

TEST_F(IoApp, ModulesAnswerOnlyWhileFitted)
{
    const RegAddr position = Valve{io, 1}.analogOutput().value;
    const AnalogOutputRegisters output = AnalogModuleRegisters{io, 2}.output(3);
    // The address can be formed without the module, but the write takes 0 bytes.
    EXPECT_EQ(writeRegFloat(position, 40), 0u);

    inputs().set("valve_module_1", "on");
    inputs().set("analog_module_2", "on");
    EXPECT_EQ(writeRegFloat(position, 40), 4u);
    // Accepted, but limited: the file shows 100 further down. NaN has no nearest limit and is
    // refused.
    EXPECT_EQ(writeRegFloat(output.value, 120), 4u);
    EXPECT_EQ(writeRegFloat(output.value, NAN), 0u);
    EXPECT_EQ(writeRegFloat(output.parameter(AnalogOutputRegisters::Enabled), 1), 4u);
    // The outputs set above must come back by themselves after the restart.
    device.restart();
    device.step();
    EXPECT_THAT(outputsFile(), HasSubstr("valve_module_1_position = 40\n"));
    EXPECT_THAT(outputsFile(), HasSubstr("analog_module_2_output_3 = 100\n"));
    EXPECT_EQ(regU8({io, ModuleAddresses, 0}), 0x54);
    EXPECT_EQ(regU8({io, ModuleAddresses, 1}), 0xC2);
    // Two modules are fitted, so the list ends after entry 1.
    EXPECT_FALSE(readRegisterAs<u8>({io, ModuleAddresses, 2}));
    EXPECT_THAT(getAppAs<CqdioApp>(io)->ModuleIdentities().at(1), HasSubstr("5817301"));

    inputs().set("valve_module_1", "off");
    device.step();
    // The analog module is the one left. The valve module's lines disappear from the file instead
    // of keeping their last values.
    EXPECT_EQ(regU8({io, ModuleCounts, 0}), 1);
    EXPECT_THAT(outputsFile(), Not(HasSubstr("valve_module")));
}

// The terminals and modules keep where their keys were found; an edit of the file by hand must still reach them.
TEST_F(IoApp, AnEditedFileMovesTheTerminalsAndTakesOutAModule)
{
    const auto edit = [&](std::string_view content) {
        // Replaces the whole file. The stream is a temporary, so it is closed and its text written
        // out before the step.
        std::ofstream(board().boardFile("inputs.ini")) << content;
        device.step();
    };
    edit("valve_module_0 = on\nvalve_module_0_input_1 = on\ndigital_input_3 = on\nstatic_pressure = 500\n");
    EXPECT_EQ(regU8({io, 0xC0, Valve::FullyOpen}), 1);
    EXPECT_EQ(regU8({io, DigitalInputs, 3}), 1);
    EXPECT_EQ(readRegisterAsStatusFloat(staticPressure.in(io)).value, 500);
    EXPECT_EQ(writeRegFloat(Valve{io, 0}.analogOutput().value, 40), 4u);

    // With digital_input_3 gone the pressure moves up a line, and the new battery line follows it.
    // A position remembered from the first file would now give the wrong key.
    edit("valve_module_0 = on\nvalve_module_0_input_1 = off\nstatic_pressure = 400\nbattery_voltage = 12\n");
    EXPECT_EQ(regU8({io, 0xC0, Valve::FullyOpen}), 0);
    // A key that is no longer there reads as off, not as its last state.
    EXPECT_EQ(regU8({io, DigitalInputs, 3}), 0);
    EXPECT_EQ(readRegisterAsStatusFloat(staticPressure.in(io)).value, 400);
    EXPECT_EQ(regFloat(batteryVoltage.in(io)), 12);

    edit("static_pressure = 400\n");
    // Without its line the module is taken out, and its registers stop answering, inputs and
    // outputs alike.
    EXPECT_FALSE(readRegisterAs<u8>({io, 0xC0, Valve::FullyOpen}));
    EXPECT_FALSE(readRegisterAs<float>(Valve{io, 0}.analogOutput().value));
    // The battery falls back to 13.2 V once the file no longer gives a voltage.
    EXPECT_EQ(regFloat(batteryVoltage.in(io)), 13.2f);
}

TEST_F(IoApp, AValvePulseRunsItsLengthUnlessSwitchedOff)
{
    inputs().set("valve_module_0", "on");
    inputs().set("valve_module_0_input_2", "on");
    EXPECT_EQ(regU8({io, 0xC0, 1}), 0);
    EXPECT_EQ(regU8({io, 0xC0, 2}), 1);

    // Two pulses of 2500 ms; the write to register 36 switches the second one off at once.
    writeRegU16({io, 0xC0, 49}, 2500);
    writeRegU16({io, 0xC0, 52}, 2500);
    writeRegU8({io, 0xC0, 36}, 0);
    device.step(2);
    // Each step takes 1000 ms, so 500 ms remain after two and the output is still on.
    EXPECT_EQ(regU16({io, 0xC0, 49}), 500);
    EXPECT_EQ(regU8({io, 0xC0, 33}), 1);
    EXPECT_EQ(regU16({io, 0xC0, 52}), 0);
    EXPECT_THAT(outputsFile(), HasSubstr("valve_module_0_channel_4 = on\n"));
    // The third step uses up the rest. The output goes off, and the finished pulse is counted in
    // the register and in the file.
    device.step();
    EXPECT_EQ(regU16({io, 0xC0, 49}), 0);
    EXPECT_EQ(regU16({io, 0xC0, 66}), 1);
    EXPECT_THAT(outputsFile(), HasSubstr("valve_module_0_channel_4 = off\nvalve_module_0_channel_4_pulses = 1\n"));
}

TEST_F(IoApp, TheDisplayShowsTimeStatesAHeldInputAndSleep)
{
    const u8 lcd = slotOf(AppType::Display);
    getApp(io)->SetStatus(1);
    device.step();
    // The second line names the slot of the I/O application, whose status was set above.
    EXPECT_EQ(readBoardFile("display.txt"), "01/15/24 08:00    13.2 V\n" + std::to_string(io) + "^\n");

    inputs().set("static_pressure", 500);
    // Holds the display on the input, so that the line below shows its value.
    writeRegU8({lcd, 0, 4}, 2);
    device.step();
    EXPECT_EQ(display().line(0), "Input 1          500.000");

    // Going to sleep replaces both lines, the held input included.
    getApp(lcd)->PrepareForSleep();
    device.step();
    EXPECT_EQ(readBoardFile("display.txt"), "Sleep\n\n");
}

} // namespace
} // namespace qd
