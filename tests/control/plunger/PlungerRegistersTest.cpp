#include "Well.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Services.h"
#include "qdCommon/Files.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "support/SystemEvents.h"
#include "system/SystemApps.h"

#include <set>

namespace qd::test {
namespace {

constexpr std::string_view configFile = "\\SUPlunger-1\\Plunger.cfg";

TEST_F(Well, EveryRegisterIsTheElementOfItsRecordInTheFile)
{
    device.shutDown();
    std::vector<u8> file = *fileReadAll(configFile);
    ASSERT_EQ(file.size(), 3u + 7 * 7 + 65 + 139 + 48 + 128 + 376 + 628 + 65);
    constexpr struct {
        u8 array;
        u32 start, size, count;
    } records[] = {{1, 82, 1, 139}, {2, 228, 2, 24}, {3, 283, 4, 32}, {4, 418, 4, 94}, {5, 801, 4, 157}};
    for (const auto& [array, start, size, count] : records) {
        EXPECT_EQ(file[start - 7], 0x80 | array);
        for (u32 index = 0; index < count; ++index)
            file[start + index * size] = index;
    }
    File rewritten = fileCreate(configFile);
    rewritten.write(file);
    rewritten.close();
    device.boot();

    const std::set<std::pair<u32, u32>> setByTheApp = {
        {1, 7},   {1, 8},   {1, 9},   {1, 10},  {1, 11},  {1, 12}, {1, 14}, {1, 21}, {1, 28},  {1, 30},
        {1, 31},  {1, 33},  {1, 34},  {1, 38},  {1, 39},  {1, 41}, {1, 45}, {1, 47}, {1, 122}, {1, 125},
        {1, 126}, {1, 127}, {1, 135}, {1, 137}, {1, 138}, {2, 11}, {4, 73}, {4, 75}};
    for (const auto& [array, start, size, count] : records) {
        for (u32 index = 0; index <= count; ++index) {
            u8 value[4] = {};
            EXPECT_EQ(readRegister({slot, array, index}, value), index < count ? size : 0);
            if (index < count && !setByTheApp.contains({array, index})) {
                EXPECT_EQ(value[0], index) << "array " << +array;
            }
        }
    }
}

TEST_F(Well, CountsOfVersionEightTakeTheTooFastArrivalsFromTheLateOnes)
{
    constexpr u32 countsVersion = 222, lateCount = 228 + 2 * 11, tooFastCount = 228 + 2 * 23;
    for (const auto& [version, tooFast] : {std::pair{8, 7}, {0, 0}}) {
        device.shutDown();
        std::vector<u8> file = *fileReadAll(configFile);
        file[countsVersion] = version;
        file[lateCount] = 7;
        file[tooFastCount] = 0;
        File rewritten = fileCreate(configFile);
        rewritten.write(file);
        rewritten.close();
        device.boot();
        EXPECT_EQ(get(tooFastArrivals), tooFast) << version;
    }
}

TEST_F(Well, LogsKeepUnsavedEntriesWhenResized)
{
    start();
    set({{2, 0, 150}, {2, 19, 2}});
    EXPECT_THAT(
        (std::array{get(PlungerRegister::statisticsLog), get(2, 99), get(closeReasons.next(2)), get(eventCodes)}),
        testing::ElementsAre(100, 99, 28, 11));
    EXPECT_TRUE(exists(10, 100) && exists(15, 99) && exists(56, 100));
    EXPECT_FALSE(exists(15, 100) || exists(56, 0) || exists(61, 2));

    for (const int size : {1, 0}) {
        set({{2, 0, 1.0 * size}, {2, 19, 1.0 * size}});
        runTo(Arriving);
        runTo(Closed);
    }
    EXPECT_FALSE(exists(10, 0) || fileExists("\\SUPlunger-1\\PlungerLog.cfg"));
    set(1, 10, 1);
    EXPECT_TRUE(exists(10, 30) && exists(61, 99));
}

TEST_F(Well, SettingsSurviveAPowerCutAfterFifteenSeconds)
{
    device.step(15);
    EXPECT_EQ(set(tubingSize, 4), 0u);
    set(tubingSize, 2);
    device.step(15);
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(PlungerRegister::tubingDiameter), 2.441f);

    writeRegString({slot, 0, 10}, "North pad");
    device.restart();
    EXPECT_EQ(regString({slot, 0, 10}), "North pad");
    set(6, 1, 6002.5);
    EXPECT_EQ(regString({slot, 0, 2}), "100:02:30");
}

// A pass of its own saves every fifteen seconds; a written setting must not wait for it, nor for the first pass.
TEST_F(Well, AWrittenSettingOutlivesAPowerCutAfterTheNextPass)
{
    device.restart(TestDevice::Boot::AtTheStartGate);
    set(PlungerRegister::tubingLength, 6100);
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(PlungerRegister::tubingLength), 6100);

    set(PlungerRegister::tubingLength, 6200);
    device.step();
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(PlungerRegister::tubingLength), 6200);
}

/// 6700 ft of the default 2 3/8" tubing (1.995" bore, 2.375" outside, 165 psi a barrel, K = 33500 ft) in 4.892"
/// casing, with the default gradient of water (0.433 psi/ft), plunger pressure 5 psi, multiplier 1 and window of five
/// casing samples. Casing 300, tubing 250 and line 100 psi:
/// - slug: 50 / 0.433 = 115.4734 ft; (1.995 / 12)^2 x 115.4734 x 0.1398 = 0.446183 bbl;
/// - least casing pressure: (0.446183 x 165 + 100 + 5) x (1 + 6700 / 33500) = 178.6202 x 1.2 = 214.3442 psi;
/// - tubing area 1.995^2 x 0.7853975 = 3.125902 in2, annulus (4.892^2 - 2.375^2) x 0.7853975 = 14.365736 in2;
///   the threshold 1 x 214.3442 x (3.125902 / 14.365736 + 1) = 260.9843 psi;
/// - after two passes the samples are 300, 300, 0, 0, 0: the average 600 / 5 = 120 follows 300 / 5 = 60, a slope of 60.
TEST_F(Well, WorksOutTheSlugAndTheCasingPressureThatLiftsIt)
{
    set({{5, 26, 6700}, {5, 155, 4.892}, {1, 0, 1}});
    put(Casing, 300);
    put(Tubing, 250);
    put(Line, 100);
    device.step(2);
    EXPECT_NEAR(get(5, 22), 115.473, 1e-3);
    EXPECT_NEAR(get(slugVolume), 0.44618, 1e-5);
    EXPECT_NEAR(get(fossGaulMinCasing), 214.344, 1e-2);
    EXPECT_NEAR(get(fossGaulThreshold), 260.98, 2e-2);
    EXPECT_EQ(get(5, 119), 120);
    EXPECT_EQ(get(5, 102), 60);
}

struct MeteredWell : Well {
    MeteredWell()
        : Well([](AppCatalog& catalog) {
              addSystemApps(catalog);
              addOrificeApps(catalog);
              addLinearApps(catalog);
          })
    {
    }
};

TEST_F(MeteredWell, WritesArePostedWithTheirCodes)
{
    const struct {
        Write write;
        u16 code;
        std::string name;
    } cases[] = {{{1, 7, 1}, 7, "Plunger Reset Counters"},
                 {{1, 40, 1}, 37, "Plunger Blow Valve Close Out"},
                 {{5, 151, 1}, 402, "Plunger Slug Volume"}};
    for (const auto& [write, code, name] : cases) {
        set({write});
        const EventRecord event = newestEvent();
        EXPECT_EQ(u16{event.eventCode}, code);
        EXPECT_EQ(event.text.view(), name + " (" + formatDottedAddress({slot, write.array, write.index}) + ")");
        EXPECT_EQ(load<u32>(event.oldValue), 0u);
        EXPECT_NE(load<u32>(event.newValue), 0u);
    }
}

/// The description table of the plunger's registers: one row for each described register of arrays 1 to 5, 403 in
/// all, coded by position, with 37, 144 and 158 twice and 294, 331 and 332 not at all.
TEST_F(Well, DescribesFourHundredAndThreeRegistersByPosition)
{
    std::multiset<u32> codes;
    const RegisterMap& map = getApp(slot)->Registers();
    for (u32 array = 1; array <= 5; ++array)
        for (const RegisterRow* row : map.find(array)->rows())
            for (u32 element = 0; element < row->count(); ++element)
                if (const auto code = row->event(element))
                    codes.insert(*code);
    EXPECT_EQ(codes.size(), 403u);
    std::set<u32> twice, missing;
    for (u32 code = 0; code <= 402; ++code) {
        if (codes.count(code) == 2)
            twice.insert(code);
        if (codes.count(code) == 0)
            missing.insert(code);
    }
    EXPECT_EQ(twice, (std::set<u32>{37, 144, 158}));
    EXPECT_EQ(missing, (std::set<u32>{294, 331, 332}));

    // Rows on either side of each shift.
    const struct {
        u8 array;
        u16 index;
        u32 code;
    } rows[] = {{1, 8, 8},   {1, 11, 9},  {1, 39, 37}, {1, 40, 37},  {1, 54, 51},
                {2, 0, 125}, {3, 3, 144}, {3, 4, 144}, {5, 151, 402}};
    for (const auto& [array, index, code] : rows) {
        const RegisterRow* found = nullptr;
        for (const RegisterRow* row : map.find(array)->rows())
            if (index >= row->first() && index < row->first() + row->count())
                found = row;
        ASSERT_NE(found, nullptr) << +array << '.' << index;
        EXPECT_EQ(found->event(index - found->first()), code) << +array << '.' << index;
    }
}

TEST_F(MeteredWell, TakesTodaysVolumeOfALinearRunAndNotItsTotal)
{
    const u8 meter = device.addApp(AppType::LinearRun);
    set(PlungerRegister::tubeApp, meter);
    RegAddr volumeToday;
    readRegister({slot, 3, 30}, writableBytesOf(volumeToday));
    EXPECT_EQ(volumeToday, glossary::linearRun::volumeToday.in(meter));
}

TEST_F(MeteredWell, GivesTheTurnerRateInTheUnitsOfItsMeterRun)
{
    const u8 meter = device.addApp(AppType::OrificeRun);
    set(PlungerRegister::tubeApp, meter);
    RegAddr flowRate;
    readRegister({slot, 3, 3}, writableBytesOf(flowRate));
    EXPECT_EQ(flowRate, glossary::orificeRun::shownFlowRate.in(meter));

    // 400 psia and 580 degrees Rankine at a compressibility of 0.9 need 696.16 MCF a day.
    for (const u32 input : {4, 15})
        writeRegister({slot, 3, input}, bytesOf(RegAddr{}));
    set({{5, 2, 120.33}, {5, 14, 0.9}, {1, 0, 1}});
    const auto run = getAppAs<cSuBaseApp>(meter);
    run->SetUnitCode(2, UnitCode::kPa);
    put(Tubing, 2757.903f);
    device.step();
    EXPECT_EQ(getAppAs<CplungerApp>(slot)->GetSourceUnitsLabel(3), "MCF/dy");
    EXPECT_NEAR(get(turnerRate), 696.16, 0.1);
}

/// What the plunger takes from its meter run besides the measurements: the barometer that makes its pressures gauge
/// pressures, and the hold of the run's inputs during a calibration.
TEST_F(MeteredWell, TakesTheBarometerAndTheHoldOfItsMeterRun)
{
    const u8 meter = device.addApp(AppType::OrificeRun);
    set(PlungerRegister::tubeApp, meter);
    writeRegFloat(glossary::meterRun::barometricPressure.in(meter), 13.9f);
    set(mode, 1);
    device.step(2);
    EXPECT_FLOAT_EQ(get(5, 15), 13.9f);
    EXPECT_FLOAT_EQ(get(5, 4), get(5, 0) - 13.9f);
    EXPECT_EQ(get(inputHeld), 0);

    writeRegU8(glossary::meterRun::holdInputs.in(meter), 1);
    device.step();
    EXPECT_EQ(get(inputHeld), 1);
    writeRegU8(glossary::meterRun::holdInputs.in(meter), 0);
    device.step();
    EXPECT_EQ(get(inputHeld), 0);
}

/// 696.16 MCF a day, as above, for a well whose flow rate is wired by hand to a run that is not its source: in each of
/// the four rates of the run's options word, of which only the low two bits count.
TEST_F(MeteredWell, GivesTheTurnerRateInTheRateUnitsOfTheRunThatGivesItsFlowRate)
{
    const u8 meter = device.addApp(AppType::OrificeRun);
    writeRegister({slot, 3, 3}, bytesOf(glossary::meterRun::staticPressure.in(meter)));
    for (const u32 input : {4, 15})
        writeRegister({slot, 3, input}, bytesOf(RegAddr{}));
    set({{5, 2, 120.33}, {5, 14, 0.9}, {1, 0, 1}});
    put(Tubing, 400);
    const struct {
        u8 code;
        double rate;
    } units[] = {{0, 696160 / 24.0}, {1, 696.16}, {2, 696.16 / 24}, {3, 0.69616}, {7, 0.69616}};
    for (const auto& [code, rate] : units) {
        writeRegU8(glossary::meterRun::volumeUnits.in(meter), code);
        device.step();
        EXPECT_EQ(get(1, 5), code % 4);
        EXPECT_NEAR(get(turnerRate), rate, rate * 2e-4) << +code;
    }
}

/// The tubing of the figures above, in millimetres and metres.
TEST_F(MeteredWell, TakesTheTubingOfAMetricRunInMillimetres)
{
    const u8 meter = device.addApp(AppType::OrificeRun);
    getAppAs<cSuBaseApp>(meter)->SetUnitCode(1, UnitCode::mm);
    set(PlungerRegister::tubeApp, meter);
    wire(1, Line);
    writeRegister({slot, 3, 7}, bytesOf(RegAddr{}));
    set({{1, 136, 1}, {5, 26, 6700 / 3.28084}, {5, 155, 4.892}, {1, 0, 1}});
    EXPECT_FLOAT_EQ(get(PlungerRegister::tubingDiameter), 1.995f * 25.4f);
    put(Casing, 300);
    put(Tubing, 250);
    put(Line, 100);
    device.step(2);
    EXPECT_NEAR(get(slugVolume), 0.44618, 1e-5);
    EXPECT_NEAR(get(fossGaulMinCasing), 214.344, 1e-2);
    EXPECT_NEAR(get(fossGaulThreshold), 260.98, 2e-2);
}

} // namespace
} // namespace qd::test
