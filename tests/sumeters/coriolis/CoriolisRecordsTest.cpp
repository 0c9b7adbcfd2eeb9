#include "measurement/MeterResults.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/coriolis/SuCoriolisFixture.h"

namespace qd::test {
namespace {

using namespace coriolisRun;
using namespace TubeRegister;
constexpr AppRegister accumulatedEnergy{7, 76};     ///< f32, units row 28
constexpr AppRegister periodUncorrectedMass{7, 84}; ///< f32, units row 11
constexpr AppRegister todayUncorrectedMass{7, 86};  ///< f32
constexpr AppRegister firstErrorLimit{7, 94};       ///< f32, the first of four

using namespace glossary::coriolisInterface;

struct Records : SuCoriolis {
    // The Coriolis values follow the common record in the same bytes, so the tail is loaded from
    // an offset equal to the size of the common part.
    SuCoriolisLogTail logTail(u32 age) const
    {
        return load<SuCoriolisLogTail>(bytesAt(TubeArray::LogsByAge, age), sizeof(TubeLogRecord));
    }
    // Age 0 is the day still running and age 1 the last one closed.
    SuCoriolisDailyTail dailyTail(u32 age) const
    {
        return load<SuCoriolisDailyTail>(bytesAt(TubeArray::DaysByAge, age), sizeof(TubeDailyRecord));
    }
};

TEST_F(Records, LogsAMinuteOfMassVolumeAndEnergy)
{
    // Ends the partial minute first, so that the next 60 s fill one log period from edge to edge
    // and record 0 holds nothing from the set-up.
    stepToEndOf(60);
    device.step(60);
    const std::vector<u8> bytes = bytesAt(TubeArray::LogsByAge, 0);
    ASSERT_EQ(bytes.size(), 70u);
    const TubeLogRecord log = load<TubeLogRecord>(bytes);
    EXPECT_TRUE(isIntact(log));
    EXPECT_EQ(log.periodSeconds, 60);
    EXPECT_EQ(log.flowSeconds, 60);
    EXPECT_EQ(log.meterValue, -1);
    // 24 lbm/s for 60 s is 1440 lbm, or 0.72 US tons of 2000 lbm. At 0.73552 kg/m3, about 0.045917
    // lbm/ft3, that is 31360.86 SCF, and at 1000 Btu/SCF as many thousand Btu.
    EXPECT_THAT(log.volume, WithinPpm(31.36086487, 20)); // MSCF
    EXPECT_THAT(log.energy, WithinPpm(31360.86487, 20)); // MBtu
    const SuCoriolisLogTail tail = logTail(0);
    EXPECT_THAT(tail.values.mass, WithinPpm(0.7200000157, 20)); // US tons
    EXPECT_THAT(tail.uncorrectedMass, WithinPpm(0.7200000157, 20));
    EXPECT_THAT(tail.values.baseDensity, WithinPpm(0.7355214167, 20));
    EXPECT_THAT(tail.values.barometricPressure, WithinPpm(14.73, 1));
}

TEST_F(Records, TotalsAreTheSumsOfTheClosedRecords)
{
    stepToEndOf(60);
    const double before = get(accumulatedMass), volumeBefore = get(LinearResults::accumulatedVolume);
    device.step(120);
    // Flow stops on the boundary, so ages 2 and 1 hold a minute of flow each and age 0 a minute
    // without any. The last 10 s belong to a fourth period and add nothing to the totals.
    setMassFlow(0);
    device.step(70);
    double mass = 0, volume = 0;
    for (u32 age = 0; age < 3; ++age) {
        mass += logTail(age).values.mass;
        volume += logRecord(age).volume;
    }
    EXPECT_THAT(get(accumulatedMass) - before, WithinPpm(mass, 20));
    EXPECT_THAT(get(LinearResults::accumulatedVolume) - volumeBefore, WithinPpm(volume, 20));
    EXPECT_THAT(get(accumulatedUncorrectedMass) - before, WithinPpm(mass, 20)); // no pressure effect: the same mass
    EXPECT_EQ(logRecord(0).flowSeconds, 0);
    EXPECT_EQ(logTail(0).values.mass, 0);
    EXPECT_THAT(logTail(0).values.barometricPressure, WithinPpm(14.73, 1));
}

TEST_F(Records, DeviceWordsReachTheFirstRecordWithFlow)
{
    setMassFlow(0);
    stepToEndOf(60);
    device.step(60);
    // The word goes up in a minute without flow. The record that closes next shows 0, and the word
    // waits for the first one with flow, where it reaches the running day as well.
    writeRegU16(deviceAlarms.in(interface), 0x0004);
    device.step(60);
    EXPECT_EQ(logTail(0).deviceAlarms, 0);
    setMassFlow(1);
    device.step(60);
    EXPECT_EQ(logTail(0).deviceAlarms, 0x0004);
    EXPECT_EQ(dailyTail(0).deviceAlarms, 0x0004);
}

TEST_F(Records, RestartKeepsRecordsTotalsAndSettings)
{
    stepToEndOf(60);
    device.step(120);
    setMassFlow(0);
    device.step(60);
    std::vector<std::vector<u8>> logs;
    for (u32 age = 0; age < 3; ++age)
        logs.push_back(bytesAt(TubeArray::LogsByAge, age));
    const std::vector<u8> settings = bytesAt(TubeArray::Configuration);
    const auto totals = [this] {
        return std::vector<double>{get(accumulatedMass),
                                   get(todayMass),
                                   get(LinearResults::accumulatedVolume),
                                   get(LinearResults::volumeToday),
                                   get(accumulatedUncorrectedMass),
                                   get(todayUncorrectedMass),
                                   get(accumulatedEnergy)};
    };
    const std::vector<double> before = totals();
    // Totals of zero would compare equal even after a restart that lost them.
    ASSERT_GT(before[0], 0);

    device.restart();
    awaitMeasurement();
    for (u32 age = 0; age < 3; ++age)
        EXPECT_EQ(bytesAt(TubeArray::LogsByAge, age), logs[age]) << age;
    EXPECT_EQ(totals(), before);
    // The stand-in keeps no files, as the interface app does.
    writeRegU16(serialLink.in(interface), 1);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), settings);
    setMassFlow(1);
    settle();
    // 1 kg/s over a period of 10 s is 10 kg, or 22.046 lbm: the run still finds its flow register
    // after the restart.
    EXPECT_THAT(get(periodUncorrectedMass), WithinPpm(10 / kgPerLbm, 20));
}

TEST_F(Records, ADownloadOfItsOwnRecordChangesNothing)
{
    set(massHighLimit, 5);
    set(6, 3, 2);
    set(heatingValueByMass, 1);
    set(firstErrorLimit, 900);
    writeRegU16(serialLink.in(interface), 1);
    setOfInterface(pressureEffect, 0.004f);
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    ASSERT_EQ(record.size(), 465u);
    EXPECT_EQ(record[464], 15);
    EXPECT_EQ(load<float>(record, offsetof(SuCoriolisConfigRecord, sections.interface.pressureEffect)), 0.004f);

    // Host software sends back the head without the masks, the input ranges and the live analysis, then the sections.
    const std::pair<size_t, size_t> kept[] = {{0, 3},   {10, 11},  {13, 14},   {16, 17},  {19, 20},
                                              {22, 78}, {98, 153}, {158, 159}, {160, 272}};
    // Each pair is a range without its end. Together they give 3 + 4 x 1 + 56 + 55 + 1 + 112 = 231
    // bytes, the size of the download's head.
    std::vector<u8> bytes;
    for (const auto& [from, to] : kept)
        bytes.insert(bytes.end(), record.begin() + static_cast<long>(from), record.begin() + static_cast<long>(to));
    ASSERT_EQ(bytes.size(), sizeof(Aga7ConfigDownload));
    const auto sections = std::span(record).subspan(sizeof(Aga7ConfigHead), sizeof(SuCoriolisSections));
    bytes.insert(bytes.end(), sections.begin(), sections.end());
    // A download one byte short is refused with 0, a whole one answered with its length of 377.
    EXPECT_EQ(download(std::span(bytes).first(376)), 0u);
    EXPECT_EQ(download(bytes), 377u);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(get(massHighLimit), 5);
    EXPECT_EQ(get(firstErrorLimit), 900);

    // A changed download reaches the flow period after the calculation period, the heating-value basis, the error
    // limits and the interface app.
    const size_t tail = sizeof(Aga7ConfigDownload);
    // 4 divides 20 but not the 10 s in force, so the new flow period can stand only once the new
    // calculation period does.
    store(Bytes(bytes), u16{20}, offsetof(Aga7ConfigDownload, settings.calcPeriod));
    store(Bytes(bytes), u16{4}, offsetof(Aga7ConfigDownload, settings.flowPeriod));
    store(Bytes(bytes), u8{0}, tail + offsetof(SuCoriolisSections, heatingValueByMass));
    store(Bytes(bytes), 800.0f, tail + offsetof(SuCoriolisSections, substitution.errorLimits));
    store(Bytes(bytes), -0.002f, tail + offsetof(SuCoriolisSections, interface.pressureEffect));
    EXPECT_EQ(download(bytes), 377u);
    EXPECT_EQ(get(calcPeriod), 20);
    EXPECT_EQ(get(LinearRegister::flowPeriod), 4);
    EXPECT_EQ(get(heatingValueByMass), 0);
    EXPECT_EQ(get(firstErrorLimit), 800);
    EXPECT_EQ(regFloat(pressureEffect.in(interface)), -0.002f);
}

TEST_F(Records, StartsTheDaysDeviceWordsAfresh)
{
    set(contractHour, 9); // the contract hour, an hour after the start
    device.step(60);
    writeRegU16(deviceAlarms.in(interface), 0x0004);
    // The contract hour passes 3540 s from here, inside the limit of 3700 s; the day that took the
    // alarm then moves from age 0 to age 1.
    ASSERT_TRUE(device.stepUntil([this] { return dailyTail(1).deviceAlarms == 0x0004; }, 3700));
    device.step(120);
    // The alarm word is not written again after the change of day. The mass above zero shows that
    // the 0 belongs to a day with flow, not to an empty record.
    EXPECT_EQ(dailyTail(0).deviceAlarms, 0);
    EXPECT_GT(dailyTail(0).values.mass, 0);
}

TEST_F(Records, ItsLiveRecordCarriesTheInterfaceValues)
{
    setOfInterface(pressureEffect, 0.004f);
    settle();
    const std::vector<u8> current = bytesAt(TubeArray::CurrentData);
    // The archive descriptor of this kind gives the same 415 at offset 81, so the two expectations
    // change together.
    ASSERT_EQ(current.size(), 415u);
    EXPECT_EQ(load<float>(current, 15), -1);
    EXPECT_EQ(load<float>(current, 186), -1);
    EXPECT_EQ(load<float>(current, 202), 0.004f);
    EXPECT_EQ(load<u16>(current, 246), 1); // the serial link
    EXPECT_THAT(load<float>(current, 194), WithinPpm(get(7, 45), 1));
    EXPECT_THAT(load<float>(current, 210), WithinPpm(0.7355214167, 20));
}

} // namespace
} // namespace qd::test
