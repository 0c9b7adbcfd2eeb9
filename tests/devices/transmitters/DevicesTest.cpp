#include "Transmitters.h"

#include "qdCommon/Files.h"

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;

TEST_F(Transmitters, SettingsOutlastAPowerCutAndAShorterTable)
{
    EXPECT_EQ(getApp(slot)->GetPartNumber().substr(7), "-007");
    set(255, 0, 200);
    EXPECT_EQ(get(255, 0), 8u);
    EXPECT_EQ(regString(at(214, 7)), "JMT 8");
    set(0, 12, 0x41);
    set(0, 6, 11);
    set(213, 7, 1);
    set(219, 7, 2);
    writeRegString(at(249, 1), "123456789012345");
    writeRegString(at(214, 7), std::string(80, 'x'));
    set(255, 0, 1);
    EXPECT_EQ(set(201, 7, 5) + set(208, 1, 1) + set(206, 1, 0) + set(217, 3, 1), 0u);
    EXPECT_FALSE(readRegisterAs<u8>(at(252, 3)));
    device.cutPower();
    device.boot();

    set(255, 0, 8);
    EXPECT_THAT((std::array{get(0, 6), get(0, 12), get(201, 7), get(149, 7)}), ElementsAre(11, 0x41, 401, 8));
    EXPECT_EQ(regString(at(249, 1)), "1234567890123");
    EXPECT_EQ(regString(at(251, 1)), "7.2");
    EXPECT_EQ(regString(at(214, 7)).size(), 64u);
    EXPECT_EQ(fileSizeOf("\\JMT-1\\JMT8.CFG"), 116u + 2 * 31);
    set(0, 6, 5);
    EXPECT_EQ(get(0, 6), 9u);
}

TEST_F(Transmitters, ADataFileThatIsTooShortMeansAFirstStart)
{
    for (const auto& [size, devices] : {std::pair{45u, 3u}, {44u, 1u}}) {
        device.shutDown();
        std::vector<u8> data(size);
        data[0] = 3;
        fileReplace("\\JMT-1\\jmtData.cfg", data);
        device.boot();
        EXPECT_EQ(get(255, 0), devices);
        EXPECT_EQ(regString(at(120, 0)), "None");
    }
}

TEST_F(Transmitters, AUnitInUseChangesOnlyByForce)
{
    getAppAs<RunStandIn>(device.addApp(AppType::OrificeRun))->sources[0] = at(205, 1);
    answer({250, 10, 20});
    EXPECT_EQ(set(252, 0, UnitCode::kPa) + set(252, 1, UnitCode::kPa) + set(252, 2, 2) + set(253, 1, 11), 4u);
    EXPECT_THAT((std::array{get(252, 0), get(252, 1), get(252, 2)}), ElementsAre(0, 4, 1));
    set(253, 1, UnitCode::MPa);
    EXPECT_FLOAT_EQ(value(0), 25);
    EXPECT_FLOAT_EQ(value(1), 1);

    set(252, 2, UnitCode::degC);
    set(208, 0, 1);
    device.restart();
    answer({100, 1000, 212});
    EXPECT_NEAR(value(0), 24.884, 0.001);
    EXPECT_NEAR(value(1), 6.8948, 0.0001);
    EXPECT_NEAR(value(2), 100, 0.0001);
}

TEST_F(Transmitters, CalibratesFromRawReadingsAndTellsTheRuns)
{
    const u8 run = device.addApp(AppType::OrificeRun);
    set(255, 0, 2);
    set(202, 1, 1);
    constexpr u32 secondSp = 48 + 16;
    EXPECT_EQ(set(209, secondSp + 1, 0), 0u) << "no step is taken before the device has answered";
    EXPECT_EQ(get(212, 4), 0x80u);

    answer({0, 1, 20}, 1);
    set(209, secondSp + 1, 15);
    answer({0, 11, 20}, 1);
    writeRegister(at(205, 256 + secondSp + 5), bytesOf(165.0f));
    set(209, secondSp + 15, 0);

    BatchCalibration bias{0, 0, 0, 1, MeterInput::Temperature, 1, {{70, 68}}};
    EXPECT_EQ(writeRegister(at(199, 3), bytesOf(bias)), 64u);
    bias.input = MeterInput{3};
    EXPECT_EQ(writeRegister(at(199, 3), bytesOf(bias)), 0u);
    EXPECT_THAT(getAppAs<RunStandIn>(run)->calibrated, ElementsAre(at(205, 4), at(205, 5)));

    device.restart();
    answer({0, 6, 20}, 1);
    EXPECT_EQ(value(4), 90);
    EXPECT_EQ(value(5), 70);
    EXPECT_EQ(regFloat(at(205, 256 + secondSp + 5)), 165);
    EXPECT_EQ(regFloat(at(210, 15 + 5 + 4)), 11);
    EXPECT_EQ(regFloat(at(211, 24 + 8 + 4)), 15);
}

struct TransmitterDisplay : Transmitters {
    std::string text() const
    {
        std::string characters;
        for (u32 k = 0; k < 7; ++k) {
            const u32 word = get(218, k);
            characters += {static_cast<char>(word >> 8), static_cast<char>(word)};
        }
        return characters;
    }
};

TEST_F(TransmitterDisplay, CyclesThroughTheValuesUnlessHeld)
{
    set(215, 0, 1);
    answer({250, 10, 20});
    EXPECT_THAT(pass(), Contains("1 f16 1001+7 k0 218.0 140.0"));
    EXPECT_EQ(get(216, 0), 0u);
    for (const auto* expected : {"InH20   100.47", "PSIA    145.04", "Deg F    68.00", "InH20   100.47"}) {
        EXPECT_EQ(text(), expected);
        device.step(5);
    }
    set(217, 2, 1);
    for (int i = 0; i < 2; ++i, device.step(5))
        EXPECT_EQ(text(), "Deg F    68.00");
}

TEST_F(TransmitterDisplay, ACancelledCalibrationLetsGoOfTheHeldEntry)
{
    set(215, 0, 1);
    answer({250, 10, 20});
    pass();
    set(217, 2, 1);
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
    set(219, 0, 2);
    set(220, 1, 10);
    writeRegString(at(221, 0), "skipped");
    writeRegString(at(221, 1), "FLOW RATE");
    const std::tuple<RegAddr, std::string, std::string> cases[] = {
        {floatAt(0), "7.1", "   12.3"},  {floatAt(0), "-128.2", "12.35  "}, {floatAt(1), "", "2.5e+06"},
        {floatAt(2), "7.99", "-300000"}, {wordAt(0), "5,3", "  042  "},     {at(214, 0), "3", "JMT    "},
        {at(218, 0), "", "       "},     {{99, 0, 0}, "", "       "},
    };
    for (const auto& [source, format, expected] : cases) {
        writeRegString(at(222, 1), formatDottedAddress(source));
        writeRegString(at(223, 1), format);
        EXPECT_EQ(text(), "FLOW RA" + expected);
    }
}

TEST_F(TransmitterDisplay, SurvivesTheTableChangingWhileItReadsAnotherApp)
{
    const u8 run = device.addApp(AppType::OrificeRun);
    getAppAs<RunStandIn>(run)->whileRead = [&] { set(255, 0, 8); };
    set(219, 0, 1);
    writeRegString(at(221, 0), formatDottedAddress({run, 4, 0}));
    writeRegString(at(222, 0), formatDottedAddress({run, 4, 1}));
    EXPECT_EQ(get(218, 0), 0x2020u) << "the table, and the items, are new";
    EXPECT_EQ(get(255, 0), 8u);
}

} // namespace
} // namespace qd::test
