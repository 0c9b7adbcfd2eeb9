/*
 * Drives one metering run through its registers and checks what it makes of its inputs. A test
 * sets a source's value and status, or points one of the run's address registers at another
 * source, then steps the device by whole seconds and reads back statuses, used values, alarm
 * bytes, contacts and event codes. The device keeps its state between steps, so the order of rows
 * and steps decides what counts as a last good reading or an elapsed delay. Some tests call the
 * analysis, addressing, density and label functions directly, without stepping a device.
 */
#include "measurement/IoPoints.h"
#include "measurement/MeterRig.h"
#include "measurement/UnitSystem.h"
#include "measurement/VolumeUnitLabels.h"
#include "support/Glossary.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class InputsTest : public MeterTest {
protected:
    std::vector<int> eventsIn(u32 seconds)
    {
        return eventsOf([&] { device.step(seconds); });
    }
    /// Wires contact 1 to an output that is off.
    RegAddr useContact(u16 options)
    {
        // The output is written off before the run points at it, so a later 1 shows that the
        // contact acted.
        const RegAddr output{io, StandInApp::digitals, 0};
        writeRegU8(output, 0);
        writeRegisterV(run, 4, 5, output);
        writeRegU16(at(1, 10), options);
        return output;
    }
};

TEST_F(InputsTest, ReadingsGetTheirStatusAndSubstitutes)
{
    // The rows run in order on one device, and a failed pressure takes what earlier rows left: the
    // second row's 3000 comes from the first, the fifth row's 50 from the fourth. Source status
    // 0x8001 marks a gauge reading, so 50 is used as 50 + 14.73 = 64.73. A failed temperature
    // falls back on the fixed 60, even right after a good -5.
    const struct {
        bool pressure;
        float reading;
        u16 source, status;
        float used;
    } cases[] = {
        // A pressure that its source disowns, failed or not valid, gives way to the last good one.
        {true, 3000, 0x0001, 0x4002, 3000},
        {true, 50, 0x0005, 0x4004, 3000},
        {true, -2, 0x0001, 0x4009, 0},
        {true, 50, 0x0001, 0x4000, 50},
        {true, 0, 0x0005, 0x4004, 50},
        {true, 70, 0x0000, 0x0000, 50},
        {true, 50, 0x8001, 0xC000, 64.73f},
        // A reading that is no number has failed, though its source calls it good (the gauge bit stays from above).
        {true, NAN, 0x0001, 0x8004, 64.73f},
        {true, INFINITY, 0x0001, 0x8004, 64.73f},
        {true, 50, 0x8001, 0xC000, 64.73f},
        {false, 1200, 0x0001, 0x4004, 60},
        {false, -5, 0x0001, 0x4001, -5},
        {false, NAN, 0x0001, 0x0004, 60},
        {false, -INFINITY, 0x0001, 0x0004, 60},
    };
    for (const auto& c : cases) {
        setAnalog(c.pressure ? pressureInput : temperatureInput, c.reading, c.source);
        device.step();
        EXPECT_EQ(regU16(at(1, c.pressure ? 20 : 21)), c.status) << c.reading;
        EXPECT_FLOAT_EQ(regFloat(at(3, c.pressure ? 87 : 88)), c.used);
        EXPECT_EQ(regU8(at(0, 4)), c.status & 4 ? (c.pressure ? 0x40 : 0x80) : 0);
    }
}

// A register that cannot be read gives no reading: a failed input, with the last good pressure and the fixed
// temperature standing in, never a measurement of 0.
TEST_F(InputsTest, ASourceThatCannotBeReadIsAFailedInput)
{
    const struct {
        const char* what;
        RegAddr source;
    } sources[] = {
        {"an app that is gone", {200, StandInApp::analogs, 0}},
        {"an index beyond its array", {io, StandInApp::analogs, 60000}},
        {"a text register", at(5, 0)},
    };
    for (const auto& [what, source] : sources) {
        for (const bool pressure : {true, false}) {
            SCOPED_TRACE(testing::Message() << what << (pressure ? ", pressure" : ", temperature"));
            writeRegisterV(run, 4, pressure ? 0 : 2, source);
            device.step();
            EXPECT_EQ(regU16(at(1, pressure ? 20 : 21)), 0x0004);
            EXPECT_FLOAT_EQ(regFloat(at(3, pressure ? 87 : 88)), pressure ? 100 : 60);
            EXPECT_EQ(regU8(at(0, 4)), pressure ? 0x40 : 0x80);
            // The good source is restored and read once because the alarm byte is compared whole:
            // a pressure still failed would add its 0x40 to the temperature's 0x80.
            writeRegisterV(run, 4, pressure ? 0 : 2, pressure ? pressureInput : temperatureInput);
            device.step();
        }
    }
}

// Whatever the kind of register, a reading is its value; only a status float of its own brings a status with it.
TEST_F(InputsTest, AReadingIsTheSourcesValueWithOnlyItsOwnStatus)
{
    const RegAddr digital{io, StandInApp::digitals, 0};
    setAnalog(pressureInput, 12.5f, 0x0005);
    writeRegFloat(at(3, 78), 450);
    writeRegU8(digital, 3);
    const struct {
        const char* what;
        RegAddr source;
        float value;
        u16 status;
    } cases[] = {
        {"a status float", pressureInput, 12.5f, 0x0005},
        {"a float", at(3, 78), 450, StatusFloat::good},
        {"a byte", digital, 3, StatusFloat::good},
        {"a reference to a status float", at(4, 0), 12.5f, StatusFloat::good},
        {"a text register", at(5, 0), 0, sourceFailed},
    };
    for (const auto& [what, source, value, status] : cases) {
        const StatusFloat reading = readInputSource(source);
        const float readValue = reading.value;
        EXPECT_FLOAT_EQ(readValue, value) << what;
        EXPECT_EQ(u16{reading.status}, status) << what;
    }
}

// A run that has had no good pressure yet, such as one whose transmitter has failed since it was commissioned, falls
// back on its fixed pressure: at 0 psia it would measure nothing.
TEST_F(InputsTest, APressureFailedBeforeAnyGoodReadingGivesWayToTheFixedOne)
{
    // A last good pressure of 0 counts as none, so the fixed 450 is used.
    meter().data_.pressure.lastGood = 0;
    writeRegFloat(at(3, 78), 450);
    setAnalog(pressureInput, 50, 0x0004);
    device.step();
    EXPECT_EQ(regU16(at(1, 20)), 0x0004);
    EXPECT_FLOAT_EQ(regFloat(at(3, 87)), 450);
}

TEST_F(InputsTest, SevenFailingSecondsHoldTheInputsAndSevenGoodOnesFreeThem)
{
    setAnalog(pressureInput, 100, 0);
    EXPECT_THAT(eventsIn(6), IsEmpty());
    EXPECT_THAT(eventsIn(1), ElementsAre(50, 165));
    EXPECT_EQ(meter().GetStatus(), 5);
    // A hold caused by a failing input cannot be released by hand: the 0 written reads back as 1.
    writeRegU8(at(0, 3), 0);
    EXPECT_EQ(regU8(at(0, 3)), 1);

    setAnalog(pressureInput, 200);
    EXPECT_THAT(eventsIn(6), IsEmpty());
    // The held 100 stays in use until the seventh good second; the release then logs held less
    // live, 100 - 200 = -100.
    EXPECT_EQ(regFloat(at(3, 87)), 100);
    EXPECT_THAT(eventsIn(1), ElementsAre(50, 165));
    EXPECT_EQ(event(1).newValue.as<float>(), -100);
}

TEST_F(InputsTest, AHoldEndsWithItsTimeOrWithTheTechniciansConnection)
{
    writeRegU32(at(2, 12), 20);
    writeRegU8(at(0, 3), 1);
    EXPECT_THAT(eventsIn(20), IsEmpty());
    EXPECT_THAT(eventsIn(1), ElementsAre(165));

    // This hold has run only 3 of its 20 seconds, so what ends it is the clearing of sleepDisable,
    // not the time.
    writeRegU8(test::glossary::systemApp::sleepDisable, 1);
    writeRegU8(at(0, 3), 1);
    EXPECT_THAT(eventsIn(3), IsEmpty());
    writeRegU8(test::glossary::systemApp::sleepDisable, 0);
    EXPECT_THAT(eventsIn(1), ElementsAre(165));
}

TEST_F(InputsTest, TheNoFlowInputStopsTheFlow)
{
    const RegAddr input{io, StandInApp::digitals, 1};
    writeRegisterV(run, 4, 4, input);
    // Rows are action, input, expected state and whether flow stops. Action 0 ignores a closed
    // input, 1 trips on a closed one, 2 on an open one, and 8 sets the state without stopping
    // flow.
    for (const auto [action, closed, state, stops] :
         {std::array{0, 1, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0}, {2, 0, 1, 1}, {8, 0, 1, 0}}) {
        writeRegU8(at(0, 49), action);
        writeRegU8(input, closed);
        device.step(2);
        EXPECT_EQ(regU8(at(0, 50)), state) << action;
        EXPECT_EQ(regU32(at(9, 1)), state * 0x200u + stops * 0x800u) << action;
    }
}

TEST_F(InputsTest, AContactTripsOnALastingAlarmAndOnCommand)
{
    const RegAddr output = useContact(0x10 | 0x40);
    // One second of alarm leaves the output off, while two in a row trip it. Once the alarm is
    // gone the output stays on for six seconds and drops on the seventh.
    setAnalog(pressureInput, 3000);
    device.step();
    setAnalog(pressureInput, 100);
    device.step(3);
    EXPECT_EQ(regU8(output), 0);

    setAnalog(pressureInput, 3000);
    device.step(2);
    EXPECT_EQ(regU8(output), 1);
    setAnalog(pressureInput, 100);
    device.step(6);
    EXPECT_EQ(regU8(output), 1);
    device.step();
    EXPECT_EQ(regU8(output), 0);

    // The pressure is still a normal 100 here, so it is this write that turns the output on at the
    // next second.
    writeRegU8(at(0, 45), 0);
    device.step();
    EXPECT_EQ(regU8(output), 1);
}

TEST_F(InputsTest, AContactPulsesAtItsVolumeSetPoint)
{
    const RegAddr output = useContact(0x80 | 0x40);
    // At 0.01 a second the set point lies between the volumes after 19 and 20 seconds, 0.19 and
    // 0.20. The excess, 0.20 - 0.195 = 0.005, stays in the accumulated volume.
    writeRegFloat(at(3, 69), 0.195f);
    device.step(19);
    EXPECT_EQ(regU8(output), 0);
    device.step();
    EXPECT_EQ(regU8(output), 1);
    EXPECT_NEAR(regFloat(at(3, 85)), 0.005, 1e-5);
    device.step(5);
    EXPECT_EQ(regU8(output), 1);
    device.step();
    EXPECT_EQ(regU8(output), 0);
}

TEST_F(InputsTest, LiveAnalysesAreTakenOnceAndAveragedOverTheirPeriod)
{
    const u8 analyser = device.addApp(AppType::ThermsMaster);
    const auto offer = [&](u32 identifier, float stream, float heatingValue) {
        writeRegFloat({analyser, 110, 23}, heatingValue);
        writeRegFloat({analyser, 110, 42}, stream);
        writeRegU32({analyser, StandInApp::identifiers, 1}, identifier);
    };
    const auto heatingValue = [&](bool inError) {
        // Merging into a copy leaves the run's stored analysis as it was.
        GasAnalysis analysis = meter().config_.analysis;
        EXPECT_EQ(meter().MergeLiveAnalysis(analysis), inError);
        return analysis[AnalysisItem::HeatingValue];
    };
    writeRegU8(at(0, 66), analyser);
    writeRegU16(at(1, 14), 1);
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 41), 2); }), ElementsAre(8, 16, 189));
    EXPECT_EQ(regU8(at(6, 1)), 0x20);
    writeRegU16(at(1, 5), 60);
    offer(77, 2, 1020);
    EXPECT_THAT(eventsIn(3), ElementsAre(102));
    // Stream 3 is not the one followed, so its 500 must stay out: (1020 + 1040) / 2 = 1030, where
    // all three would average 853.3.
    offer(78, 3, 500);
    device.step(3);
    offer(79, 2, 1040);
    device.step(3);
    EXPECT_EQ(heatingValue(false), 1030);

    // Two periods without a new analysis raise the error, yet the old average is still merged
    // until the write to (1,15) below brings back the stored 1000.
    device.step(120);
    EXPECT_EQ(heatingValue(true), 1030);
    EXPECT_THAT(eventsOf([&] { writeRegU16(at(1, 15), 1); }), ElementsAre(9));
    EXPECT_EQ(heatingValue(true), 1000);

    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 41), 0); }), ElementsAre(8, 102, 16, 189));
    EXPECT_EQ(regU8(at(0, 20)), 0x10);

    // Without a period the averages are each analysis as it comes, not the mean of those so far.
    writeRegU8(at(0, 41), 2);
    writeRegU16(at(1, 5), 0);
    // A running mean would give 1030 at the second row and 1040 at the third.
    for (const auto& [identifier, value] : {std::pair{80u, 1020.0f}, {81, 1040}, {82, 1060}}) {
        offer(identifier, 2, value);
        device.step(2);
        EXPECT_EQ(meter().data_.live.averages[AnalysisItem::HeatingValue], value);
    }
}

TEST(LiveAnalysis, HexanesPlusIsSplitOrLeavesARemainder)
{
    LiveAnalysisRecord record{};
    // The 2 in item 22 is shared over items 12 to 14, and the shares add up to it: 0.94932 +
    // 0.7068 + 0.34388 = 2.
    record[22] = 2;
    splitHexanesPlus(108, record);
    EXPECT_THAT(std::span(record).subspan(12, 5), ElementsAre(0.94932f, 0.7068f, 0.34388f, 0, 0));

    record = {};
    // These four items already account for 0.95 of the 1, so nothing is split and the remaining
    // 0.05 goes to item 16.
    std::ranges::copy(std::array{0.4f, 0.3f, 0.2f, 0.05f}, &record[12]);
    record[22] = 1;
    splitHexanesPlus(108, record);
    EXPECT_NEAR(record[16], 0.05, 1e-6);
}

TEST_F(InputsTest, AChangeOfUnitsReachesTheSourcesAndRestartsTheData)
{
    const RegAddr transmitter{device.addApp(AppType::Transmitters), 205, 2};
    writeRegisterV(run, 4, 2, transmitter);
    EXPECT_THAT((values[{transmitter.app, 253, 2}]), ElementsAre(UnitCode::degF, 0, 0, 0, 0));

    writeRegU8(at(16, 2), UnitCode::bar);
    EXPECT_THAT((values[{io, 9, 67}]), ElementsAre(UnitCode::bar, 0, 0, 0, 0));
    EXPECT_EQ(regU16(at(1, 17)), 0);
    EXPECT_EQ(regFloat(at(3, 75)), 0);

    const AppLock lock(meter());
    // The last field is hexadecimal and lands low byte first, so 2a00 becomes 0, 0x2A, 0, 0. The
    // refused rows below lack a field or begin with 128 or -1.
    EXPECT_EQ(meter().ParseUnitsRow("5,3,0,2a00", false), 7u);
    EXPECT_THAT((values[{transmitter.app, 253, 2}]), ElementsAre(UnitCode::degC, 0, 0x2A, 0, 0));
    for (const char* bad : {"5,3,0", "128,3,0,0", "-1,3,0,0", ""})
        EXPECT_EQ(meter().ParseUnitsRow(bad, false), 0u) << bad;
}

TEST_F(InputsTest, PointParametersLieWhereTheBoardKeepsThem)
{
    const auto place = [](RegAddr input, IoBoard board) {
        return std::pair<int, int>(getIoPointParamArray(input, board), getIoPointParamIndex(input, 5, board));
    };
    // Each point has 16 parameters: parameter 5 of point 3 is at 3 * 16 + 5 = 53. This board's
    // array starts one block later, giving 69, and the transmitter's point 1 gives 16 + 5 = 21.
    EXPECT_EQ(place({io, 40, 3}, thisIoBoard), std::pair(40, 69));
    EXPECT_EQ(place({io, 4, 0x1003}, IoBoard::ParametersInArray5), std::pair(5, 0x1000 + 53));
    EXPECT_EQ(place({device.addApp(AppType::Transmitters), 205, 1}, thisIoBoard), std::pair(209, 21));
    EXPECT_EQ(getIoPointParamArray(at(3, 0)), 0);
}

TEST(GasDensity, FollowsTheRealGasLawInEveryUnitSystem)
{
    const GasConditions base{60, 14.73f, 0.99959f};
    EXPECT_NEAR(gasDensity(UnitSystem::Us, base, 0.6f), 0.0459172651, 1e-7);
    EXPECT_NEAR(gasDensity(UnitSystem::Metric, {15.5556f, 101.5598f, 0.99959f}, 0.6f), 0.0459172651 * 16.018463, 1e-5);
    EXPECT_NEAR(relativeDensityFromDensity(UnitSystem::Us, base, 0.0459172651f), 0.6, 1e-6);
    const DensityChoices calculated{DensitySource::RelativeDensity, 1, 2, 3};
    // Ten times the base pressure and half the compressibility at the same temperature give 10 *
    // 0.998 / 0.499 = 20 times the base density.
    EXPECT_NEAR(flowingDensity(UnitSystem::Us, base, 0.6f, 0.998f, {60, 147.3f, 0.499f}, calculated, true),
                0.0459172651 * 20, 1e-5);
}

TEST(VolumeUnitLabels, NameMultiplierAndTimeBase)
{
    TubeConfig config{};
    config.unitOptions.word = 0xCD;
    std::vector<std::string> labels;
    for (u32 selector = 0; selector < 5; ++selector)
        labels.push_back(buildSuVolumeUnitLabel(config, selector));
    EXPECT_THAT(labels, ElementsAre("MSCF/Day", "MSCF", "MMACF/Day", "MMACF", ""));
}

} // namespace
} // namespace qd::test
