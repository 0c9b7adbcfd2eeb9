/*
 * Tests the valve app against a simulated valve module and a meter run: the tests set registers,
 * step the device in seconds and read back the module's analog output or its pulse counts.
 * Commands go in through register 0.7, addresses through array 5 and settings mainly through
 * arrays 0 to 2. The fixture adds the I/O app, an orifice run and the valve, in that order, while
 * Bystander takes the place of other apps and notes the writes that reach it. Several tests
 * restart the device or cut its power to see what the valve resumes. The last two do without the
 * fixture and add the valve before the I/O app.
 */
#include "control/valve/ValveApp.h"
#include "framework/AppTable.h"
#include "io/IoApps.h"
#include "platform/Inputs.h"
#include "qdCommon/Files.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

/// Stands in for an app that is no I/O app, such as the web app, or for a meter run that the valve only points at:
/// every array is there, and each write is noted.
class Bystander : public CqdBaseApp {
public:
    // The list belongs to the caller and is held by reference, so it has to outlive the app.
    Bystander(const AppSetup& setup, std::vector<RegAddr>& written, AppType type = AppType::Web)
        : CqdBaseApp(setup), written_(written)
    {
        SetIdentity(type, 1);
        CreateAppDir("Bystander");
    }

    RegType GetArrayType(u32) override { return RegTypeFLOAT; }
    u32 GetArrayElementSize(u32) override { return sizeof(float); }
    u32 ReadRegister(u32, u32, Bytes to) override { return copyBytes(to, bytesOf(0.0f)); }
    // Takes whatever is written and reports its full size, so that a stray write is not hidden by
    // a refusal. The address is noted with this app's own slot.
    u32 WriteRegister(u32 array, u32 index, ConstBytes from) override
    {
        written_.emplace_back(Slot(), array, index);
        return static_cast<u32>(from.size());
    }

private:
    std::vector<RegAddr>& written_;
};

constexpr auto plainLinearRun = AppType::LinearRun5;

struct Valve : testing::Test {
    // The module is switched on among the inputs before the I/O app is made, and the valve comes
    // last, when the other two have their slots. ValveBeforeItsIoApp covers the other order.
    Valve()
    {
        inputs().set("valve_module_0", "on");
        io = device.addApp(AppType::Io);
        run = device.addApp(AppType::OrificeRun);
        slot = device.addApp(AppType::Valve);
        device.step(5);
    }

    void wire(u32 index, RegAddr to) { writeRegister({slot, 5, index}, bytesOf(to)); }
    void command(u8 index) { writeRegU8({slot, 0, 7}, index); }
    // A register that cannot be read gives an empty address, the same as one that holds an empty
    // address.
    RegAddr address(u32 index) const
    {
        RegAddr read{};
        readRegister({slot, 5, index}, writableBytesOf(read));
        return read;
    }
    ValveModuleRegisters module() const { return {io, 0}; }
    /// An analog valve on the module, in automatic at a set point of 40 %, given a minute to get there. Its position.
    RegAddr settleAnalogValveAt40()
    {
        // Input 5.2 is pointed at the valve's own output, so the value under control is the
        // position itself. That closes the loop without a pipe, and the position must settle at
        // the set point in 2.10.
        const RegAddr position = module().analogOutput().value;
        wire(2, position);
        writeRegU8({slot, 0, 4}, 1);
        writeRegFloat({slot, 2, 8}, 100);
        writeRegFloat({slot, 2, 10}, 40);
        writeRegFloat({slot, 2, 11}, 0.5f);
        writeRegU16({slot, 1, 7}, 5000);
        writeRegU16({slot, 1, 10}, 500);
        command(5);
        device.step(60);
        return position;
    }

    // Declared ahead of the device, so that it is built before the apps that write into it and
    // destroyed after them.
    std::vector<RegAddr> writtenElsewhere;
    test::TestDevice device{
        addValveApps, addIoApps, addOrificeApps, [this](AppCatalog& catalog) {
            // These makers are entered after the real apps, so they win for the types listed. The
            // type is captured by value, because the loop variable is gone by the time a maker
            // runs.
            for (const AppType type : {AppType::Web, AppType::LinearRun, AppType::CoriolisRun, plainLinearRun})
                catalog.makers[type] = [this, type](const AppSetup& setup) {
                    return std::make_unique<Bystander>(setup, writtenElsewhere, type);
                };
        }};
    u8 io, run, slot;
};

TEST_F(Valve, SettlesOnItsSetPointAndResumesAfterARestart)
{
    const RegAddr position = settleAnalogValveAt40();
    EXPECT_NEAR(regFloat(position), 40, 0.5);

    // The new set point is written just before the restart, so reaching 70 shows that both this
    // setting and the automatic command were kept.
    writeRegFloat({slot, 2, 10}, 70);
    device.restart();
    device.step(60);
    EXPECT_NEAR(regFloat(position), 70, 0.5);
    EXPECT_EQ(regU8({slot, 0, 7}), 5);
    // The sizes pin the layout of the saved files, so a field that makes a record longer or
    // shorter is noticed.
    EXPECT_EQ(fileSizeOf("\\Valve-1\\Valve.cfg"), 468u);
    EXPECT_EQ(fileSizeOf("\\Valve-1\\Valve.dat"), 216u);
}

// A cut while the valve travels to a new set point: it goes on from where it was, and neither closes nor goes back.
TEST_F(Valve, ACutMidTravelGoesOnFromWhereTheValveWas)
{
    const RegAddr position = settleAnalogValveAt40();
    ASSERT_NEAR(regFloat(position), 40, 0.5);
    writeRegFloat({slot, 2, 10}, 70);
    // The cut has to fall between 50 and 69. At the set point itself there would be no travel left
    // to resume, and the test would show nothing.
    ASSERT_TRUE(device.stepUntil([&] { return regFloat(position) > 50; }, 60));
    const float reached = regFloat(position);
    ASSERT_LT(reached, 69);
    device.cutPower();
    device.boot(test::TestDevice::Boot::AtTheStartGate);
    float lowest = 100;
    for (u32 second = 0; second < 60; ++second) {
        device.step();
        // Readings of exactly 0 are left out, so the lowest is taken over the others. With a cut
        // at 52, for example, a later reading of 51.5 still passes and one of 51 fails.
        if (const float now = regFloat(position); now != 0)
            lowest = std::min(lowest, now);
    }
    EXPECT_GE(lowest, reached - 0.5f);
    EXPECT_NEAR(regFloat(position), 70, 0.5);
    EXPECT_EQ(regU8({slot, 0, 7}), 5);
}

TEST_F(Valve, PulsesItsMotorAndDoesNotRepeatAManualCommandAfterARestart)
{
    // Channel 4 drives the motor open and channel 6 drives it closed, so one opening command must
    // add one pulse to the first and none to the second.
    const auto pulses = [&](u8 channel) { return regU16(module().word(ValveModuleRegisters::PulseCount, channel)); };
    writeRegU16({slot, 1, 10}, 2500);
    command(1);
    device.step(10);
    EXPECT_EQ(pulses(4), 1);
    EXPECT_EQ(pulses(6), 0);
    EXPECT_EQ(regU16({slot, 1, 11}), 2500);

    command(4);
    device.step(5); // in the middle of a stroke of over a minute
    // No time passes during the stop, so the closing stroke cannot simply have run out by the
    // boot. Channel 6 must stay still because a manual command is not taken up again, unlike the
    // automatic one in the tests above.
    const LocalSeconds stopped = nowSeconds();
    device.shutDown();
    EXPECT_EQ(nowSeconds(), stopped);
    device.boot();
    device.step(10);
    EXPECT_EQ(pulses(6), 0);
}

// The switches are read again once the motor has run: a valve that reached its stop shows it before its next pass.
TEST_F(Valve, ShowsTheStopThatItsStrokeReached)
{
    constexpr u16 fullOpen = 0x0010;
    writeRegU16({slot, 1, 17}, 10000); // settling time: the next pass is ten seconds away
    writeRegU16({slot, 1, 10}, 2500);
    command(1);
    device.step();
    ASSERT_EQ(regU16({slot, 1, 5}) & fullOpen, 0);
    inputs().set("valve_module_0_input_1", "on");
    // Four seconds have passed since the command, fewer than the ten until the next pass, so the
    // bit must come from a reading made at the end of the stroke.
    device.step(3); // the stroke is over
    EXPECT_EQ(regU16({slot, 1, 5}) & fullOpen, fullOpen);
}

TEST_F(Valve, ItsTimerWaitsWhileTheValveIsLockedOutLocally)
{
    constexpr u16 localLockout = 0x0400, shutIn = 0x0800;
    const auto closings = [&] { return regU16(module().word(ValveModuleRegisters::PulseCount, 6)); };
    writeRegU16({slot, 1, 14}, 1);
    writeRegU16({slot, 1, 13}, 5);
    command(5);
    device.step(2);
    inputs().set("valve_module_0_input_3", "on");
    writeRegU16({slot, 1, 3}, 4096);
    device.step(3 * secondsPerMinute);
    EXPECT_EQ(closings(), 0) << "the open period ran out under the lockout";
    // Both bits are masked together, so this demands the lockout and at the same time rules out a
    // shut-in.
    EXPECT_EQ(regU16({slot, 1, 5}) & (localLockout | shutIn), localLockout);

    inputs().set("valve_module_0_input_3", "off");
    // With the lockout gone the timer goes on: within two minutes it closes the valve, with a
    // single pulse, and sets the shut-in bit.
    device.step(2 * secondsPerMinute);
    EXPECT_EQ(closings(), 1);
    EXPECT_EQ(regU16({slot, 1, 5}) & (localLockout | shutIn), shutIn);
}

TEST_F(Valve, TakesItsInputsAndUnitsFromTheMeterRun)
{
    writeRegister({run, 4, 0}, bytesOf(RegAddr(run, 3, 78)));
    writeRegFloat({run, 3, 78}, 100);
    writeRegFloat({run, 7, 55}, 100);
    wire(4, {run, 7, 55}); // stands for 100 MSCF a day
    writeRegFloat({slot, 2, 16}, 5280);
    writeRegFloat({slot, 2, 17}, 2);
    device.step(10);
    EXPECT_EQ(regFloat({slot, 2, 18}), 100);
    EXPECT_NEAR(regFloat({slot, 2, 5}), 1.62, 0.005);

    // The same pipe, given in the metres and millimetres of a metric run.
    getAppAs<cSuBaseApp>(run)->SetUnitCode(1, UnitCode::mm);
    // Both pairs describe one pipe: 5280 ft × 0.3048 = 1609.344 m and 2 in × 25.4 = 50.8 mm. The
    // result in 2.5 must therefore stay at 1.62, which it would not if the valve ignored the unit
    // of the run.
    writeRegFloat({slot, 2, 16}, 1609.344f);
    writeRegFloat({slot, 2, 17}, 50.8f);
    device.step(2);
    EXPECT_NEAR(regFloat({slot, 2, 5}), 1.62, 0.005);

    std::array<u8, 11> label;
    ASSERT_EQ(readRegister({slot, 6, 0}, label), 11u);
    EXPECT_EQ(textIn(label), "psia");

    // Register 0.3 of the run is the one that input 5.9 points at. With 1 in it, command 3 must
    // leave the pulse count of channel 4 at 0.
    writeRegU8({run, 0, 3}, 1);
    command(3);
    device.step(5);
    EXPECT_EQ(regU16(module().word(ValveModuleRegisters::PulseCount, 4)), 0) << "no drive during a calibration";
}

TEST_F(Valve, PointsItsInputsAtTheMeterRunByItsKind)
{
    constexpr u16 isTurbine = 0x0040;
    using Place = std::pair<u8, u16>;
    /// Array and index in the run, for 5.1 to 5.9.
    using Wiring = std::array<Place, 9>;
    // Two markers rather than real places: the first expects the address to stay as it was, the
    // second expects it to be cleared.
    constexpr Place kept{0xFF, 0}, none{0, 0};
    // Five of the nine inputs depend on the kind of run and are passed in; 3.0, 3.3, 3.68 and 0.3
    // are shared by the runs listed below.
    const auto ofRun = [](Place dp, Place flow, Place factor, Place sum, Place count) {
        return Wiring{{{3, 0}, dp, {3, 3}, flow, factor, sum, count, {3, 68}, {0, 3}}};
    };
    const struct {
        AppType type;
        Wiring wiring;
        bool turbine;
    } cases[] = {
        {AppType::OrificeRun, ofRun({7, 0}, {7, 19}, {7, 15}, {7, 16}, {7, 17}), false},
        {AppType::LinearRun, ofRun({7, 20}, {7, 6}, {7, 19}, {7, 21}, {7, 22}), true},
        {plainLinearRun, ofRun({7, 20}, {7, 23}, {7, 19}, {7, 21}, {7, 22}), true},
        {AppType::CoriolisRun, ofRun(kept, kept, kept, kept, kept), false},
        {AppType::Web, Wiring{none, none, none, none, none, none, none, none, none}, false},
    };
    // Array 1 occurs in none of the wirings, so an input that was left alone cannot be mistaken
    // for one that was set anew.
    const auto earlier = [](u32 index) { return RegAddr{2, 1, index}; };
    const RegAddr line{run, 3, 99};
    for (const auto& [type, wiring, turbine] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        // The fixture already holds an orifice run; the other kinds are added here as bystanders.
        const u8 source = type == AppType::OrificeRun ? run : device.addApp(type);
        wire(0, line);
        for (u32 index = 1; index <= wiring.size(); ++index)
            wire(index, earlier(index));
        writeRegU8({slot, 0, 8}, source);
        EXPECT_EQ(address(0), line);
        for (u32 index = 1; index <= wiring.size(); ++index) {
            // The list begins at 5.1, hence the index less one. For the orifice run, index 2 takes
            // element 1, which is 7.0, so 5.2 must hold the address of register 7.0 in the run's
            // slot.
            const Place place = wiring[index - 1];
            const RegAddr expected = place == kept   ? earlier(index)
                                     : place == none ? RegAddr{}
                                                     : RegAddr{source, place.first, place.second};
            EXPECT_EQ(address(index), expected) << "5." << index;
        }
        EXPECT_EQ((regU16({slot, 1, 0}) & isTurbine) != 0, turbine);
    }
}

TEST_F(Valve, RegistersThatDoMoreThanStore)
{
    constexpr u16 latched = 0x8000, upstream = 0x1000, spControl = 6, stepOpen = 20;
    // The low part of 1.2 is the code of the command and the high bits are flags. Command 1
    // replaces code 6 by 20 and drops the latch, but keeps the upstream flag: 0x9006 becomes
    // 0x1014.
    writeRegU16({slot, 1, 2}, latched | upstream | spControl);
    command(1);
    EXPECT_EQ(regU16({slot, 1, 2}), upstream | stepOpen) << "a new command is latched anew";
    EXPECT_EQ(regU8({slot, 0, 7}), 1);
    EXPECT_EQ(writeRegU8({slot, 0, 7}, 13), 0u) << "a command that has no code";
    EXPECT_EQ(regU16({slot, 1, 2}), upstream | stepOpen);
    // No command has code 9, so 0.7 reads 0xFF and not the command given last.
    writeRegU16({slot, 1, 2}, 9);
    EXPECT_EQ(regU8({slot, 0, 7}), 0xFF);

    // Choosing a kept address as the output turns 0.4 to 1, with no write to 0.4 itself.
    writeRegU8({slot, 0, 14}, static_cast<u8>(ValveOutput::KeptAddress));
    EXPECT_EQ(regU8({slot, 0, 4}), 1);

    // Each write of the output type sets the outputs up again, whether or not it changed.
    const RegAddr motorMode = module().word(ValveModuleRegisters::Mode, 4);
    writeRegU8({slot, 0, 4}, 0);
    writeRegU8({slot, 0, 14}, static_cast<u8>(ValveOutput::ValveModule));
    // The motor's mode is spoilt on purpose; writing the same output type once more has to bring
    // it back to 7.
    writeRegU8(motorMode, 0);
    writeRegU8({slot, 0, 14}, static_cast<u8>(ValveOutput::ValveModule));
    EXPECT_EQ(regU8(motorMode), 7);

    // Array 9 stands for one that does not exist: its type is invalid and its size 0.
    const struct {
        u32 array;
        RegType type;
        u32 size;
    } records[] = {{3, RegTypeRECORD, 70}, {4, RegTypeRECORD, 35}, {6, RegTypeRECORD, 11}, {9, RegTypeInvalid, 0}};
    for (const auto& [array, type, size] : records) {
        EXPECT_EQ(getRegisterType(slot, array), type) << array;
        EXPECT_EQ(getRegisterSize(slot, array), size) << array;
    }
    // As large as the largest record, 70 bytes. Each write below is cut to the size of its own
    // array, so that a refusal cannot be put down to a wrong length.
    std::array<u8, 70> buffer{};
    for (const RegAddr readOnly : {RegAddr(slot, 0, 16), RegAddr(slot, 0, 19), RegAddr(slot, 2, 24),
                                   RegAddr(slot, 2, 32), RegAddr(slot, 3, 0), RegAddr(slot, 5, 10)})
        EXPECT_EQ(writeRegister(readOnly, std::span(buffer).first(getRegisterSize(slot, readOnly.array))), 0u)
            << readOnly.array << "." << readOnly.index;
    EXPECT_EQ(readRegister({slot, 4, 0}, buffer), 0u);
}

TEST_F(Valve, SavesNothingOnceItIsRemoved)
{
    // Leaves a fresh setting to be saved; a save made after the removal could bring the folder
    // back.
    writeRegFloat({slot, 2, 10}, 70);
    device.removeApp(slot);
    EXPECT_FALSE(dirExists("\\Valve-1"));
}

TEST_F(Valve, TakesANominationFromAHost)
{
    const NominationEntry entry{true, {secondsToDate(nowSeconds()), secondsToDate(nowSeconds() + secondsPerDay), 240}};
    writeRegFloat({slot, 2, 12}, 1000);
    ASSERT_EQ(writeRegister({slot, 4, 0}, bytesOf(entry)), 35u);
    command(8);
    device.step(10);
    EXPECT_EQ(regU8({slot, 0, 5}), 0);
    EXPECT_EQ(regU8({slot, 0, 6}), 1);
    EXPECT_EQ(regU32({slot, 7, 1}), dateToSeconds(entry.current.end));
    // The period lasts exactly one day, and 2.14 comes to the nominated 240 itself.
    EXPECT_NEAR(regFloat({slot, 2, 14}), 240, 0.1);
}

TEST_F(Valve, ANextPeriodThatHasBegunRollsInOnce)
{
    // The cast keeps the product signed, so -25 hours give -90000 seconds and a date before now.
    const auto inHours = [](s32 hours) { return secondsToDate(nowSeconds() + hours * s32{secondsPerHour}); };
    // The current period ended an hour ago and the next began at that same moment, so the valve
    // has to move on as soon as it takes up the entry.
    const NominationEntry entry{true, {inHours(-25), inHours(-1), 70}, {inHours(-1), inHours(23), 200}};
    writeRegFloat({slot, 2, 12}, 1000);
    command(8);
    device.step(2);
    writeRegister({slot, 4, 0}, bytesOf(entry));
    device.step(1);
    // The first pass after the entry is left unchecked. From the second on, 2.14 must stay above
    // 0, since 0 would mean that the valve is shut in.
    for (int second = 2; second < 10; ++second) {
        device.step(1);
        EXPECT_GT(regFloat({slot, 2, 14}), 0) << "shut in after " << second << " s";
    }
    // 2.28 holds the amount of the period now current and 2.30 that of the one before, so a single
    // roll gives 200 and 70. After another roll, 200 would no longer be current.
    EXPECT_EQ(regFloat({slot, 2, 28}), 200);
    EXPECT_EQ(regFloat({slot, 2, 30}), 70);
}

TEST_F(Valve, ARolledOverNominationOutlastsAPowerCut)
{
    const auto in = [](u32 seconds) { return secondsToDate(nowSeconds() + seconds); };
    // The first period lasts twenty seconds, so the roll falls within the 40 steps below, while
    // the app is running.
    const NominationEntry entry{true, {in(0), in(20), 70}, {in(20), in(secondsPerDay), 200}};
    writeRegU8({slot, 0, 4}, 1);
    writeRegister({slot, 4, 0}, bytesOf(entry));
    command(8);
    device.step(40);
    // Input 5.8 points at register 3.68 of a run. The 50 arrives after the roll and so counts
    // towards the second period; by the end of the two minutes it must be in the files, as the cut
    // itself saves nothing.
    writeRegFloat({run, 3, 68}, 50);
    device.step(2 * secondsPerMinute);
    device.cutPower();
    device.boot();
    device.step(15);
    EXPECT_EQ(regFloat({slot, 2, 28}), 200);
    EXPECT_EQ(regFloat({slot, 2, 23}), 50) << "what was delivered before the cut still counts";
}

TEST_F(Valve, ASettingWrittenBeforeTheLoopBeginsOutlivesAPowerCut)
{
    // No step follows the restart, so the write meets an app whose loop has not begun, and the
    // setting must reach the file without the loop's help.
    device.restart();
    writeRegFloat({slot, 2, 0}, 11.5f);
    device.cutPower();
    device.boot();
    EXPECT_EQ(regFloat({slot, 2, 0}), 11.5f);
}

// The module addresses are built from the I/O slot, the module number and the channel, so a slot that holds another
// app would otherwise lead the valve into that app's arrays: 101 and 102 here are the web app's settings.
TEST_F(Valve, DrivesNoModuleWhileItsIoSlotHoldsAnotherApp)
{
    const u8 web = device.addApp(AppType::Web);
    const RegAddr settings{web, 101, 1};
    const struct {
        std::string_view what;
        ValveOutput output;
        bool analog;
        u8 module, channel;
    } cases[] = {
        {"analog module 10, channel 1", ValveOutput::AnalogModule, true, 10, 1},
        {"the position of valve module 82", ValveOutput::ValveModule, true, 82, 0},
        {"the pulses of valve module 83", ValveOutput::ValveModule, false, 83, 0},
    };
    for (const auto& [what, output, analog, module, channel] : cases) {
        SCOPED_TRACE(what);
        writtenElsewhere.clear();
        // 0.10 names the slot of the I/O app, here that of the web app. The settings are followed
        // by a restart, so the valve has to turn the slot down when it sets up from its files as
        // well.
        writeRegU8({slot, 0, 10}, web);
        writeRegU8({slot, 0, 14}, static_cast<u8>(output));
        writeRegU8({slot, 0, 4}, analog);
        writeRegU8({slot, 0, 15}, channel);
        writeRegU8({slot, 0, 9}, module);
        device.restart();
        writeRegU16({slot, 1, 10}, 500);
        const u16 position = regU16({slot, 1, 18});
        command(1);
        device.step(10);
        EXPECT_EQ(writtenElsewhere, std::vector<RegAddr>{});
        // Starts from an address that is not empty, so an empty result must have been read from
        // 5.10, the address of the output in use.
        RegAddr inUse{1, 1, 1};
        readRegister({slot, 5, 10}, writableBytesOf(inUse));
        EXPECT_EQ(inUse, RegAddr{});
        // An analog step adds the 500 from 1.10 to the position in 1.18, while with pulses 1.18
        // stays as it was.
        EXPECT_EQ(regU16({slot, 1, 18}) - position, analog ? 500 : 0) << "the valve is commanded all the same";
    }

    // An output given as an address is taken as it is.
    writtenElsewhere.clear();
    writeRegU8({slot, 0, 14}, static_cast<u8>(ValveOutput::Registers));
    writeRegU8({slot, 0, 4}, 1);
    wire(17, settings);
    command(1);
    device.step(10);
    // Without this check the next one would pass on an empty list, which equals a list of no
    // copies of the address.
    EXPECT_FALSE(writtenElsewhere.empty());
    EXPECT_EQ(writtenElsewhere, std::vector(writtenElsewhere.size(), settings));
}

TEST(ValveOnAnIoApp, HasNoModuleBeyondThoseThatTheIoAppHolds)
{
    test::TestDevice device{addValveApps, addIoApps};
    const u8 slot = device.addApp(AppType::Valve);
    const u8 io = device.addApp(AppType::Io);
    writeRegU8({slot, 0, 10}, io);
    writeRegU8({slot, 0, 14}, static_cast<u8>(ValveOutput::AnalogModule));
    writeRegU8({slot, 0, 4}, 1);
    for (const u8 module : {u8{7}, u8{8}}) {
        SCOPED_TRACE(module);
        writeRegU8({slot, 0, 9}, module);
        device.restart();
        device.step(2);
        RegAddr inUse{};
        readRegister({slot, 5, 10}, writableBytesOf(inUse));
        const RegAddr fitted = AnalogModuleRegisters{io, module}.output(0).value;
        // Below modulesPerKind, 5.10 must hold the module's own output address; from that number
        // on it must be empty, and not an address beyond the modules.
        EXPECT_EQ(inUse, module < IoRegister::modulesPerKind ? fitted : RegAddr{});
    }
}

TEST(ValveBeforeItsIoApp, FindsItAtTheStart)
{
    test::TestDevice device{addValveApps, addIoApps};
    inputs().set("valve_module_0", "on");
    // The valve is made while there is no I/O app to find. The restart gives it a second look with
    // both in place, and the single pulse on channel 4 shows that it then drives the module.
    const u8 slot = device.addApp(AppType::Valve);
    const u8 io = device.addApp(AppType::Io);
    writeRegU8({slot, 0, 10}, io);
    device.restart();
    device.step(5);
    writeRegU16({slot, 1, 10}, 500);
    writeRegU8({slot, 0, 7}, 1);
    device.step(5);
    EXPECT_EQ(regU8({slot, 0, 16}), 1);
    EXPECT_EQ(regU16(ValveModuleRegisters{io, 0}.word(ValveModuleRegisters::PulseCount, 4)), 1);
}

} // namespace
} // namespace qd
