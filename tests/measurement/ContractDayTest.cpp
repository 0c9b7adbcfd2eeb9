/*
 * Drives one simulated meter run across log periods, contract days and months, and checks that its
 * records and totals equal rate times time. A test usually sets the clock with beginAt, which also
 * clears the totals, moves on with step, stepTo or the faster rushThrough, and then reads the
 * records back by age. For logs, age 0 is the newest closed record; for days it is the day still
 * running, so the last closed day has age 1. Some tests reach straight into the meter's data or
 * configuration, which they do between steps, while the device is at rest.
 */
#include "measurement/MeterRig.h"
#include "support/Glossary.h"

namespace qd::test {
namespace {

using testing::ElementsAre;

/// Worked out bit by bit, apart from the program's table.
bool checkByteIsRight(ConstBytes record)
{
    unsigned sum = 0, crc = 0;
    // Starts at the byte before the check byte and walks back to the first, because the CRC
    // depends on that order. The record must not be empty, or size() - 1 would wrap.
    for (size_t i = record.size() - 1; i-- > 0;) {
        sum += record[i];
        crc ^= record[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1;
    }
    // The check byte brings the total to a multiple of 256: a sum of 300 and a CRC of 0x0102 give
    // 300 + 258 + 1 = 559, or 47 modulo 256, so the byte must be 209.
    return (sum + crc + (crc >> 8) + record.back()) % 256 == 0;
}

class ContractDayTest : public MeterTest {
protected:
    // Takes log and daily records alike, as both have the fields used here. With 0 seconds the
    // volume and energy must be exactly 0, because the tolerance is a share of the expected value.
    template <class Record>
    void expectPeriod(const Record& record, LocalSeconds start, u32 seconds)
    {
        SCOPED_TRACE(formatDateTime(start));
        EXPECT_EQ(formatDateTime(record.time), formatDateTime(start));
        EXPECT_EQ(u32{record.periodSeconds}, seconds);
        EXPECT_EQ(u32{record.flowSeconds}, seconds);
        EXPECT_THAT(float{record.volume}, Within50Ppm(seconds * volumePerSecond));
        EXPECT_THAT(float{record.energy}, Within50Ppm(seconds * volumePerSecond));
        EXPECT_TRUE(checkByteIsRight(bytesOf(record)));
    }
    double accumulated() const { return meter().data_.calc.accumulatedVolume.corrected; }
    // The run acts on this only after one more second, so that second is still measured.
    void requestSleep(bool sleep) { writeRegU8(test::glossary::systemApp::lowBatteryCount, sleep); }
};

TEST_F(ContractDayTest, RecordsAndTotalsAgreeWithRateTimesTimeOverAMonthEndAndAWrap)
{
    writeRegU8(at(0, 0), 6);
    device.step();
    beginAt(on(1, 31, 6));
    TubeData& data = meter().data_;
    // Both numbers start together so that the day's firstLog matches its first record. Ten numbers
    // remain before the wrap, which therefore falls inside the day.
    data.logSequence = data.firstLogOfDay = 64980; // of 64990
    data.dailySequence = 65499;
    rushThrough(24);
    stepTo(on(2, 1, 7));

    for (u32 age = 0; age < 25; ++age) {
        expectPeriod(log(age), on(2, 1, 6) - age * secondsPerHour, secondsPerHour);
        // The newest record is 64980 + 24 = 65004, which wraps to 14; the day closed one record
        // earlier, hence its lastLog of 13.
        EXPECT_EQ(u16{log(age).sequence}, (64980 + 24 - age) % 64990);
    }
    const TubeDailyRecord closed = day(1);
    expectPeriod(closed, on(1, 31, 6), secondsPerDay);
    EXPECT_EQ(std::vector<int>({closed.sequence, closed.firstLog, closed.lastLog, closed.contractHour}),
              std::vector({65499, 64980, 13, 6}));
    EXPECT_THAT(float{closed.pressure.average}, Within50Ppm(100));
    EXPECT_THAT(float{closed.temperature.average}, Within50Ppm(70));
    expectPeriod(day(0), on(2, 1, 6), secondsPerHour);
    // Day numbers wrap as well: 65499 is followed by 0.
    EXPECT_EQ(regU16(at(1, 16)), 0);

    // The running period already has a record in the ring, with its start time, zero amounts and a
    // valid check byte.
    const auto placeholder = record<TubeLogRecord>(TubeArray::Logs, regU16(at(1, 17)));
    expectPeriod(placeholder, on(2, 1, 7), 0);
    EXPECT_THAT(accumulated(), Within50Ppm(25 * 36.0));
    // The live totals count in units, the records in thousands: 24 hours are 864000 here and 864
    // in the month's register.
    EXPECT_THAT(data.calc.yesterdayVolume.corrected, Within50Ppm(24 * 36000.0));
    EXPECT_THAT(data.masses.lastRecordMass, Within50Ppm(24 * 36000.0 * TestMeter::baseDensity));
    EXPECT_THAT(regFloat(at(3, 81)), Within50Ppm(24 * 36.0));
    EXPECT_THAT(regFloat(at(3, 75)), Within50Ppm(36.0));
}

TEST_F(ContractDayTest, ANewRunsFirstPeriodAndDayRunFromItsStartToTheirBoundaries)
{
    const LocalSeconds created = record<TubeEventRecord>(TubeArray::Events, 0).time;
    ASSERT_LT(created, on(1, 15, 9));
    rushThrough(1);
    const TubeLogRecord first = log(0);
    EXPECT_EQ(formatDateTime(first.time), formatDateTime(created));
    EXPECT_EQ(u16{first.sequence}, 0);
    // Allows up to ten seconds after the start in which nothing was measured yet.
    EXPECT_GT(u32{first.periodSeconds}, on(1, 15, 9) - created - 10);
    EXPECT_EQ(regU16(at(1, 16)), 0);
    EXPECT_EQ(formatDateTime(day(0).time), formatDateTime(created));

    rushThrough(15);
    EXPECT_EQ(regU16(at(1, 16)), 1);
    const TubeDailyRecord firstDay = day(1);
    EXPECT_EQ(formatDateTime(firstDay.time), formatDateTime(created));
    EXPECT_EQ(u32{firstDay.periodSeconds}, first.periodSeconds + 15 * secondsPerHour);
    expectPeriod(log(0), on(1, 15, 23), secondsPerHour);
    EXPECT_EQ(formatDateTime(day(0).time), formatDateTime(on(1, 16, 0)));
}

TEST_F(ContractDayTest, ALogPeriodOfADayClosesAtTheContractHourAndFillsItsFields)
{
    writeRegU32(at(2, 0), secondsPerDay);
    beginAt(on(3, 4, 0));
    rushThrough(2);

    EXPECT_EQ(regU16(at(1, 17)), 2);
    for (u32 age = 0; age < 2; ++age) {
        const TubeLogRecord record = log(age);
        EXPECT_EQ(formatDateTime(record.time), formatDateTime(on(3, 5 - age, 0)));
        // A day has 86400 seconds, more than the log record's 16-bit fields hold, so they stop at
        // 0xFFFF instead of wrapping to 20864. The volume still covers the whole day, and the
        // daily record keeps the full count.
        EXPECT_EQ(u16{record.periodSeconds}, 0xFFFF);
        EXPECT_EQ(u16{record.flowSeconds}, 0xFFFF);
        EXPECT_THAT(float{record.volume}, Within50Ppm(secondsPerDay * volumePerSecond));
        EXPECT_TRUE(checkByteIsRight(bytesOf(record)));
        expectPeriod(day(age + 1), on(3, 5 - age, 0), secondsPerDay);
    }
    EXPECT_THAT(accumulated(), Within50Ppm(2 * secondsPerDay * volumePerSecond));
}

TEST_F(ContractDayTest, AMonthRollsOnceAndAlsoWhileTheDeviceWasOff)
{
    const auto lastMonth = [&] { return regFloat(at(3, 81)); };
    beginAt(on(1, 31, 22));
    stepTo(on(2, 1, 1));
    EXPECT_THAT(lastMonth(), Within50Ppm(2 * 36.0));
    EXPECT_THAT(regFloat(at(3, 75)), Within50Ppm(36.0));

    // The day is crossed again, but January stays last month.
    setClock(on(2, 1, 0, 30));
    device.step(2);
    EXPECT_EQ(u32{day(0).time}, on(2, 1, 0, 30, 1));
    EXPECT_THAT(lastMonth(), Within50Ppm(2 * 36.0));

    // Off over the first of March: the first period after the start ends February.
    setLocalTimeSeconds(on(3, 2, 9, 59, 59));
    device.step();
    // The few seconds stepped since 01:00 add about 0.03 to February's 36.0, more than 50 ppm
    // would admit.
    EXPECT_NEAR(lastMonth(), 36.0, 0.1);
}

TEST_F(ContractDayTest, AClockSetBackClosesThePeriodAndLosesNoGas)
{
    beginAt(on(3, 4, 23, 58));
    stepTo(on(3, 5, 0, 0, 10));
    setClock(on(3, 4, 23, 59));
    // The event carries the time before the change and can be read at once, without a step.
    EXPECT_EQ(LocalSeconds{event(0).time}, on(3, 5, 0, 0, 10));
    EXPECT_TRUE(event(0).flags.has(EventFlag::ClosesLogPeriod));
    stepTo(on(3, 5, 0));

    expectPeriod(log(2), on(3, 4, 23, 58), 120);
    // The second after the change still goes to the old period, so it holds 11 seconds and the
    // next starts at 23:59:01. Together 120 + 11 + 59 make the 190 seconds below.
    expectPeriod(log(1), on(3, 5, 0), 11);
    expectPeriod(log(0), on(3, 4, 23, 59, 1), 59);
    expectPeriod(day(2), on(3, 5, 0), 11);
    expectPeriod(day(1), on(3, 4, 23, 59, 1), 59);
    EXPECT_THAT(accumulated(), Within50Ppm(190 * volumePerSecond));

    // A jump from 00:00 to 00:20 stays within the same hour, so no period has to close.
    setClock(on(3, 5, 0, 20));
    EXPECT_FALSE(event(0).flags.any());
}

TEST_F(ContractDayTest, TheTimeAsleepIsNeitherMeasuredNorLogged)
{
    beginAt(on(3, 4, 10, 58));
    device.step(29);
    const auto events = eventsOf([&] {
        requestSleep(true);
        device.step(20);
        expectPeriod(log(0), on(3, 4, 10, 58), 30);
        requestSleep(false);
        stepTo(on(3, 4, 11));
    });
    EXPECT_THAT(events, ElementsAre(12, 11));
    // The request reaches the run a second late, and the second of waking is discarded too.
    expectPeriod(log(0), on(3, 4, 10, 58, 31), 69);
    EXPECT_THAT(accumulated(), Within50Ppm(99 * volumePerSecond));
}

TEST_F(ContractDayTest, AHoldKeepsTheRemainderThatWholeVolumesCarry)
{
    writeRegU32(at(2, 0), 60);
    const auto accumulatedAfterASleep = [&](bool wholeVolumes) {
        meter().config_.wholeVolumes = wholeVolumes;
        beginAt(on(3, 4, 10));
        device.step(90);
        requestSleep(true);
        device.step(20);
        requestSleep(false);
        stepTo(on(3, 4, 10, 5));
        return accumulated();
    };
    // The first minute carries 0.6, and the sleep cuts the second after 31 seconds, leaving 0.91
    // and no whole volume to log. Losing that remainder would make the two totals differ.
    const double carried = accumulatedAfterASleep(true);
    EXPECT_THAT(carried, Within50Ppm(accumulatedAfterASleep(false)));
}

TEST_F(ContractDayTest, APeriodWithoutASecondHoldsZeros)
{
    beginAt(on(3, 4, 23, 59, 58));
    device.step();
    requestSleep(true);
    // Midnight is the last second measured and closes both log period and day. The sleep then
    // closes a period that has no samples, whose averages must come out as 0.
    device.step(2);
    EXPECT_EQ(u16{log(0).periodSeconds}, 0);
    EXPECT_EQ(float{log(0).pressure}, 0);
    // A named copy is needed because both iterators must point into the same object.
    const TubeDailyRecord empty = day(0);
    EXPECT_THAT(std::vector(bytesOf(empty).begin() + 13, bytesOf(empty).end() - 1), testing::Each(0));
}

TEST_F(ContractDayTest, PeriodsThatDoNotDivideEachOtherStillClose)
{
    writeRegU8(at(0, 0), 23);
    writeRegU32(at(2, 0), 7200);
    writeRegU16(at(1, 6), 7);
    device.step();
    beginAt(on(3, 4, 22, 59));
    // Jumps over the contract hour, 23:00, which lies in the middle of a two-hour log period. The
    // day waits for that period to end.
    setLocalTimeSeconds(on(3, 4, 23, 59, 30));
    stepTo(on(3, 5, 0, 0, 7));
    EXPECT_EQ(regU16(at(1, 17)), 1);
    EXPECT_EQ(regU16(at(1, 16)), 1);
    // Rounds midnight up to a multiple of the seven seconds, the first moment at which the run
    // could close anything.
    EXPECT_EQ(day(0).time, (on(3, 5, 0) + 6) / 7 * 7);
}

TEST_F(ContractDayTest, AColdDayWithoutFlowKeepsItsAveragesAndExtremes)
{
    writeRegFloat(rateInput, 0);
    beginAt(on(3, 4, 10, 59, 40));
    setAnalog(temperatureInput, -30);
    device.step(10);
    setAnalog(temperatureInput, -10);
    device.step(10);
    // Without flow the average still weighs by time. Both readings are below zero, so a maximum
    // that began at 0 would show up.
    const DailyStatistics cold = day(0).temperature;
    EXPECT_EQ(std::vector({cold.average, cold.min, cold.max, cold.percentLow}),
              std::vector({-20.f, -30.f, -10.f, 100.f}));
    EXPECT_EQ(float{day(0).volume}, 0);
    EXPECT_EQ(regU32(at(209, 0)), 0x10800u);
}

TEST_F(ContractDayTest, AResetOrARolloverRestartsTheAccumulatedVolume)
{
    beginAt(on(3, 4, 10, 58));
    device.step(99);
    EXPECT_THAT(eventsOf([&] { writeRegU8(at(0, 1), 1), device.step(); }), ElementsAre(10));
    // The second that takes the reset still counts towards the old total: 99 + 1 seconds give 1.0.
    // The month's volume is not reset.
    EXPECT_THAT(event(0).oldValue.as<float>(), Within50Ppm(1.0));
    EXPECT_EQ(accumulated(), 0);
    EXPECT_EQ(regFloat(at(3, 74)), 0);
    EXPECT_THAT(regFloat(at(3, 75)), Within50Ppm(1.0));

    meter().config_.rolloverLimit = 0.15f;
    EXPECT_THAT(eventsOf([&] { stepTo(on(3, 4, 11)); }), ElementsAre(51, 14));
    EXPECT_EQ(accumulated(), 0);
    // The limit of 0.15 is passed before 11:00, yet the total reaches 0.2, so it is compared when
    // the log period closes. The excess is not carried over.
    EXPECT_THAT(meter().data_.volumeBeforeReset, Within50Ppm(0.2));
}

TEST_F(ContractDayTest, WholeVolumesCarryTheRemainder)
{
    meter().config_.wholeVolumes = 1;
    writeRegU32(at(2, 0), 60);
    beginAt(on(3, 4, 10));
    device.step(300);
    // Each minute brings 0.6. From the oldest on, the sums 0.6, 1.2, 0.8, 1.4 and 1.0 log 0, 1, 0,
    // 1 and 1; the list runs from the newest.
    for (u32 age = 0; age < 5; ++age)
        EXPECT_FLOAT_EQ(log(age).volume, std::vector({1, 1, 0, 1, 0})[age]) << age;
    EXPECT_THAT(accumulated(), Within50Ppm(3.0));
}

TEST_F(ContractDayTest, TheTestLogRunsItsDaysAndEndsItself)
{
    beginAt(on(3, 4, 10));
    writeRegU32(at(2, 14), 2);
    writeRegU32(at(2, 16), 1);
    writeRegU32(at(2, 0), 2);
    // A test day is 24 log periods, here of 2 seconds, so two days take 96 steps.
    EXPECT_THAT(eventsOf([&] { device.step(2 * 24 * 2); }), ElementsAre(667, 667));
    expectPeriod(day(1), on(3, 4, 10, 0, 48), 48);
    EXPECT_EQ(regU32(at(2, 0)), 60u);
    EXPECT_EQ(regU32(at(2, 16)), 0u);
}

TEST_F(ContractDayTest, MissedSecondsCountUnlessTheyFillACalculationPeriod)
{
    writeRegU16(at(1, 6), 10);
    beginAt(on(3, 4, 10));
    device.step(10);
    EXPECT_EQ(regU32(at(2, 4)), 0u);
    // Skips seconds 11 to 13. The gap is noticed at 10:00:14, the next second measured, and is
    // shorter than the calculation period of 10.
    setLocalTimeSeconds(nowSeconds() + 3);
    device.step(7);
    EXPECT_EQ(regU32(at(2, 4)), 3u);
    EXPECT_EQ(regU32(at(2, 5)), on(3, 4, 10, 0, 14));
}

} // namespace
} // namespace qd::test
