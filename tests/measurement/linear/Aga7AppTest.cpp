/*
 * Runs a linear meter on a test device and checks it through its registers: corrected volumes and
 * rates, flow periods, logs, events, configuration downloads and what outlives a power cut. The
 * fixture feeds pulses from a spare register; a test writes settings, steps the device by seconds,
 * then reads the results back. Time drives the results, so the order of calls matters: a setting
 * takes part in the periods stepped after it, and tests of whole periods first step to a period's
 * end. Registers are addressed by array and index, either by name or as plain numbers.
 */
#include "measurement/linear/Aga7App.h"

#include "framework/RegisterTable.h"
#include "measurement/TubeStore.h"
#include "measurement/linear/LinearFixture.h"
#include "qdCommon/Time.h"

#include <set>

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr AppRegister primaryInputStatus{1, 19};   ///< u16, of the pulse input
constexpr AppRegister pulsesPerVolume{6, 6};       ///< u8, 1 the K factor counts pulses a volume
constexpr AppRegister volumeHighLimit{7, 1};       ///< f32, of a flow period's uncorrected volume
constexpr AppRegister uncorrectedVolumeSet{7, 14}; ///< f32, the accumulated uncorrected volume, as written
constexpr AppRegister rateHighLimit{7, 31};        ///< f32
constexpr AppRegister periodVolume{7, 33};         ///< f32, of the last calculation period
constexpr AppRegister flowPeriodAcf{7, 35};        ///< f32, uncorrected volume of the last flow period

class FixedUnitsLinear : public Caga7App {
public:
    explicit FixedUnitsLinear(const AppSetup& setup) : Caga7App(setup, AppType::LinearRun, 5, "AGA7") {}
};

/// The fixed Cd, for which a linear meter has no use, stands in for the pulse counter.
struct Linear : LinearFixture {
    // 3.12 is the register that setPulses writes; the base connects it as the run's input and
    // starts it at 10 pulses a second, with the pressure and temperature factors on.
    Linear() : LinearFixture([](AppCatalog& catalog) { catalog.add<FixedUnitsLinear>(AppType::LinearRun); }, 3, 12) {}
};

TEST_F(Linear, CorrectsByTheFactorsThatAreOn)
{
    set(TubeRegister::fixedTemperature, 100);
    set(LinearRegister::faux, 1.02);
    const double ft = 519.67 / 559.67;
    // The factors are bits: 1 pressure, 2 temperature, 4 compressibility, 8 faux. The pressure
    // factor is 147.3 over the base pressure, which is 10, and ft is about 0.9285, so 11 (1 + 2 +
    // 8) gives 10 * 1.02 * ft, about 9.47.
    for (const auto& [factors, cPrime] : {std::pair{0, 1.0}, {1, 10.0}, {2, ft}, {8, 1.02}, {11, 10.2 * ft}}) {
        set(TubeRegister::staticFactors, factors);
        device.step(2);
        EXPECT_THAT(get(LinearResults::meterFactor), WithinPpm(cPrime, 1)) << factors;
        EXPECT_THAT(get(periodVolume), WithinPpm(10 * cPrime, 1));
        EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(36000 * cPrime, 1));
    }

    set(TubeRegister::staticFactors, 5);
    device.step(2);
    EXPECT_NEAR(get(LinearResults::compressibility), 1.017, 0.003); // NX-19
    EXPECT_THAT(get(LinearResults::meterFactor), WithinPpm(10 * get(LinearResults::compressibility), 1));
    EXPECT_THAT(get(7, 53), WithinPpm(get(periodVolume) * 0.0459173, 20));
}

TEST_F(Linear, GathersPulsesIntoFlowPeriods)
{
    set(TubeRegister::calcPeriod, 10);
    set(LinearRegister::flowPeriod, 5);
    set(LinearRegister::kFactor, 2);
    set(volumeHighLimit, 99);
    // Five seconds at 10 pulses make 50 pulses; times the K factor of 2 that is 100 a flow period,
    // just above the limit of 99, and two such periods make the 200 of a 10 s calculation period.
    device.step(20);
    EXPECT_EQ(get(LinearResults::pulses), 50);
    EXPECT_EQ(get(flowPeriodAcf), 100);
    EXPECT_EQ(get(7, 34), 200);
    EXPECT_EQ(get(primaryInputStatus), 2);
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::MeterHigh));

    EXPECT_THAT(eventsOf([&] { set(pulsesPerVolume, 1); }), ElementsAre(374));
    // With 6.6 at 1 the K factor divides instead: 50 pulses / 2 = 25.
    device.step(10);
    EXPECT_EQ(get(flowPeriodAcf), 25);

    setPulses(0);
    device.step(20);
    EXPECT_EQ(get(primaryInputStatus), 8);
    EXPECT_EQ(get(LinearResults::shownFlowRate), 0);
    EXPECT_EQ(get(periodVolume), 0);

    // A flow period that a closing log period cuts short is held to its share of the limits: 20 a second against
    // 18 and 22 a second of the whole period's 90 and 110.
    setPulses(10);
    set(pulsesPerVolume, 0);
    set(volumeHighLimit, 110);
    set(7, 2, 90);
    // A whole flow period again gives 100, between 90 and 110, so the status is 0 before the cut.
    // Starting from the end of a period puts the reset that follows inside a flow period.
    stepToEndOf(10);
    device.step(2);
    ASSERT_EQ(get(primaryInputStatus), 0);
    set(TubeRegister::resetLog, 1);
    device.step();
    const u32 seconds = load<u32>(bytesAt(7, 22));
    // These bounds make sure that the reset did cut the period short; after a whole one the checks
    // below would say nothing about scaled limits. With 3 s, for example, the volume is 60 against
    // limits of 54 and 66, where the unscaled 90 would call it low.
    ASSERT_GT(seconds, 0u);
    ASSERT_LT(seconds, 5u);
    EXPECT_EQ(get(flowPeriodAcf), 20 * seconds);
    EXPECT_EQ(get(primaryInputStatus), 0);
}

TEST_F(Linear, KeepsTheFlowPeriodADivisorOfTheCalculationPeriod)
{
    // The steps build on each other. 7 does not divide 60, 0.5 is no whole number, and 65536 and
    // NaN are refused as well. A new calculation period is taken and moves the flow period to one
    // that divides it: 30 becomes 20 under 40, 20 becomes 5 under 5, and 5 becomes 7 under 7.
    const struct {
        u32 array, index;
        double value, flowPeriod;
        bool taken;
    } steps[] = {{1, 6, 60, 1, true},   {7, 4, 7, 1, false},  {7, 4, 0.5, 1, false}, {7, 4, 65536, 1, false},
                 {7, 4, NAN, 1, false}, {7, 4, 30, 30, true}, {1, 6, 40, 20, true},  {1, 6, 5, 5, true},
                 {1, 6, 7, 7, true},    {7, 4, 3, 7, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.array << '.' << step.index << " = " << step.value);
        EXPECT_EQ(writeRegDouble(at(step.array, step.index), step.value) != 0, step.taken);
        EXPECT_EQ(get(LinearRegister::flowPeriod), step.flowPeriod);
    }
}

TEST_F(Linear, GoesOnAtTheLastFlowWhileHeld)
{
    device.step(2);
    set(TubeRegister::holdAnalogValues, 1);
    setPulses(0);
    set(TubeRegister::fixedPressure, 20);
    // The live pulses and the new pressure must not count: the held 10 pulses at the held factor
    // of 10 give 100 in the one-second period.
    device.step(3);
    EXPECT_EQ(get(LinearResults::pulses), 0);
    EXPECT_EQ(get(7, 47), 10);
    EXPECT_THAT(get(periodVolume), WithinPpm(100.0, 1));
}

TEST_F(Linear, ShowsValuesInTheChosenMultiples)
{
    device.step(5);
    set(6, 2, 2);
    set(6, 3, 3);
    set(6, 4, 1);
    // 10 pulses times the factor 10 are 100 a second, or 360,000 an hour; times 24 / 1000 that is
    // 8640. The five seconds make 500, shown as 0.5.
    EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(7, 10), WithinPpm(8640.0, 1));
    EXPECT_THAT(get(LinearResults::volumeToday), WithinPpm(0.5, 1));
    EXPECT_THAT(get(LinearResults::accumulatedVolume), WithinPpm(0.5, 1));
    EXPECT_EQ(regString(at(8, 0)), "MSCF/Day");
    EXPECT_EQ(bytesAt(8, 0).size(), 8u);
    EXPECT_EQ(bytesAt(8, 4).size(), 0u);
    set(rateHighLimit, 2.4);
    // The limit is kept per hour and before scaling: 2.4 * 1000 / 24 = 100.
    EXPECT_THAT(get(3, 7), WithinPpm(100.0, 1));
}

TEST_F(Linear, LogsPulsesAndRollsTheUncorrectedTotalOver)
{
    set(TubeRegister::logPeriod, 60);
    stepToEndOf(60);
    set(uncorrectedVolumeSet, 1e9 - 100);
    // 60 s at 10 a second add 600 and carry the total from 1e9 - 100 past 1e9. It then reads 0,
    // not the 500 left over.
    EXPECT_THAT(eventsOf([&] { device.step(60); }), ElementsAre(57, 59));
    EXPECT_EQ(get(7, 12), 0);

    const TubeLogRecord log = logRecord(0);
    // The record holds the plain pulses, 600, next to the volume in thousands before and after
    // correction: 0.6, and with the factor 10, 6.0.
    EXPECT_EQ(log.meterAverage, 600);
    EXPECT_THAT(log.meterValue, WithinPpm(0.6, 1));
    EXPECT_THAT(log.volume, WithinPpm(6.0, 1));
    EXPECT_THAT(log.pressure, WithinPpm(147.3, 2));
}

TEST_F(Linear, RecordsEachOwnSettingWithItsOldAndNewValue)
{
    set(TubeRegister::calcPeriod, 60);
    const RegAddr source{9, 8, 7};
    // The values carry the type of their register, since the events are compared as whole
    // EventValues. A flow period of 15 is taken because it divides the calculation period of 60
    // set above.
    const struct {
        u8 array;
        u16 index;
        EventValue value;
        int code;
    } settings[] = {
        {6, 6, u8{1}, 374},  {7, 3, 2.5f, 101}, {7, 4, 15.f, 98},    {7, 5, 99.f, 49},    {7, 14, 500.f, 57},
        {7, 15, 14.65f, 78}, {7, 16, 59.f, 77}, {7, 17, 1.02f, 100}, {4, 3, source, 346},
    };
    std::set<std::pair<u32, u32>> covered{{6, 0}, {6, 1}}; // bit by bit, below
    for (const auto& setting : settings) {
        const RegAddr address = at(setting.array, setting.index);
        SCOPED_TRACE(formatDottedAddress(address));
        covered.insert({setting.array, setting.index});
        EventValue old{};
        ASSERT_GT(readRegister(address, old.bytes), 0u);

        const auto write = [&] { EXPECT_GT(writeRegister(address, setting.value.bytes), 0u); };
        ASSERT_THAT(eventsOf(write), ElementsAre(setting.code));
        EXPECT_EQ(event().oldValue, old);
        EXPECT_EQ(event().newValue, setting.value);
        EXPECT_TRUE(isIntact(event()));
        EXPECT_THAT(eventsOf(write), IsEmpty());
    }
    // Walks the run's own map, so a logged setting added to array 6 or 7 fails here until it has a
    // line in the table above.
    const RegisterMap& map = getAppAs<Caga7App>(slot)->Registers();
    for (const u32 array : {6, 7})
        for (const RegisterRow* row : map.find(array)->rows())
            EXPECT_TRUE(!row->event() || covered.contains({array, u32{row->first()}})) << row->name();

    EXPECT_THAT(eventsOf([&] { set(TubeRegister::staticFactors, 0x0F); }), ElementsAre(46, 47));
    EXPECT_THAT(eventsOf([&] { set(TubeRegister::meterOptions, 0x12); }), ElementsAre(52, 53));
    // Of 0x12 just 0x10 is kept; bit 0x02 reads back as 0, so clearing the register next records a
    // single event.
    EXPECT_EQ(get(TubeRegister::meterOptions), 0x10);
    EXPECT_THAT(eventsOf([&] { set(TubeRegister::meterOptions, 0); }), ElementsAre(56));
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(writeRegDouble(at(uncorrectedVolumeSet), -1), 0u); }), IsEmpty());
    EXPECT_EQ(get(uncorrectedVolumeSet), 500);
}

TEST_F(Linear, RecordsChecksOfItsInputsButHasNoDifferentialToCheck)
{
    device.step(5);
    const float pulses = static_cast<float>(get(LinearResults::pulses));
    // The write is accepted with its 4 bytes, but a pulse count takes no check: no event follows,
    // and the value stays.
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(writeRegDouble(at(LinearResults::pulses), 3), 4u); }), IsEmpty());
    EXPECT_EQ(get(LinearResults::pulses), pulses);

    EXPECT_THAT(eventsOf([&] { set(TubeRegister::temperature, 61.5); }), ElementsAre(355));
    EXPECT_EQ(event().oldValue.as<float>(), static_cast<float>(get(TubeRegister::temperature)));
    EXPECT_EQ(event().newValue.as<float>(), 61.5f);

    using Kind = CalibrationChecksRequest::Kind;
    for (const auto& [kind, codes] : {std::pair{Kind::Dp, std::vector<int>{}},
                                      {Kind::Pressure, {86}},
                                      {Kind::Temperature, {355}},
                                      {Kind::DpUnderPressure, {365}}}) {
        CalibrationChecksRequest checks;
        checks.kind = kind;
        checks.pairs = {{5, 6}};
        EXPECT_THAT(eventsOf([&] { EXPECT_EQ(requestRegister(slot, 199, 0, checks), 12u); }), ElementsAreArray(codes));
    }
    // The pair of a check under pressure is old, new; that of any other check new, old.
    EXPECT_EQ(event().oldValue.as<float>(), 5);
    EXPECT_EQ(event().newValue.as<float>(), 6);
    EXPECT_EQ(event(1).oldValue.as<float>(), 6);
    EXPECT_EQ(event(1).newValue.as<float>(), 5);
}

TEST_F(Linear, ExtendsItsRecordsWithThePulseRate)
{
    constexpr u16 tubeConfigVersion = 5;
    set(TubeRegister::logPeriod, 3600);
    EXPECT_EQ(bytesAt(TubeArray::LogsByAge).size(), sizeof(TubeLogRecord));
    TubeConfig config = getAppAs<CtubeApp>(slot)->Config();
    const std::string configFile = path("Tube.CFG");
    // The file is replaced while the device is off, so that the next boot reads the changed
    // configuration. The copy of the configuration has to be taken earlier, while the run is still
    // up.
    device.shutDown();
    config.extendedRecords = 1;
    fileReplace(
        configFile,
        TubeFileSet(AppType::LinearRun).add(TubeFile::TubeConfig, tubeConfigVersion).block(config).take()[0].bytes);
    device.boot();
    awaitMeasurement();

    setLocalTimeSeconds(dateToSeconds({1, 15, 24, 23, 0, 0}));
    // From 23:00 the first rush ends its hour at midnight and the second carries the run into the
    // next day, so that a closed day is there to look at.
    rushToEndOf(3600);
    rushToEndOf(3600);
    constexpr size_t pulseRateAt = sizeof(TubeLogRecord) + offsetof(RecordExtension, pulseRate);
    const std::vector<u8> log = bytesAt(TubeArray::LogsByAge);
    ASSERT_EQ(log.size(), sizeof(TubeLogRecord) + sizeof(RecordExtension));
    EXPECT_TRUE(isIntact(logRecord(0)));
    EXPECT_EQ(logRecord(0).periodSeconds, 3600);
    EXPECT_EQ(load<float>(log, pulseRateAt), 10);

    // The daily record shows the rate of the day closed last.
    constexpr size_t dailyPulseRateAt = sizeof(TubeDailyRecord) + offsetof(RecordExtension, pulseRate);
    const std::vector<u8> today = bytesAt(TubeArray::DaysByAge, 0);
    ASSERT_EQ(today.size(), sizeof(TubeDailyRecord) + sizeof(RecordExtension));
    const TubeDailyRecord closed = dailyRecord(1);
    ASSERT_GT(u32{closed.periodSeconds}, 0u);
    EXPECT_THAT(load<float>(today, dailyPulseRateAt),
                WithinPpm(float{closed.meter.average} / u32{closed.periodSeconds}, 1));
    // The first day began when the run was made and also holds the seconds that the device was off.
    EXPECT_LT(load<float>(today, dailyPulseRateAt), 10);

    setPulses(0);
    rushToEndOf(3600);
    EXPECT_EQ(logRecord(0).flowSeconds, 0);
    EXPECT_EQ(load<float>(bytesAt(TubeArray::LogsByAge), pulseRateAt), 0);
}

TEST_F(Linear, TakesBackItsOwnConfigurationRecord)
{
    set(rateHighLimit, 12345.678);
    set(1, 10, 0x00A);
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    ASSERT_EQ(record.size(), 402u);
    // 1.10 appears here with one byte to a bit: 0x00A sets bits 1 and 3, hence the ones at 142 and
    // 144.
    EXPECT_THAT(std::span(record).subspan(141, 6), ElementsAre(0, 1, 0, 1, 0, 0));
    EXPECT_EQ(bytesAt(TubeArray::CurrentData).size(), 257u);

    std::vector<u8> sent = downloadFrom(record, 272);
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(download(sent), 231u); }), IsEmpty());
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);

    store(sent, 2.5f, 68);
    sent[107] = sent[109] = 0;
    // One byte short of 231 the download is refused and nothing of it is applied, as the event of
    // the next one shows.
    EXPECT_EQ(download(std::span(sent).first(230)), 0u);
    EXPECT_THAT(eventsOf([&] { download(sent); }), ElementsAre(101));
    // Bytes 107 and 109 are bits 1 and 3 in the download. Bit 3 is cleared, but bit 1 is a trip on
    // the meter's own limits, which a download leaves alone.
    EXPECT_EQ(get(1, 10), 0x002);
}

TEST_F(Linear, ShowsEveryFieldAsADownloadLeftIt)
{
    using D = Aga7ConfigDownload;
    const auto asSent = [&] { return downloadFrom(bytesAt(TubeArray::Configuration), 272); };
    std::vector<u8> sent = asSent();
    const size_t floats[] = {offsetof(D, settings.baseTemperature),
                             offsetof(D, settings.basePressure),
                             offsetof(D, settings.ft),
                             offsetof(D, settings.fp),
                             offsetof(D, settings.barometricPressure),
                             offsetof(D, settings.faux),
                             offsetof(D, pressureLowLimit),
                             offsetof(D, pressureHighLimit),
                             offsetof(D, inputs.fixedPressure),
                             offsetof(D, inputs.kFactor),
                             offsetof(D, inputs.fixedTemperature),
                             offsetof(D, inputs.temperatureLowLimit),
                             offsetof(D, inputs.temperatureHighLimit),
                             offsetof(D, limits.rateLow),
                             offsetof(D, limits.rateHigh),
                             offsetof(D, limits.volumeLow),
                             offsetof(D, limits.volumeHigh),
                             offsetof(D, gas.heatingValue),
                             offsetof(D, gas.relativeDensity),
                             offsetof(D, gas.composition[0])};
    // Scaling and adding moves zeros as well: 0 becomes 0.5, 100 becomes 125.5. A field that the
    // download dropped would then differ from what was sent.
    for (const size_t offset : floats)
        store(std::span(sent).subspan(offset, 4), load<float>(sent, offset) * 1.25f + 0.5f);
    // Of the contacts' trips, not those on the meter's own limits, which a download leaves alone.
    for (const size_t flag :
         {offsetof(D, settings.useFpc), offsetof(D, settings.useFtc), offsetof(D, settings.useFs),
          offsetof(D, settings.useFaux), offsetof(D, inputs.useLivePressure), offsetof(D, inputs.rtdInstalled),
          offsetof(D, inputs.useLiveTemperature), offsetof(D, fixedAnalysisOnError), offsetof(D, contact1) + 1,
          offsetof(D, contact1) + 5, offsetof(D, contact2) + 4, offsetof(D, contact2Extension) + 2})
        sent[flag] = !sent[flag];
    store(sent, 1800u, offsetof(D, settings.logPeriod));
    sent[offsetof(D, settings.contractHour)] = 7;
    sent[offsetof(D, units.corrected)] = 2;

    ASSERT_EQ(download(sent), 231u);
    const std::vector<u8> shown = asSent();
    // The limits pass through the units of the records and back, which may cost them their last bit.
    const size_t limits = offsetof(D, limits), limitsEnd = offsetof(D, contact1);
    for (size_t i = 0; i < sent.size(); ++i)
        if (i < limits || i >= limitsEnd) {
            EXPECT_EQ(shown[i], sent[i]) << "byte " << i;
        }
    for (size_t offset = limits; offset < limitsEnd; offset += 4)
        EXPECT_FLOAT_EQ(load<float>(shown, offset), load<float>(sent, offset));
}

TEST_F(Linear, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 8}, {7, 7}, {7, 12}, {7, 11}}, 60);
}

TEST_F(Linear, AWriteBeforeMeasurementBeginsOutlivesAPowerCut)
{
    // No second is stepped between the write and the cut, and the power goes without a shutdown,
    // so the write itself has to reach storage.
    device.restart();
    set(LinearRegister::kFactor, 2.5);
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(LinearRegister::kFactor), 2.5);
}

/// A field's pressure and temperature are no binary numbers: the hour's averages are those of its seconds, and not
/// each second rounded to the step of a float sum that has grown large.
TEST_F(Linear, AnHoursAveragesHoldAtInputsThatNoFloatHolds)
{
    constexpr float psia = 572.062f, degF = 144.672f;
    set(TubeRegister::fixedPressure, psia);
    set(TubeRegister::fixedTemperature, degF);
    set(TubeRegister::logPeriod, secondsPerHour);
    stepToEndOf(secondsPerHour);
    // The pressures of an hour add up to about 2,059,000, where floats lie 0.125 apart. Rounding
    // at each second there could shift the average by up to 0.0625 psia, about 109 ppm, against
    // the 1 ppm allowed.
    device.step(secondsPerHour);
    const TubeLogRecord record = logRecord(0);
    ASSERT_EQ(record.periodSeconds, secondsPerHour);
    ASSERT_EQ(record.flowSeconds, secondsPerHour);
    EXPECT_THAT(record.pressure, WithinPpm(psia, 1));
    EXPECT_THAT(record.temperature, WithinPpm(degF, 1));
}

} // namespace
} // namespace qd::test
