#include "framework/CfgHeaders.h"
#include "qdCommon/Files.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"

namespace qd::test {
namespace {

using namespace coriolisRun;
using namespace TubeRegister;

struct CoriolisFiles : SuCoriolis {
    std::vector<u8> file(std::string_view name) const { return fileReadAll(path(name)).value(); }
    std::string path(std::string_view name) const { return directory + "\\" + std::string(name); }

    /// The registers of array 7 that the files keep; 47 reads the pulse input itself.
    std::vector<double> arraySeven() const
    {
        std::vector<double> values;
        for (u32 index = 0; index <= 98; ++index)
            values.push_back(index == 47 ? 0 : get(7, index));
        return values;
    }

    const std::string directory = getApp(slot)->AppDir();
};

/// Behind the head of the run's type and a length.
std::vector<u8> block(u16 version, ConstBytes body)
{
    std::vector<u8> bytes(sizeof(CfgHeader3) + sizeof(u32));
    store(bytes, CfgHeader3{AppType::CoriolisRun, version});
    store(bytes, static_cast<u32>(body.size()), sizeof(CfgHeader3));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void append(std::vector<u8>& to, const std::vector<u8>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

constexpr size_t head = sizeof(CfgHeader3) + sizeof(u32);

// Of a calculation period at 24 lb/s, G 0.6, 500 psia and 68 deg F, to base conditions of 14.73 psia and 60 deg F
// without Fpv: from an independent calculation of the gas law.
TEST_F(CoriolisFiles, KeepsEachFieldAtItsPlace)
{
    settle();
    device.step(2); // into an open flow period
    const double accumulated = get(accumulatedMass), accumulatedUncorrected = get(accumulatedUncorrectedMass),
                 today = get(todayMass);
    device.shutDown();

    const std::vector<u8> dat = file("SUCOR.DAT");
    ASSERT_EQ(dat.size(), head + 1200);
    EXPECT_EQ(dat[0], 55);
    EXPECT_EQ(load<u16>(dat, 1), 3);
    EXPECT_EQ(load<u32>(dat, 3), 1200u);
    const auto datDouble = [&](size_t offset) { return load<double>(dat, head + offset); };
    const auto datFloat = [&](size_t offset) { return load<float>(dat, head + offset); };
    EXPECT_THAT(datDouble(16), WithinPpm(5226.810812, 20));      // SCF
    EXPECT_THAT(datDouble(24), WithinPpm(5226810.812, 20));      // Btu
    EXPECT_THAT(datDouble(32), WithinPpm(240.0000052, 20));      // corrected lbm
    EXPECT_THAT(datFloat(44), WithinPpm(0.7355214167, 20));      // kg/m3
    EXPECT_EQ(datFloat(312), static_cast<float>(24 * kgPerLbm)); // kg/s from the interface
    EXPECT_THAT(datFloat(332), WithinPpm(240.0000052 * 360, 20));
    EXPECT_THAT(datFloat(336), WithinPpm(240.0000052, 20));
    EXPECT_THAT(datDouble(344), WithinPpm(240.0000052, 20));
    EXPECT_FLOAT_EQ(static_cast<float>(datDouble(352)), accumulatedUncorrected);
    EXPECT_THAT(datDouble(432), WithinPpm(240.0000052 * 360, 20));
    EXPECT_EQ(datFloat(444), 0); // no pulses through the serial link
    EXPECT_EQ(load<u16>(dat, head + 452), 5);
    EXPECT_THAT(datFloat(456), WithinPpm(5 * 24 * kgPerLbm, 1)); // kg of the last flow period
    EXPECT_THAT(datFloat(472), WithinPpm(2 * 24 * kgPerLbm, 1)); // of the open one
    EXPECT_EQ(load<u16>(dat, head + 478), 2);

    const std::vector<u8> vol = file("SUCOR.VOL");
    ASSERT_EQ(vol.size(), head + 1776);
    EXPECT_EQ(vol[0], 55);
    EXPECT_EQ(load<u16>(vol, 1), 3);
    EXPECT_EQ(load<u32>(vol, 3), 1776u);
    const auto volFloat = [&](size_t offset) { return load<float>(vol, head + offset); };
    const auto volDouble = [&](size_t offset) { return load<double>(vol, head + offset); };
    EXPECT_EQ(vol[head + 16], 0); // heating value by volume
    EXPECT_THAT(volFloat(1220), WithinPpm(500 / 14.73, 1));
    EXPECT_THAT(volFloat(1224), WithinPpm(519.67 / 527.67, 1));
    EXPECT_THAT(volFloat(1236), WithinPpm(0.6, 1));
    EXPECT_EQ(volFloat(1256), 500);
    EXPECT_EQ(volFloat(1260), 68);
    EXPECT_THAT(volDouble(1264), WithinPpm(10 * 24 * kgPerLbm, 1)); // kg of the period
    EXPECT_THAT(volFloat(1520), WithinPpm(1000, 1));                // Btu/SCF of the analysis
    EXPECT_EQ(load<u32>(vol, head + 1572), 21u);
    EXPECT_THAT(volDouble(1600), WithinPpm(240.0000052, 20));
    EXPECT_FLOAT_EQ(static_cast<float>(volDouble(1632)), accumulated);
    EXPECT_FLOAT_EQ(static_cast<float>(volDouble(1640)), today);
}

TEST_F(CoriolisFiles, ARestartKeepsEveryValueOfItsFiles)
{
    set(contractHour, 9); // the contract hour, an hour after the start
    ASSERT_TRUE(device.stepUntil([this] { return get(yesterdayMass) > 0; }, 3700));
    writeRegU16(glossary::coriolisInterface::deviceAlarms.in(interface), 0x0004);
    device.step(63); // into an open log period and an open flow period
    const std::vector<double> before = arraySeven();
    ASSERT_GT(before[75], 0);
    ASSERT_GT(before[87], 0);
    const std::vector<u8> log = bytesAt(TubeArray::LogsByAge, 0), day = bytesAt(TubeArray::DaysByAge, 1);

    device.restart();
    const std::vector<double> after = arraySeven();
    for (u32 index = 0; index <= 98; ++index)
        EXPECT_EQ(after[index], before[index]) << "7." << index;
    EXPECT_EQ(bytesAt(TubeArray::LogsByAge, 0), log);
    EXPECT_EQ(bytesAt(TubeArray::DaysByAge, 1), day);
}

/// The layout that the run wrote before its files took their own: the linear run's flow-period block, then the
/// accumulators and the run's own block behind heads; the work block, then the results behind a head.
TEST_F(CoriolisFiles, ReadsTheLinearLayoutAndWritesItsOwn)
{
    settle();
    device.shutDown();
    const std::string dataPath = path("SUCOR.DAT"), volumePath = path("SUCOR.VOL");

    Aga7PulseState pulses{};
    pulses.pulses = {54.5f, 54.25f};
    pulses.seconds = {5, 5};
    pulses.percentLow = 12.5f;
    pulses.percentHigh = 7.5f;
    SuAccumulators accumulators{};
    SuCoriolisData own{};
    own.flowValue = 10.5f;
    own.flowPeriodRate = 4321;
    own.massRate = 86400;
    own.uncorrectedMassRate = 86000;
    own.periodUncorrectedMass = 239.5f;
    own.accumulatedUncorrectedMass = 987.25;
    own.todayUncorrectedMass = 11.5;
    own.yesterdayUncorrectedMass = 22.25;
    own.recordDayUncorrectedMass = 3.5;
    std::vector<u8> dat = block(3, bytesOf(pulses));
    append(dat, block(3, bytesOf(accumulators)));
    append(dat, block(3, bytesOf(own)));
    ASSERT_EQ(dat.size(), 3 * head + 152 + 600 + 128);

    Aga7WorkBlock work{};
    work.baseZ = 0.9978f;
    work.flowingZ = 0.95f;
    work.pressureFactor = 33.75f;
    work.temperatureFactor = 0.98f;
    work.pressure = 499.5f;
    work.averagePressure = 498.5f;
    SuCoriolisResults results{};
    results.periodEnergy = 5226500;
    results.periodMass = 240.25;
    results.totals.accumulatedMass = 1234.5;
    results.totals.todayMass = 100.25;
    results.totals.yesterdayMass = 200.5;
    results.totals.dayBaseDensity = 0.75;
    std::vector<u8> vol = block(4, bytesOf(work));
    append(vol, block(3, bytesOf(results)));

    ASSERT_TRUE(fileReplace(dataPath, dat));
    ASSERT_TRUE(fileReplace(volumePath, vol));
    const std::pair<u32, double> expected[] = {
        {0, 54.5},    {98, 54.25},  {93, 12.5},   {92, 7.5},   {36, 10.5},  {66, 4321},    {83, 86400},
        {90, 86000},  {84, 239.5},  {85, 987.25}, {86, 11.5},  {87, 22.25}, {88, 3.5},     {40, 0.9978f},
        {41, 0.95f},  {43, 33.75},  {42, 0.98f},  {59, 499.5}, {68, 498.5}, {46, 5226500}, {45, 240.25},
        {73, 1234.5}, {74, 100.25}, {75, 200.5},  {53, 0.75},
    };
    const auto check = [&] {
        for (const auto& [index, value] : expected)
            EXPECT_EQ(get(7, index), value) << "7." << index;
    };
    device.boot();
    check();

    device.shutDown();
    const std::vector<u8> written = fileReadAll(dataPath).value();
    ASSERT_EQ(written.size(), head + 1200);
    EXPECT_EQ(load<double>(written, head + 352), 987.25);
    EXPECT_EQ(fileReadAll(volumePath).value().size(), head + 1776);
    device.boot();
    check();
}

} // namespace
} // namespace qd::test
