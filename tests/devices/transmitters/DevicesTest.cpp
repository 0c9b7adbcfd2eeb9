#include "Transmitters.h"

#include "qdCommon/Files.h"

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

/// The values array holds each calibration field from here on, as the calibration fields array does from 0.
constexpr u32 firstCalibrationValue = 256;
/// A device's display items: four arrays, the first device's from the first on.
constexpr u32 itemArrays = 4;
// The array number picks the device and the part of the item, the index picks the item: the left
// text of item 1 on the eighth device is at array itemLeft + 7 * 4, index 1.
constexpr u32 itemSeconds = JmtArray::firstDisplayItem;
constexpr u32 itemLeft = itemSeconds + 1;
constexpr u32 itemRight = itemSeconds + 2;
constexpr u32 itemFormat = itemSeconds + 3;

TEST_F(Transmitters, SettingsOutlastAPowerCutAndAShorterTable)
{
    EXPECT_EQ(getApp(slot)->GetPartNumber().substr(7), "-007");
    set(TransmitterRegister::deviceCount, 200);
    // A count of 200 is cut to 8, so index 7 is the last device that the rest of the test can use.
    EXPECT_EQ(get(TransmitterRegister::deviceCount), 8u);
    EXPECT_EQ(regString(at(TransmitterRegister::deviceName.next(7))), "JMT 8");
    set(CommRegister::registerFormat, 0x41);
    set(CommRegister::protocol, 11);
    set(JmtArray::modelCode, 7, 1);
    set(JmtArray::displayItems, 7, 2);
    writeRegString(at(itemLeft + 7 * itemArrays, 1), "123456789012345");
    writeRegString(at(TransmitterRegister::deviceName.next(7)), std::string(80, 'x'));
    set(TransmitterRegister::deviceCount, 1);
    // With one device left, index 7, device 1 and display entry 3 (three values per device, so the
    // second device's first) all lie outside the table. The returned counts are unsigned, so a sum
    // of 0 means that each write was refused.
    EXPECT_EQ(set(JmtArray::valueRegister, 7, 5) + set(JmtArray::usUnits, 1, 1) + set(JmtArray::pollStatus, 1, 0) +
                  set(JmtArray::displayHold, 3, 1),
              0u);
    EXPECT_FALSE(readRegisterAs<u8>(at(JmtArray::unusedValueUnits, 3)));
    device.cutPower();
    device.boot();

    set(TransmitterRegister::deviceCount, 8);
    // The 401 shows that the refused write of 5 left nothing behind, while the settings made
    // before the table shrank came back with the larger count.
    EXPECT_THAT((std::array{get(CommRegister::protocol), get(CommRegister::registerFormat),
                            get(JmtArray::valueRegister, 7), get(JmtArray::baudCode, 7)}),
                ElementsAre(11, 0x41, 401, 8));
    EXPECT_EQ(regString(at(itemLeft + 7 * itemArrays, 1)), "1234567890123");
    EXPECT_EQ(regString(at(itemFormat + 7 * itemArrays, 1)), "7.2");
    EXPECT_EQ(regString(at(TransmitterRegister::deviceName.next(7))).size(), 64u);
    // The file is numbered from 1, and grows by 31 bytes for each display item: 116 + 2 * 31 = 178
    // for the two items set above.
    EXPECT_EQ(fileSizeOf("\\JMT-1\\JMT8.CFG"), 116u + 2 * 31);
    set(CommRegister::protocol, 5);
    EXPECT_EQ(get(CommRegister::protocol), 9u);
}

TEST_F(Transmitters, ADataFileThatIsTooShortMeansAFirstStart)
{
    // The first byte holds the device count. With 45 bytes it is believed and gives 3 devices; one
    // byte less and the whole file is ignored, which leaves the single device of a first start.
    for (const auto& [size, devices] : {std::pair{45u, 3u}, {44u, 1u}}) {
        device.shutDown();
        std::vector<u8> data(size);
        data[0] = 3;
        fileReplace("\\JMT-1\\jmtData.cfg", data);
        device.boot();
        EXPECT_EQ(get(TransmitterRegister::deviceCount), devices);
        EXPECT_EQ(regString(at(JmtArray::hostPortName, 0)), "None");
    }
}

TEST_F(Transmitters, AUnitInUseChangesOnlyByForce)
{
    getAppAs<RunStandIn>(device.addApp(AppType::OrificeRun))->sources[0] = at(TransmitterRegister::staticPressure);
    answer({250, 10, 20});
    // Of these four writes just the first shows in the units read below. The static pressure is an
    // input of the run, so it keeps unit 4, and neither 2 for the temperature nor 11 through
    // valueUnits gets in. The returned 4 does not tell them apart.
    EXPECT_EQ(set(JmtArray::unusedValueUnits, 0, UnitCode::kPa) + set(JmtArray::unusedValueUnits, 1, UnitCode::kPa) +
                  set(JmtArray::unusedValueUnits, 2, 2) + set(JmtArray::valueUnits, 1, 11),
              4u);
    EXPECT_THAT((std::array{get(JmtArray::unusedValueUnits, 0), get(JmtArray::unusedValueUnits, 1),
                            get(JmtArray::unusedValueUnits, 2)}),
                ElementsAre(0, 4, 1));
    set(JmtArray::valueUnits, 1, UnitCode::MPa);
    // No new answer has arrived, so the change of units itself converts the published values: 250
    // mbar is 25 kPa, and 10 bar is 1 MPa.
    EXPECT_FLOAT_EQ(value(0), 25);
    EXPECT_FLOAT_EQ(value(1), 1);

    set(JmtArray::unusedValueUnits, 2, UnitCode::degC);
    set(JmtArray::usUnits, 0, 1);
    device.restart();
    answer({100, 1000, 212});
    // With usUnits set, the same registers are taken as inH2O, psi and deg F, and still published
    // in the units chosen before the restart: 212 deg F gives 100 deg C.
    EXPECT_NEAR(value(0), 24.884, 0.001);
    EXPECT_NEAR(value(1), 6.8948, 0.0001);
    EXPECT_NEAR(value(2), 100, 0.0001);
}

TEST_F(Transmitters, CalibratesFromRawReadingsAndTellsTheRuns)
{
    const u8 run = device.addApp(AppType::OrificeRun);
    set(TransmitterRegister::deviceCount, 2);
    set(JmtArray::polling, 1, 1);
    // Each device has 48 calibration fields, 16 for each of its three values, so 64 is where the
    // second device's static pressure starts, which is value 4.
    constexpr u32 secondSp = 48 + 16;
    EXPECT_EQ(set(JmtArray::calibrationFields, secondSp + 1, 0), 0u)
        << "no step is taken before the device has answered";
    EXPECT_EQ(get(JmtArray::calibrationState, 4), 0x80u);

    answer({0, 1, 20}, 1);
    set(JmtArray::calibrationFields, secondSp + 1, 15);
    answer({0, 11, 20}, 1);
    writeRegister(at(JmtArray::values, firstCalibrationValue + secondSp + 5), bytesOf(165.0f));
    set(JmtArray::calibrationFields, secondSp + 15, 0);

    // The raw 20 deg C is published as 68 deg F; the pair 70, 68 shifts it by 2, hence the 70
    // expected of value 5.
    BatchCalibration bias{0, 0, 0, 1, MeterInput::Temperature, 1, {{70, 68}}};
    EXPECT_EQ(writeRegister(at(JmtArray::calibrations, 3), bytesOf(bias)), 64u);
    bias.input = MeterInput{3};
    EXPECT_EQ(writeRegister(at(JmtArray::calibrations, 3), bytesOf(bias)), 0u);
    // The run hears once of each calibration that was accepted, in order, and nothing of the one
    // refused for an input past the three that exist.
    EXPECT_THAT(getAppAs<RunStandIn>(run)->calibrated, ElementsAre(at(JmtArray::values, 4), at(JmtArray::values, 5)));

    device.restart();
    answer({0, 6, 20}, 1);
    // The points are raw 1 at 15 and raw 11 at 165, a slope of (165 - 15) / (11 - 1) = 15, so raw
    // 6 gives 15 + 5 * 15 = 90.
    EXPECT_EQ(value(4), 90);
    EXPECT_EQ(value(5), 70);
    EXPECT_EQ(regFloat(at(JmtArray::values, firstCalibrationValue + secondSp + 5)), 165);
    EXPECT_EQ(regFloat(at(JmtArray::calibrationPoints, 15 + 5 + 4)), 11);
    EXPECT_EQ(regFloat(at(JmtArray::segments, 24 + 8 + 4)), 15);
}

struct TransmitterDisplay : Transmitters {
    std::string text() const
    {
        std::string characters;
        for (u32 k = 0; k < 7; ++k) {
            // Each register carries two characters, the first in its high byte, so seven registers
            // make the 14 characters.
            const u32 word = get(JmtArray::displayText, k);
            characters += {static_cast<char>(word >> 8), static_cast<char>(word)};
        }
        return characters;
    }
};

TEST_F(TransmitterDisplay, CyclesThroughTheValuesUnlessHeld)
{
    set(JmtArray::displayEnabled, 0, 1);
    answer({250, 10, 20});
    EXPECT_THAT(pass(), Contains("1 f16 1001+7 k0 218.0 140.0"));
    EXPECT_EQ(get(JmtArray::displayRefreshDue, 0), 0u);
    for (const auto* expected : {"InH20   100.47", "PSIA    145.04", "Deg F    68.00", "InH20   100.47"}) {
        EXPECT_EQ(text(), expected);
        device.step(5);
    }
    set(JmtArray::displayHold, 2, 1);
    // Four steps from entry 0 have led round to entry 1, so seeing entry 2 here means that the
    // hold selects its entry at once, and the second round that time no longer moves it on.
    for (int i = 0; i < 2; ++i, device.step(5))
        EXPECT_EQ(text(), "Deg F    68.00");
}

TEST_F(TransmitterDisplay, ACancelledCalibrationLetsGoOfTheHeldEntry)
{
    set(JmtArray::displayEnabled, 0, 1);
    answer({250, 10, 20});
    pass();
    set(JmtArray::displayHold, 2, 1);
    device.step(5);
    EXPECT_EQ(text(), "Deg F    68.00");
    cancelJmtCalibrations();
    device.step(5);
    EXPECT_EQ(text(), "InH20   100.47");
}

TEST_F(TransmitterDisplay, ShowsItemsOfTextsAndRegisters)
{
    writeRegFloat(floatAt(0), 12.345f);
    writeRegFloat(floatAt(1), 2.5e6f);
    writeRegFloat(floatAt(2), -3e38f);
    writeRegU16(wordAt(0), 42);
    set(JmtArray::displayItems, 0, 2);
    set(itemSeconds, 1, 10);
    writeRegString(at(itemLeft, 0), "skipped");
    writeRegString(at(itemLeft, 1), "FLOW RATE");
    // Left and right get seven characters each. A format gives width and decimals, a minus aligns
    // left, and what is too long is cut, as -3e38 is to "-300000". The display's own text as a
    // source, which would otherwise read itself without end, shows blank, as does an address with
    // no app behind it.
    const std::tuple<RegAddr, std::string, std::string> cases[] = {
        {floatAt(0), "7.1", "   12.3"},
        {floatAt(0), "-128.2", "12.35  "},
        {floatAt(1), "", "2.5e+06"},
        {floatAt(2), "7.99", "-300000"},
        {wordAt(0), "5,3", "  042  "},
        {at(TransmitterRegister::deviceName), "3", "JMT    "},
        {at(JmtArray::displayText, 0), "", "       "},
        {{99, 0, 0}, "", "       "},
    };
    for (const auto& [source, format, expected] : cases) {
        writeRegString(at(itemRight, 1), formatDottedAddress(source));
        writeRegString(at(itemFormat, 1), format);
        EXPECT_EQ(text(), "FLOW RA" + expected);
    }
}

TEST_F(TransmitterDisplay, SurvivesTheTableChangingWhileItReadsAnotherApp)
{
    const u8 run = device.addApp(AppType::OrificeRun);
    // The run changes the table from inside the read that the display makes of it. The app must
    // therefore hold neither its lock nor anything that points into the old table across that
    // read.
    getAppAs<RunStandIn>(run)->whileRead = [&] { set(TransmitterRegister::deviceCount, 8); };
    set(JmtArray::displayItems, 0, 1);
    writeRegString(at(itemLeft, 0), formatDottedAddress({run, 4, 0}));
    writeRegString(at(itemRight, 0), formatDottedAddress({run, 4, 1}));
    EXPECT_EQ(get(JmtArray::displayText, 0), 0x2020u) << "the table, and the items, are new";
    // The count was 1 before, so 8 proves that the display did reach the run and the change took
    // place during the read.
    EXPECT_EQ(get(TransmitterRegister::deviceCount), 8u);
}

} // namespace
} // namespace qd::test
