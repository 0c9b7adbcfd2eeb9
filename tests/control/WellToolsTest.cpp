#include "comm/CommApps.h"
#include "control/HeldInput.h"
#include "control/NewestFirst.h"
#include "control/PassSources.h"
#include "control/Turner.h"
#include "control/ValveCommand.h"
#include "framework/AppTable.h"
#include "io/IoApps.h"
#include "io/IoRegisters.h"
#include "support/Glossary.h"
#include "support/TestDevice.h"
#include "system/SystemApps.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(NewestFirst, TheOldestFallsOffAndOtherFieldsStay)
{
    using Entry = std::pair<int, int>;
    std::vector<Entry> log = {{1, 10}, {2, 20}, {3, 30}};
    pushNewest(log, Entry{4, 40});
    shiftFields(std::span(log), &Entry::second);
    EXPECT_THAT(log, ElementsAre(Entry{4, 0}, Entry{1, 40}, Entry{2, 10}));

    log.clear();
    pushNewest(log, Entry{});
    shiftFields(std::span(log), &Entry::second);
    EXPECT_TRUE(log.empty());
}

TEST(Turner, GivesTheCriticalRateOrNone)
{
    TurnerInputs well{
        .pressurePsi = 400, .temperatureRankine = 580, .compressibility = 0.9f, .tubingDiameterInches = 1.995f};
    const TurnerRate rate = turnerRate(well);
    EXPECT_NEAR(rate.gasDensityLbmPerFt3, 1.24092, 1e-5);
    EXPECT_NEAR(rate.velocityFtPerS, 13.6022, 1e-3);
    EXPECT_NEAR(fromMmscfPerDay(rate.rateMmscfPerDay, FlowUnits::McfPerDay), 696.16, 0.05);

    for (const float pressure : {0.0f, -5.0f, 30000.0f}) {
        well.pressurePsi = pressure;
        EXPECT_THAT(turnerRate(well), FieldsAre(rate.areaFt2, testing::_, 0, 0)) << pressure;
    }
    EXPECT_THAT(turnerRate({.pressurePsi = 400}), FieldsAre(0, 0, 0, 0));
}

TEST(ValveWords, ACommandClaimsTheValveAndKeepsItsOptions)
{
    const ValveWords words{.mode = 0x9084, .features = 0x2800};
    EXPECT_THAT(words.commanded(ValveCommand::RampClose), FieldsAre(0x1097, 0x2E01));
    EXPECT_THAT(words.commanded(ValveCommand::TakeControl), FieldsAre(0x9084, 0x2E01));
    EXPECT_THAT(words.commanded(ValveCommand::TakeControl).commanded(ValveCommand::ReleaseControl),
                FieldsAre(0x9084, 0x2801));
    EXPECT_THAT(words.commanded(ValveCommand::StepOpen), FieldsAre(0x9084, 0x2800));
}

TEST(HeldInput, KeepsItsValueWhileThatInputIsCalibrated)
{
    test::TestDevice device{addSystemApps, addIoApps};
    const u8 io = device.addApp(AppType::Io);
    const RegAddr pressure = IoRegister::staticPressure.in(io);
    writeRegister(test::glossary::systemApp::inputUnderCalibration, bytesOf(pressure));

    float value = -7;
    EXPECT_TRUE(readUnlessHeld(pressure, value));
    EXPECT_FALSE(readUnlessHeld({}, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(readUnlessHeld(IoRegister::temperature.in(io), value));
    EXPECT_NE(value, -7);
}

/// A pass of the system app over two inputs of an I/O app.
class HeldInputPass : public testing::Test {
protected:
    static void calibrate(RegAddr input)
    {
        writeRegister(test::glossary::systemApp::inputUnderCalibration, bytesOf(input));
    }
    /// True when the pass finds `source` held; `value` is -7 unless it was read.
    bool read(RegAddr source, float& value)
    {
        value = -7;
        return readUnlessHeld(*system, sources, source, value);
    }

    test::TestDevice device{addSystemApps, addIoApps};
    const u8 io = device.addApp(AppType::Io);
    const RegAddr pressure = IoRegister::staticPressure.in(io);
    const RegAddr temperature = IoRegister::temperature.in(io);
    const AppRef system = getApp(0);
    PassSources sources;
};

TEST_F(HeldInputPass, SeesTheHoldAsTheLongWayDoes)
{
    for (const RegAddr calibrated : {pressure, RegAddr{}, pressure}) {
        calibrate(calibrated);
        sources.startPass();
        float value = 0;
        EXPECT_EQ(read(pressure, value), !isNullRegAddr(calibrated));
        EXPECT_EQ(value, isNullRegAddr(calibrated) ? regFloat(pressure) : -7);
        EXPECT_FALSE(read(temperature, value));
        EXPECT_EQ(value, regFloat(temperature));
    }
}

// A calibration is begun and ended from other threads, at any moment of a pass: each source is judged as it is
// read, so that no value taken while its input is calibrated reaches the controller.
TEST_F(HeldInputPass, ACalibrationBegunOrEndedDuringThePassCountsFromTheNextSource)
{
    for (const auto& [before, during] : {std::pair{RegAddr{}, pressure}, std::pair{pressure, RegAddr{}}}) {
        calibrate(before);
        sources.startPass();
        float value = 0;
        EXPECT_FALSE(read(temperature, value));
        calibrate(during);
        const bool held = !isNullRegAddr(during);
        EXPECT_EQ(read(pressure, value), held);
        EXPECT_EQ(value, held ? -7 : regFloat(pressure));
    }
}

/// Holding array `array` of the app in `slot`, of three registers of the type, the third of which is `value`.
void holdingArray(u8 slot, u8 array, RegType type, float value = 0)
{
    writeRegU16({slot, 255, 255}, array + 1);
    writeRegU16({slot, 255, array}, 3);
    ASSERT_EQ(writeRegU8({slot, 253, array}, type), 1u);
    if (type == RegTypeFLOAT) {
        ASSERT_NE(writeRegFloat({slot, array, 2}, value), 0u);
    }
}

// A pass whose setting now names another register, or whose reads come in another order, or whose app has left its
// slot or given it to another kind of app, reads what the long way reads.
TEST(PassSources, FollowsWhatTheSettingsAndTheAppTableName)
{
    test::TestDevice device{addSystemApps, addIoApps, addCommApps};
    const u8 io = device.addApp(AppType::Io);
    const RegAddr threshold{0, 10, 3}; // the battery voltage at which the device sleeps
    const RegAddr temperature = IoRegister::temperature.in(io);
    ASSERT_NE(regFloat(threshold), regFloat(temperature));

    PassSources sources;
    const auto pass = [&](std::vector<RegAddr> reads) {
        sources.startPass();
        for (const RegAddr read : reads)
            EXPECT_EQ(sources.read<float>(read), readRegisterAs<float>(read)) << read.app << '.' << read.index;
    };
    pass({threshold, temperature});
    pass({temperature, threshold});
    pass({temperature, temperature, threshold});
    device.removeApp(io);
    pass({temperature, threshold});
    EXPECT_EQ(sources.read<float>(temperature), std::nullopt);
    const u8 again = device.addApp(AppType::Io);
    ASSERT_EQ(again, io);
    pass({temperature, threshold});

    // Another kind of app in the slot, whose array of that number holds something else.
    device.removeApp(io);
    ASSERT_EQ(device.addApp(AppType::HoldingRegisters), io);
    holdingArray(io, IoRegister::AnalogInputs, RegTypeFLOAT, -40.25f);
    pass({temperature, threshold});
    EXPECT_EQ(sources.read<float>(temperature), -40.25f);
}

// A setting may name a holding register that refers to the input, the holding array may be given another type or
// size at any time, and the app that the reference names may be replaced: each pass reads what is there then.
TEST(PassSources, FollowsAReferenceAndAnArrayRetyped)
{
    test::TestDevice device{addSystemApps, addIoApps, addCommApps};
    const u8 holding = device.addApp(AppType::HoldingRegisters);
    const u8 other = device.addApp(AppType::HoldingRegisters);
    holdingArray(holding, 0, RegTypeREGISTER);
    holdingArray(other, 0, RegTypeFLOAT, 7.5f);
    const RegAddr setting{holding, 0, 0};
    const RegAddr threshold{0, 10, 3}; // the battery voltage at which the device sleeps
    const RegAddr input{other, 0, 2};
    ASSERT_NE(regFloat(threshold), 0);

    PassSources sources;
    const auto pass = [&] {
        sources.startPass();
        return sources.read<float>(setting);
    };
    const auto refer = [&](RegAddr to) { ASSERT_NE(writeRegister(setting, bytesOf(to)), 0u); };
    refer(threshold);
    EXPECT_EQ(pass(), regFloat(threshold));
    refer(input);
    EXPECT_EQ(pass(), 7.5f);

    writeRegU8({holding, 253, 0}, RegTypeFLOAT);
    writeRegFloat(setting, 123.5f);
    EXPECT_EQ(pass(), 123.5f);
    writeRegU16({holding, 255, 0}, 0);
    EXPECT_EQ(pass(), std::nullopt);
    holdingArray(holding, 0, RegTypeREGISTER);
    refer(input);
    EXPECT_EQ(pass(), 7.5f);

    device.removeApp(other);
    EXPECT_EQ(pass(), std::nullopt);
    ASSERT_EQ(device.addApp(AppType::HoldingRegisters), other);
    holdingArray(other, 0, RegTypeFLOAT, -40.25f);
    EXPECT_EQ(pass(), -40.25f);
}

} // namespace
} // namespace qd
