#include "measurement/MeterResults.h"
#include "measurement/MeterRig.h"
#include "measurement/TubeRegisters.h"
#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/SuRecords.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/Glossary.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

constexpr AppRegister failedInputs{0, 4};       ///< u8, a bit for each input that failed in the second
constexpr AppRegister temperatureStatus{1, 21}; ///< u16, of the temperature input
constexpr AppRegister yesterdayEnergy{3, 72};   ///< f32, units row 27
constexpr AppRegister monthVolume{3, 75};       ///< f32, units row 18
constexpr AppRegister lastMonthVolume{3, 81};   ///< f32, units row 18
constexpr AppRegister lastMonthEnergy{3, 83};   ///< f32, units row 28
constexpr AppRegister heldTemperature{3, 88};   ///< f32, the temperature kept for a hold
constexpr AppRegister dpHighShare{7, 51};       ///< f32, %, of the last day with the differential above its high limit
constexpr AppRegister saveUnitsAndReset{25, 0}; ///< u8, a write saves the units and starts the data afresh
constexpr AppRegister todayMass{32, 5};         ///< f32, units row 13
constexpr AppRegister yesterdayMass{32, 6};     ///< f32, units row 13
constexpr AppRegister closedMass{32, 7};        ///< f32, accumulated, of the closed log periods
constexpr AppRegister accumulatedMass{32, 8};   ///< f32, units row 13
constexpr AppRegister accumulatedEnergy{32, 9}; ///< f32, units row 28
constexpr AppRegister lastDailyRecordVolume{32, 21};   ///< f32, units row 17
constexpr AppRegister lastDailyRecordEnergy{32, 22};   ///< f32, units row 27
constexpr AppRegister lastDailyRecordMass{32, 23};     ///< f32, units row 12
constexpr AppRegister monthMass{32, 25};               ///< f32, units row 60
constexpr AppRegister lastMonthMassSinceReset{32, 26}; ///< f32
constexpr AppRegister lastMonthMass{32, 27};           ///< f32

struct StandIns {
    StandInApp::Values values;
};

/// A run with the reference flow, between a system app and an I/O app whose registers the test sets.
struct OrificeDay : StandIns, OrificeFixture {
    static constexpr double mscfPerSecond = referenceScfPerHour / 3600 / 1000;
    static constexpr double tonsPerSecond = referenceLbmPerHour / 3600 / 2000;
    static constexpr double mBtuPerSecond = referenceScfPerHour / 3600; // at 1000 Btu/SCF

    OrificeDay()
        : OrificeFixture([this](AppCatalog& catalog) {
              addTestMeterApps(catalog, values);
              addOrificeApps(catalog);
          })
    {
        startReferenceFlow();
    }

    /// Starts the logs and the totals afresh at that time.
    void beginAt(LocalSeconds time)
    {
        device.step();
        setLocalTimeSeconds(time);
        writeRegU8(at(saveUnitsAndReset), 1);
    }
    void stepTo(LocalSeconds time) { device.step(time - nowSeconds()); }

    template <class Record>
    void expectPeriod(const Record& record, double mass, LocalSeconds start, u32 seconds)
    {
        SCOPED_TRACE(formatDateTime(start));
        EXPECT_TRUE(isIntact(record));
        EXPECT_EQ(LocalSeconds{record.time}, start);
        EXPECT_EQ(u32{record.periodSeconds}, seconds);
        EXPECT_EQ(u32{record.flowSeconds}, seconds);
        EXPECT_THAT(float{record.volume}, WithinPpm(seconds * mscfPerSecond, 5));
        EXPECT_THAT(float{record.energy}, WithinPpm(seconds * mBtuPerSecond, 5));
        EXPECT_THAT(mass, WithinPpm(seconds * tonsPerSecond, 5));
    }
    void expectLog(u32 age, LocalSeconds start, u32 seconds)
    {
        expectPeriod(logRecord(age), get(SuArray::LogMassByAge, age), start, seconds);
    }
    void expectDay(u32 age, LocalSeconds start, u32 seconds)
    {
        expectPeriod(dailyRecord(age), get(SuArray::DayMassByAge, age), start, seconds);
    }
    void expectAccumulated(u32 seconds)
    {
        EXPECT_THAT(get(DifferentialResults::accumulatedVolume), WithinPpm(seconds * mscfPerSecond, 5));
        EXPECT_THAT(get(accumulatedEnergy), WithinPpm(seconds * mBtuPerSecond, 5));
        EXPECT_THAT(get(accumulatedMass), WithinPpm(seconds * tonsPerSecond, 5));
    }
};

TEST_F(OrificeDay, RecordsAndTotalsAgreeWithRateTimesTimeOverAMonthEnd)
{
    set(TubeRegister::contractHour, 6);
    beginAt(on(1, 31, 6));
    stepTo(on(2, 1, 7));

    for (u32 age = 0; age < 25; ++age)
        expectLog(age, on(2, 1, 6) - age * secondsPerHour, secondsPerHour);
    expectDay(1, on(1, 31, 6), secondsPerDay);
    expectDay(0, on(2, 1, 6), secondsPerHour);
    expectAccumulated(25 * secondsPerHour);
    // The running period's record has its time and number, and none of the closed one's mass or densities.
    const std::vector<u8> running = bytesAt(TubeArray::Logs, regU16(glossary::meterRun::logSequence.in(slot)));
    ASSERT_EQ(running.size(), 60u);
    EXPECT_EQ(load<u32>(running), on(2, 1, 7));
    EXPECT_THAT(std::vector<u8>(running.begin() + 40, running.end()), testing::Each(0));

    const double day = secondsPerDay, hour = secondsPerHour;
    const struct {
        AppRegister reg;
        double value;
    } shown[] = {
        {DifferentialResults::volumeToday, hour * mscfPerSecond},
        {DifferentialResults::volumeYesterday, day * mscfPerSecond},
        {lastDailyRecordVolume, day * mscfPerSecond},
        {monthVolume, hour * mscfPerSecond},
        {lastMonthVolume, day * mscfPerSecond},
        {TubeRegister::minuteVolumeTotal, 25 * hour * mscfPerSecond},
        {todayMass, hour * tonsPerSecond},
        {yesterdayMass, day * tonsPerSecond},
        {lastDailyRecordMass, day * tonsPerSecond},
        {monthMass, hour * tonsPerSecond},
        {lastMonthMass, day * tonsPerSecond},
        {closedMass, 25 * hour * tonsPerSecond},
        {yesterdayEnergy, day * mBtuPerSecond},
        {lastDailyRecordEnergy, day * mBtuPerSecond},
        {lastMonthEnergy, day * mBtuPerSecond / 1000},
        {{TubeArray::DayPressureByAge, 1}, 100},
        {{TubeArray::DayMeterByAge, 1}, 50},
        {{TubeArray::DayTemperatureByAge, 1}, 68},
        {{SuArray::DayBarometricPressureByAge, 1}, 14.73},
        {{SuArray::DayBaseDensityByAge, 1}, 0.0459172651 * 16.01846},
    };
    for (const auto& [reg, value] : shown)
        EXPECT_THAT(get(reg), WithinPpm(value, 10)) << int{reg.array} << '.' << reg.index;

    set(TubeRegister::resetVolume, 1);
    device.step(11);
    expectAccumulated(10);
    EXPECT_EQ(get(lastMonthMassSinceReset), 0);
    EXPECT_THAT(get(lastMonthMass), WithinPpm(day * tonsPerSecond, 5));
}

TEST_F(OrificeDay, LosesNoGasToAClockSetBackAndMeasuresNoneAsleep)
{
    beginAt(on(3, 4, 11, 0));
    device.step(10);
    setLocalTimeSeconds(on(3, 4, 10, 58));
    writeRegisterV(slot, TubeArray::EventEntry, 0,
                   TubeEventEntry{TubeEvent::ClockSet, 0, on(3, 4, 11, 0, 10), nowSeconds()});
    device.step(30);
    expectLog(0, on(3, 4, 11, 0), 11);

    writeRegU8(test::glossary::systemApp::lowBatteryCount, 1); // it reaches the run a second late
    device.step(20);
    expectLog(0, on(3, 4, 10, 58, 1), 30);
    writeRegU8(test::glossary::systemApp::lowBatteryCount, 0);
    stepTo(on(3, 4, 11));
    expectLog(0, on(3, 4, 10, 58, 32), 68);
    expectAccumulated(11 + 30 + 68);
    EXPECT_THAT(get(closedMass), WithinPpm(get(accumulatedMass), 1));
}

TEST_F(OrificeDay, LogsTheDifferentialsExtremesAndAGaugePressure)
{
    constexpr u16 gauge = 0x8000;
    const RegAddr pressure{device.addApp(AppType::Io), StandInApp::analogs, 0};
    MeterRig::setAnalog(pressure, 85.27f, StatusFloat::good | gauge);
    connect(0, pressure);
    set(TubeRegister::logGaugePressure, 1);
    set(DpRegister::dpHighLimit, 40);
    set(DpRegister::dpLowLimit, 10);
    beginAt(on(3, 4, 23, 59, 50));
    device.step(6);
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 5));
    set(OrificeRegister::fixedDp, 20);
    device.step(3);
    set(OrificeRegister::fixedDp, 0);
    device.step(2);

    const TubeDailyRecord day = dailyRecord(1);
    EXPECT_THAT(
        (std::array{day.meter.average, day.meter.min, day.meter.max, day.meter.percentLow, day.meter.percentHigh}),
        testing::ElementsAre(40, 0, 50, 10, 60));
    EXPECT_EQ(get(dpHighShare), 60);
    EXPECT_THAT(float{day.pressure.average}, WithinPpm(85.27, 5));
    EXPECT_THAT(get(TubeArray::LogPressureByAge, 0), WithinPpm(85.27, 5));
    EXPECT_TRUE(isIntact(day) && isIntact(logRecord(0)));
}

// A register of the I/O app that answers nothing, or no number, is a failed pressure; a reading of 0 without a status
// is a reading.
TEST_F(OrificeDay, AnIoRegisterThatCannotBeReadIsAFailedPressure)
{
    constexpr AppRegister failedInputs{0, 4};
    const u8 io = device.addApp(AppType::Io);
    const RegAddr pressure{io, StandInApp::analogs, 0};
    const struct {
        RegAddr source;
        u8 failed;
    } cases[] = {{{io, StandInApp::analogs, 60000}, 0x40}, {{io, 0, 0}, 0x40}, {pressure, 0}};
    MeterRig::setAnalog(pressure, 0, 0);
    for (const auto& [source, failed] : cases) {
        SCOPED_TRACE(testing::Message() << int{source.array} << "." << source.index);
        connect(0, source);
        device.step();
        EXPECT_EQ(get(failedInputs), failed);
    }
}

TEST_F(OrificeDay, JudgesATemperatureTransmitterByTheRangeOfItsRowsUnit)
{
    // From -300 to 1100 deg F in each unit; a code that is no temperature unit is refused, and deg F stays. A failed
    // reading gives way to the fixed 68 deg F, which follows the unit.
    const struct {
        u8 unitCode;
        float reading;
        bool failed;
        float fixed;
    } cases[] = {{3, 88.0f, true, 293.15f}, {3, 88.8f, false, 293.15f}, {3, 867.0f, true, 293.15f},
                 {0, -185.0f, true, 20},    {0, 593.0f, false, 20},     {0, 600.0f, true, 20},
                 {1, -300.0f, false, 68},   {1, 1101.0f, true, 68},     {4, 1099.0f, false, 68},
                 {4, 1101.0f, true, 68}};
    const RegAddr temperature{device.addApp(AppType::Io), StandInApp::analogs, 1};
    connect(2, temperature);
    for (const auto& [unitCode, reading, failed, fixed] : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << int{unitCode} << ", " << reading);
        const bool isTemperature = unitCode <= UnitCode::kelvin;
        EXPECT_EQ(writeRegU8(at(UnitsArray::codes, SuRow::temperature), unitCode), isTemperature ? 1u : 0u);
        EXPECT_EQ(get(UnitsArray::codes, SuRow::temperature), isTemperature ? unitCode : UnitCode::degF);
        MeterRig::setAnalog(temperature, reading);
        device.step();
        EXPECT_EQ(get(failedInputs), failed ? 0x80 : 0);
        EXPECT_EQ(regU16(at(temperatureStatus)) & 0x04, failed ? 0x04 : 0);
        EXPECT_NEAR(get(heldTemperature), failed ? fixed : reading, 1e-4);
    }
}

} // namespace
} // namespace qd::test
