#include "SimulatedMeter.h"
#include "comm/CommApps.h"
#include "devices/coriolis/CoriolisApps.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"
#include "support/Glossary.h"

#include <cmath>

namespace qd::test {
namespace {

using namespace glossary::coriolisInterface;
using testing::Contains;

constexpr double kgPerLbm = 0.45359237;
constexpr u32 limitMetBit = 0x10000;

/// The Coriolis run's own values, of its meter settings and values.
namespace run {
constexpr AppRegister flowRate{7, 6};                    ///< f32, MSCF a day
constexpr AppRegister todayVolume{7, 7};                 ///< f32
constexpr AppRegister accumulatedVolume{7, 8};           ///< f32
constexpr AppRegister basePressure{7, 15};               ///< f32, psia
constexpr AppRegister baseTemperature{7, 16};            ///< f32, deg F
constexpr AppRegister periodVolume{7, 33};               ///< f32, SCF
constexpr AppRegister baseDensity{7, 38};                ///< f32
constexpr AppRegister periodEnergy{7, 46};               ///< f32, Btu
constexpr AppRegister accumulatedMass{7, 73};            ///< f32
constexpr AppRegister todayMass{7, 74};                  ///< f32
constexpr AppRegister massRate{7, 83};                   ///< f32, lbm an hour
constexpr AppRegister periodUncorrectedMass{7, 84};      ///< f32, lbm
constexpr AppRegister accumulatedUncorrectedMass{7, 85}; ///< f32
} // namespace run

/// A Coriolis run M whose mass comes from device 0 of the interface app C, which polls a transmitter at station 1 on
/// "COM1:" that reads 24 lb/s and 0.05 lb/ft3: at 500 psia and 68 deg F, G 0.6, 1000 Btu/SCF, base 14.73 psia and
/// 60 deg F, no Fpv, a period of 10 s, flow periods of 5 s and log periods of 60 s. The transmitter's pressure effect
/// is 0.005 % a psi from a calibration at 100 psig.
///
/// Expected figures are from an independent calculation: the gas law for the base density, the mass over
/// 1 - (500 - 14.73 - 100) x 0.005 % for the pressure effect, and that mass over the base density for the volume.
struct WithRun : RunFixture {
    WithRun() : RunFixture(library, AppType::CoriolisRun)
    {
        device.options().serialLines["COM1"] = linePath;
        device.restart();
        awaitMeasurement();
        meter.setFloat(245, 0);
        meter.setFloat(247, 24);
        meter.setFloat(249, 0.05f);
        writeRegString(glossary::commApp::portName.in(interface), "COM1:");
        writeRegU8(scanEnabled.in(interface), 1);
        setOfInterface(pressureEffect, 0.005f);
        setOfInterface(calibrationPressure, 100);

        EXPECT_EQ(writeRegister(at(CoriolisRunRegister::flowRegister), bytesOf(forwardMassFlow.in(interface))),
                  sizeof(RegAddr));
        setUpCoriolisRun([this](u32 array, u32 index, double value) { set(array, index, value); });
        set(run::basePressure, 14.73);
        set(run::baseTemperature, 60);
    }

    static void library(AppCatalog& catalog)
    {
        addCommApps(catalog);
        addCoriolisApps(catalog);
        addCoriolisRunApps(catalog);
    }

    void setOfInterface(AppRegister item, float value) { EXPECT_NE(writeRegFloat(item.in(interface), value), 0u); }
    float ofInterface(AppRegister item) const { return regFloat(item.in(interface)); }

    /// Two whole calculation periods at the present settings.
    void settle()
    {
        stepToEndOf(10);
        device.step(10);
    }

    SuCoriolisLogTail logTail(u32 age) const
    {
        return load<SuCoriolisLogTail>(bytesAt(TubeArray::LogsByAge, age), sizeof(TubeLogRecord));
    }

    TempFolder lines;
    const std::string linePath = lines.path() + "/ttyUSB0";
    SimulatedMeter meter{linePath};
    u8 interface = device.addApp(AppType::CoriolisInterface);
};

TEST_F(WithRun, SetsTheTransmitterUpPollsItAndMeasuresEachPeriod)
{
    ASSERT_TRUE(device.stepUntil([&] { return ofInterface(massFlowRate) == 24; }, 5));
    // The first pass sends the units that the start asked for, and the periodic read waits for the next one, so as
    // to come in those units.
    const auto heard = meter.requests();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "f16 38+2 0050 005E") << "lb/s and lb/ft3";
    EXPECT_EQ(heard[1], "f3 244+6");
    meter.forget();
    device.step(10);
    EXPECT_EQ(meter.requests(), std::vector<std::string>(10, "f3 244+6")) << "one read a second";
    EXPECT_NEAR(ofInterface(forwardMassFlow), 10.886208, 1e-5);

    const struct {
        float poundsPerSecond;
        double relativeDensity, basePsia, baseDegF;
        float effect, calibrationPsig;
        double density, lbm, scf, lbmPerHour; // of a period
    } cases[]{
        {24, 0.6, 14.73, 60, 0.005f, 100, 0.7355214167, 239.9998042, 5329.470694, 88096.98581},
        {0.5, 0.56, 14.696, 59, -0.004f, 0, 0.686222594, 4.999995921, 119.0250531, 1835.62957},
        {28, 0.85, 14.73, 60, 0.01f, 300, 1.041988674, 279.9997716, 4385.682366, 102702.6905},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.poundsPerSecond << " lb/s, G " << c.relativeDensity);
        meter.setFloat(247, c.poundsPerSecond);
        set(TubeRegister::relativeDensity, c.relativeDensity);
        set(run::basePressure, c.basePsia);
        set(run::baseTemperature, c.baseDegF);
        setOfInterface(pressureEffect, c.effect);
        setOfInterface(calibrationPressure, c.calibrationPsig);
        settle();
        EXPECT_THAT(get(run::baseDensity), WithinPpm(c.density, 20));
        EXPECT_THAT(get(run::periodUncorrectedMass), WithinPpm(c.lbm, 20));
        EXPECT_THAT(get(run::periodVolume), WithinPpm(c.scf, 20));
        EXPECT_THAT(get(run::periodEnergy), WithinPpm(c.scf * 1000, 20)); // Btu
        EXPECT_THAT(get(run::massRate), WithinPpm(c.lbmPerHour, 20));
        EXPECT_THAT(get(run::flowRate), WithinPpm(c.scf * 360 * 24 / 1000, 20)); // MSCF a day
    }
}

TEST_F(WithRun, LogsTheMinuteAndTotalsTheClosedRecords)
{
    stepToEndOf(60);
    device.step(60);
    const TubeLogRecord log = logRecord(0);
    EXPECT_EQ(bytesAt(TubeArray::LogsByAge, 0).size(), 70u);
    EXPECT_TRUE(isIntact(log));
    EXPECT_EQ(log.periodSeconds, 60);
    EXPECT_THAT(logTail(0).values.mass, WithinPpm(0.7341415484, 20)); // US tons
    EXPECT_THAT(log.volume, WithinPpm(31.97682416, 20));              // MSCF
    EXPECT_THAT(log.energy, WithinPpm(31976.82416, 20));              // MBtu

    const auto totals = [this] {
        return std::array{get(run::accumulatedMass), get(run::todayMass), get(run::accumulatedVolume),
                          get(run::todayVolume)};
    };
    const auto before = totals();
    device.step(120);
    meter.setFloat(247, 0);
    device.step(70);
    double mass = 0, volume = 0;
    for (u32 age = 0; age < 3; ++age) {
        mass += logTail(age).values.mass;
        volume += logRecord(age).volume;
    }
    EXPECT_EQ(logRecord(0).flowSeconds, 0);
    const auto after = totals();
    EXPECT_THAT(after[0] - before[0], WithinPpm(mass, 20));
    EXPECT_THAT(after[1] - before[1], WithinPpm(mass, 20));
    EXPECT_THAT(after[2] - before[2], WithinPpm(volume, 20));
    EXPECT_THAT(after[3] - before[3], WithinPpm(volume, 20));
}

TEST_F(WithRun, ABadOrSilentTransmitterChangesWhatItShould)
{
    writeRegU16(glossary::commApp::replyTimeout.in(interface), 100);
    settle();
    for (const float bad : {NAN, INFINITY, 1.57e31f, -1.57e31f}) {
        SCOPED_TRACE(bad);
        stepToEndOf(10);
        meter.setFloat(247, bad);
        device.step(10);
        EXPECT_EQ(ofInterface(massFlowRate), 24);
        EXPECT_NEAR(ofInterface(forwardMassFlow), 10.886208, 1e-5);
        EXPECT_THAT(get(run::periodUncorrectedMass), WithinPpm(239.9998042, 20)) << "a steady period";
    }

    meter.setFloat(247, 24);
    writeRegU16(fixedOnError.in(interface), 1);
    setOfInterface(fixedMassFlowRate, 12);
    meter.silence(true);
    ASSERT_TRUE(device.stepUntil([&] { return regU16(errorLimitMet.in(interface)) == 1; }, 30));
    EXPECT_NE(regU32(statusWord.in(interface)) & limitMetBit, 0u);
    settle();
    EXPECT_THAT(get(run::periodUncorrectedMass), WithinPpm(119.9999021, 20)) << "12 lb/s, the fixed rate";
    stepToEndOf(60);
    EXPECT_NE(logTail(0).interfaceStatus & limitMetBit, 0u) << "the record says that the device failed";

    meter.silence(false);
    ASSERT_TRUE(device.stepUntil([&] { return regU16(errorLimitMet.in(interface)) == 0; }, 5));
    EXPECT_EQ(regU32(statusWord.in(interface)) & limitMetBit, 0u);
    settle();
    EXPECT_THAT(get(run::periodUncorrectedMass), WithinPpm(239.9998042, 20));
}

TEST_F(WithRun, ARestartKeepsRecordsTotalsAndSettingsAndPollsResume)
{
    stepToEndOf(60);
    device.step(120);
    meter.setFloat(247, 0); // nothing more to measure while the device is down
    device.step(60);
    std::vector<std::vector<u8>> logs;
    for (u32 age = 0; age < 3; ++age)
        logs.push_back(bytesAt(TubeArray::LogsByAge, age));
    const auto totals = [this] {
        return std::array{get(run::accumulatedMass), get(run::todayMass), get(run::accumulatedVolume),
                          get(run::todayVolume), get(run::accumulatedUncorrectedMass)};
    };
    const auto interfaceSettings = [this] {
        return std::tuple(ofInterface(pressureEffect), ofInterface(calibrationPressure),
                          regU16(serialLink.in(interface)), regU8(scanEnabled.in(interface)),
                          regString(glossary::commApp::portName.in(interface)));
    };
    const auto totalsBefore = totals();
    const auto settingsBefore = interfaceSettings();
    const std::vector<u8> runSettings = bytesAt(TubeArray::Configuration);

    device.restart();
    awaitMeasurement();
    for (u32 age = 0; age < 3; ++age)
        EXPECT_EQ(bytesAt(TubeArray::LogsByAge, age), logs[age]) << age;
    EXPECT_EQ(totals(), totalsBefore);
    EXPECT_EQ(interfaceSettings(), settingsBefore);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), runSettings);

    meter.forget();
    meter.setFloat(247, 24);
    device.step(3);
    EXPECT_THAT(meter.requests(), Contains("f3 244+6"));
    settle();
    EXPECT_THAT(get(run::periodUncorrectedMass), WithinPpm(239.9998042, 20));
}

TEST_F(WithRun, ADownloadOfItsOwnRecordChangesNoRegisterOfEitherApp)
{
    ASSERT_TRUE(device.stepUntil([&] { return ofInterface(massFlowRate) == 24; }, 5));
    const auto interfaceRegisters = [this] {
        std::vector<double> values;
        for (u32 word = 0; word < 16; ++word)
            values.push_back(regU16({interface, 108, word}));
        for (u32 item = 3; item < 45; ++item)
            if (item != 38 && item != 39 && item != 40) // what the polls bring
                values.push_back(regFloat({interface, 110, item}));
        return values;
    };
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    const std::vector<double> before = interfaceRegisters();

    // Host software sends back the head without the masks, the input ranges and the live analysis, then the sections.
    const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},  {13, 14},   {16, 17},   {19, 20},
                                              {22, 78}, {98, 153}, {158, 159}, {160, 272}, {272, 418}};
    std::vector<u8> bytes;
    for (const auto& [from, to] : kept)
        bytes.insert(bytes.end(), record.begin() + static_cast<long>(from), record.begin() + static_cast<long>(to));
    ASSERT_EQ(bytes.size(), 377u);
    EXPECT_EQ(download(bytes), 377u);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(interfaceRegisters(), before);
}

} // namespace
} // namespace qd::test
