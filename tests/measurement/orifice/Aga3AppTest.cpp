/*
 * Checks an orifice run on a test device from measurement to storage: flow under its calculation
 * methods, averages, held and failed inputs, events, and the configuration records that host
 * software reads and downloads. Tests on the Aga3App fixture start from a steady reference flow of
 * 50 inH2O at 100 psia, whose results are known in advance, and then disturb it. OnBoardInputs
 * takes its readings from the board's analog inputs and their calibration instead. A test writes
 * registers, steps the device, then reads periods, logs or events, often from a period boundary so
 * that the seconds can be counted.
 */
#include "measurement/orifice/Aga3App.h"

#include "gasprops/Nx19.h"
#include "io/IoApps.h"
#include "io/IoRegisters.h"
#include "measurement/orifice/OrificeFixture.h"
#include "platform/Inputs.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr AppRegister inputFailureHold{0, 70}; ///< u8, 1 while the run holds for a failed input
constexpr AppRegister fbCalculation{6, 4};     ///< u8, 0 Fb as written, 1 calculated
constexpr AppRegister dpCheckWithSp{6, 5};     ///< u8, a command: records a DP check with pressure on SP
constexpr AppRegister fixedDpOnError{6, 6};    ///< u8

/// The base class as it stands, which the program itself never creates.
struct PlainOrifice : Caga3App {
    explicit PlainOrifice(const AppSetup& setup) : Caga3App(setup, AppType::OrificeRun, fileVersion, "AGA3") {}
};

struct Aga3App : OrificeFixture {
    Aga3App() : OrificeFixture([](AppCatalog& catalog) { catalog.add<PlainOrifice>(AppType::OrificeRun); })
    {
        startReferenceFlow();
    }
};

TEST_F(Aga3App, CalculatesTheMethodOf1992InUsUnits)
{
    device.step(2);
    EXPECT_NEAR(get(7, 42), referenceCd, 1e-6);
    EXPECT_NEAR(get(7, 30), referenceY, 1e-6);
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(referenceLbmPerHour, 10));
    EXPECT_THAT(get(7, 68), WithinPpm(referenceLbmPerHour, 10));
    EXPECT_THAT(get(DifferentialResults::flowRate), WithinPpm(referenceScfPerHour, 10));
    // The calculation period is one second here, so its volume is the hourly rate over 3600.
    EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(referenceScfPerHour / 3600, 10));

    set(TubeRegister::fixedTemperature, 120); // the plate and the pipe grow
    device.step();
    EXPECT_THAT(get(OrificeRegister::periodMassRate), WithinPpm(830.61557, 10));
}

TEST_F(Aga3App, CalculatesTheMethodOf1985WithNx19)
{
    EXPECT_THAT(eventsOf([&] { set(TubeRegister::calcMethod, 1); }), ElementsAre(108, 111));
    device.step(2);

    float fp = 0, ft = 0;
    u32 status = 0;
    // The expected Fpv comes from the library itself, at 100 psia and 68 deg F; the check against
    // 1.007 keeps an error there from hiding on both sides of the comparison.
    calcNx19AdjustFactors(Nx19Method::Gcn, 0, 0, 0.6f, 100, fp, ft);
    const double fpv = calcNx19Fpv(fp, ft, 100, 68, nullptr, status);
    EXPECT_NEAR(fpv, 1.007, 0.001);
    EXPECT_THAT(get(TubeRegister::fb), WithinPpm(210.22563, 1));
    EXPECT_THAT(get(DifferentialResults::flowRate),
                WithinPpm(18945.852 * fpv, 5)); // Fb Fg Fr Y Ftf Ftb and the extension, by hand
    EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(18945.852 * fpv / 3600, 5));
    EXPECT_FALSE(alarmsOfLastPeriod().has(TubeAlarm::OfCalculation));

    set(TubeRegister::relativeDensity, 0.8); // too heavy for the gravity method
    device.step();
    // The mask drops alarms that have nothing to do with the calculation, and equality means that
    // no other calculation alarm may be set.
    EXPECT_EQ(alarmsOfLastPeriod() & TubeAlarm::OfCalculation, TubeAlarm::Nx19Gcnm);
}

TEST_F(Aga3App, AChangeOfMethodConvertsTheSecondsAlreadySummed)
{
    set(TubeRegister::options1992, 0x08); // the pressure is taken downstream
    set(TubeRegister::calcPeriod, 60);
    stepToEndOf(60);
    device.step(60);
    const double undisturbed = get(OrificeRegister::periodVolume);
    // The run reports the upstream pressure: the 100 taken downstream plus the drop of 50 inH2O,
    // which is 1.8046 psi.
    EXPECT_THAT(get(OrificeRegister::periodPressure), WithinPpm(100 + 50 * 0.036092, 5));

    // Method 2, then 1, then 2, for 20 s apiece within one period of 60 s. The volume matches the
    // undisturbed one if what was summed so far is converted at both changes; sums kept as they
    // were would mix the terms of two methods.
    device.step(20);
    set(TubeRegister::calcMethod, 1);
    device.step(20);
    set(TubeRegister::calcMethod, 2);
    device.step(20);
    EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(undisturbed, 5));
}

TEST_F(Aga3App, AChangeOfMethodKeepsThePlatesMaterial)
{
    set(TubeRegister::orificeExpansion, 7.95); // Monel
    // The material is carried over as a kind and not as a number: Monel is 7.95 under method 2,
    // 7.72 under 9 and the bit 0x10 of the options under 1, and it comes back as 7.95.
    EXPECT_THAT(eventsOf([&] { set(TubeRegister::calcMethod, 9); }), ElementsAre(136, 111));
    EXPECT_FLOAT_EQ(get(TubeRegister::orificeExpansion), 7.72);
    set(TubeRegister::calcMethod, 1);
    EXPECT_TRUE(regU8(at(TubeRegister::meterOptions)) & 0x10);
    set(TubeRegister::calcMethod, 2);
    EXPECT_FLOAT_EQ(get(TubeRegister::orificeExpansion), 7.95);
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(writeRegDouble(at(TubeRegister::calcMethod), 10), 0u); }), IsEmpty());
}

TEST_F(Aga3App, OnlySecondsWithFlowEnterTheAverages)
{
    set(TubeRegister::calcPeriod, 10);
    set(DpRegister::dpZeroCutoff, 4);
    set(TubeRegister::squareRootAverages, 1);
    stepToEndOf(10);
    // Ten seconds, of which four have flow: the two at 4.0, since the cutoff itself still counts,
    // and the two at 64. Those at 3.9 are below it, and the -5 raises the back flow alarm instead.
    for (const auto& [dp, seconds] : {std::pair{4.0, 2}, {3.9, 3}, {-5.0, 3}, {64.0, 2}}) {
        set(OrificeRegister::fixedDp, dp);
        device.step(seconds);
    }
    // The roots 2, 2, 8 and 8 average 5, which squared is 25; a plain mean would be 34.
    EXPECT_FLOAT_EQ(get(OrificeRegister::periodDp), 25); // the square of the mean of 2 and 8
    EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(get(OrificeRegister::periodVolumeRate) * 4 / 3600, 1));
    EXPECT_TRUE(alarmsOfLastPeriod().has(TubeAlarm::BackFlow));

    set(OrificeRegister::fixedDp, 0);
    device.step(10);
    EXPECT_EQ(get(OrificeRegister::periodVolume), 0);
    EXPECT_EQ(get(OrificeRegister::periodMassRate), 0);
    EXPECT_FLOAT_EQ(get(OrificeRegister::periodPressure), 100);
}

TEST_F(Aga3App, SecondsThatTheThreadMissedFlowAtThePeriodsRate)
{
    set(TubeRegister::calcPeriod, 10);
    for (const int method : {2, 1}) {
        SCOPED_TRACE(method);
        set(TubeRegister::calcMethod, method);
        stepToEndOf(10);
        device.step(10);
        const double hourly = get(DifferentialResults::flowRate);
        // The clock jumps 3 s without the run being stepped, and the 7 steps after it fill the
        // period of 10 s. The volume must still be that of 10 s, with the missed 3 at the period's
        // rate; counting just the 7 sampled ones would lose 30 %.
        setLocalTimeSeconds(nowSeconds() + 3);
        device.step(7);
        EXPECT_EQ(load<u32>(bytesAt(81), 43), 7u); // seconds sampled
        EXPECT_EQ(get(9, 4), 0);
        EXPECT_THAT(get(OrificeRegister::periodVolume), WithinPpm(hourly * 10 / 3600, 5));
    }
}

TEST_F(Aga3App, ALiveDensityIsAveragedOverTheSecondsInWhichItWasRead)
{
    set(3, 42, 0.31); // any register will do as the densitometer
    connect(9, at(3, 42));
    set(OrificeRegister::flowingDensitySource, 3);
    set(TubeRegister::calcPeriod, 10);
    stepToEndOf(10);
    device.step(5);
    set(OrificeRegister::fixedDp, 0);
    device.step(5);
    // Five seconds had flow and five had none. The average stays 0.31; a division by all ten
    // seconds would show 0.155.
    EXPECT_FLOAT_EQ(get(7, 67), 0.31);
}

TEST_F(Aga3App, MeasuresOnWithTheHeldValuesDuringACalibration)
{
    device.step(2);
    set(TubeRegister::holdAnalogValues, 1);
    set(OrificeRegister::fixedDp, 0);
    set(TubeRegister::fixedPressure, 14);
    // The inputs now read 0 inH2O and 14 psia, yet the run goes on at the 50 and 100 from before
    // the hold, so the rate is unchanged.
    device.step(5);
    EXPECT_EQ(get(DifferentialResults::differentialPressure), 0);
    EXPECT_EQ(get(OrificeRegister::heldDp), 50);
    EXPECT_THAT(get(OrificeRegister::periodVolumeRate), WithinPpm(referenceScfPerHour, 10));

    // A write to the live differential records a check with the applied value and does not change
    // the reading.
    EXPECT_THAT(eventsOf([&] { set(DifferentialResults::differentialPressure, 0.25); }), ElementsAre(87));
    EXPECT_EQ(event().newValue.as<float>(), 0.25f);
    EXPECT_EQ(get(DifferentialResults::differentialPressure), 0);
}

TEST_F(Aga3App, AFailedPressureInputMeasuresAtTheLastGoodPressureThroughItsHold)
{
    set(TubeRegister::logPeriod, 60);
    connect(0, at(TubeRegister::fixedPressure)); // the fixed pressure, read as a live one
    stepToEndOf(60);
    device.step(10);
    connect(0, {200, 7, 0}); // a transmitter that does not answer, for 18 s
    device.step(18);
    ASSERT_EQ(get(inputFailureHold), 1);
    EXPECT_EQ(get(3, 87), 100);
    // The input comes back within the same minute, so that one log record covers both good seconds
    // and failed ones.
    connect(0, at(TubeRegister::fixedPressure));
    stepToEndOf(60);
    device.step();
    ASSERT_EQ(get(inputFailureHold), 0);
    // The whole minute at the reference flow, in thousands of cubic feet.
    EXPECT_THAT(logRecord(0).volume, WithinPpm(referenceScfPerHour / 60 / 1000, 10));
    // Failed seconds entered as 0 would pull this down: 18 of 60 would leave an average of 70.
    EXPECT_THAT(logRecord(0).pressure, WithinPpm(100, 10));
}

TEST_F(Aga3App, AFailedDifferentialMeasuresAtTheLastGoodOneThroughItsHold)
{
    set(TubeRegister::logPeriod, 60);
    stepToEndOf(60);
    device.step(10);
    connect(1, {200, 7, 0}); // a transmitter that does not answer, for 18 s
    device.step(18);
    ASSERT_EQ(get(inputFailureHold), 1);
    EXPECT_EQ(get(OrificeRegister::heldDp), 50) << "held";
    // The fixed differential serves as the input again. With 18 s at 0 the minute would miss the
    // reference volume by 30 %.
    connect(1, at(OrificeRegister::fixedDp));
    stepToEndOf(60);
    device.step();
    ASSERT_EQ(get(inputFailureHold), 0);
    // The whole minute at the reference flow, in thousands of cubic feet.
    EXPECT_THAT(logRecord(0).volume, WithinPpm(referenceScfPerHour / 60 / 1000, 10));
}

// A differential register that cannot be read is a failed differential, not a reading of 0.
TEST_F(Aga3App, ADifferentialThatCannotBeReadHasFailed)
{
    device.step(2);
    const double before = get(OrificeRegister::periodDp);
    // An app that does not answer, an index far up in the run's own array 7, and a register that
    // cannot serve as a differential. They follow each other without a good second between, so the
    // last good value must last through all three.
    const RegAddr unreadable[] = {{200, 7, 0}, at(7, 60000), at(TubeRegister::meterIdentifier)};
    for (const RegAddr source : unreadable) {
        SCOPED_TRACE(testing::Message() << int{source.app} << "." << int{source.array} << "." << source.index);
        connect(1, source);
        device.step();
        EXPECT_EQ(get(OrificeRegister::periodDp), before);
        EXPECT_EQ(get(0, 4), 0x20);
    }
}

TEST_F(Aga3App, ShowsRatesAndVolumesInTheChosenScale)
{
    device.step(10);
    // The factors start from standard cubic feet, an hour for the rates: 0.024 is 24 h / 1000, and
    // 24e-6 is the same in millions.
    const struct {
        double rate, volume;
        const char* label;
    } scales[] = {{1, 1, "SCF/Hour"}, {0.024, 1, "MCF/Day"}, {1e-3, 1e-3, "MCF/Hour"}, {24e-6, 1e-3, "MMCF/Day"}};
    // The place in the table is the value written to 6.2. The limit of 2 is written anew in each
    // scale, so 3.7 holds 2 / rate: under MCF/Day that is 2 / 0.024, about 83.3 an hour.
    for (u32 choice = 0; const auto& [rate, volume, label] : scales) {
        set(6, 2, choice++);
        set(7, 24, 2);
        EXPECT_THAT(get(DifferentialResults::shownFlowRate), WithinPpm(get(DifferentialResults::flowRate) * rate, 1));
        EXPECT_THAT(get(3, 7), WithinPpm(2 / rate, 1));
        EXPECT_THAT(get(DifferentialResults::accumulatedVolume), WithinPpm(get(7, 6) * volume, 1));
        EXPECT_THAT(get(DifferentialResults::volumeToday), WithinPpm(get(7, 7) * volume * 1e-3, 1));
        EXPECT_EQ(regString(at(8, 0)), label);
    }
}

// A limit is kept in standard cubic feet an hour: a large one shown in thousands would overflow on its way there.
TEST_F(Aga3App, ALimitThatOverflowsInTheRunsOwnUnitIsRefused)
{
    set(6, 2, 2); // MCF/Hour
    set(7, 24, 2);
    // Both fit a float as written, but times 1000 they pass its largest value of about 3.4e38:
    // 1e36 becomes 1e39. The limit of 2 set before stays, which is 2000 in 3.7.
    for (const double shown : {3.4e38, 1e36}) {
        EXPECT_EQ(writeRegDouble(at(7, 24), shown), 0u) << shown;
        EXPECT_THAT(get(3, 7), WithinPpm(2e3, 1)) << shown;
    }
}

TEST_F(Aga3App, RecordsEveryLoggedSetting)
{
    const struct {
        u32 array, index;
        float value;
        int code;
    } settings[] = {{7, 3, 0.5f, 76},   {7, 10, 15, 78},  {7, 11, 59, 77},  {7, 12, 1.01f, 100}, {7, 13, 1.25f, 82},
                    {7, 14, 0.02f, 81}, {7, 55, 20, 249}, {32, 3, 70, 114}, {32, 4, 71, 113}};
    for (const auto& [array, index, value, code] : settings) {
        const double old = get(array, index);
        EXPECT_THAT(eventsOf([&] { set(array, index, value); }), ElementsAre(code));
        EXPECT_EQ(event().oldValue.as<float>(), old);
        EXPECT_EQ(event().newValue.as<float>(), value);
    }
    EXPECT_THAT(eventsOf([&] { set(DpRegister::orificeDiameter, 0.375); }), ElementsAre(61, 60)); // a new Fb follows
    EXPECT_THAT(get(TubeRegister::fb), WithinPpm(28.428125, 1));
    EXPECT_THAT(eventsOf([&] { set(DpRegister::pipeDiameter, 3); }), ElementsAre(62, 60));
    EXPECT_THAT(eventsOf([&] { set(fbCalculation, 0), set(dpCheckWithSp, 1), set(fixedDpOnError, 2); }),
                ElementsAre(672, 365, 601));
    EXPECT_EQ(writeRegDouble(at(DpRegister::dpZeroCutoff), -1), 0u);
    EXPECT_THAT(eventsOf([&] { connect(1, {}); }), ElementsAre(342));
}

TEST_F(Aga3App, HostRecordsFollowTheMethod)
{
    // Methods 9 and 2 share a layout and both report as 2; method 1 has its own, 12 bytes shorter
    // in the record and 14 bytes shorter in the part that a download uses.
    const struct {
        int method, reported, format;
        size_t size, downloadSize, used;
    } forms[] = {{9, 2, 2, 448, 387, 257}, {2, 2, 2, 448, 387, 257}, {1, 1, 1, 436, 373, 243}};
    for (const auto& form : forms) {
        set(TubeRegister::calcMethod, form.method);
        device.step(2);
        const auto record = bytesAt(82);
        ASSERT_EQ(record.size(), form.size);
        EXPECT_EQ(getRegisterSize(slot, 90), form.downloadSize);
        EXPECT_EQ(record[1], form.format);
        EXPECT_EQ(record[10], form.reported);
        EXPECT_EQ(load<u16>(bytesAt(80), 83), form.size);
        EXPECT_EQ(bytesAt(80)[117], form.reported);
        EXPECT_THAT(load<float>(bytesAt(81), 51), WithinPpm(get(DifferentialResults::flowRate), 1));

        // Leaving off the last 130 bytes of the record still gives more than the run uses: 277
        // bytes against 257 for method 2.
        auto sent = downloadFrom(record, form.size - 130);
        // Byte 3 of a download is the method, taken from byte 10 of the record. Method 9 reports
        // itself as 2 there, so sent back unchanged it would ask for method 2.
        sent[3] = static_cast<u8>(form.method);
        if (form.method == 1)
            sent.erase(sent.begin() + 232, sent.begin() + 234);
        EXPECT_EQ(download(ConstBytes(sent).first(form.used - 1)), 0u);
        // The return value is the part used, not the length sent; the surplus at the end is
        // ignored.
        EXPECT_EQ(download(sent), form.used);
        EXPECT_EQ(bytesAt(82), record);

        sent[63] = !sent[63];
        EXPECT_THAT(eventsOf([&] { download(sent); }), ElementsAre(form.method == 1 ? 42 : 161)); // "Use Fw"
    }
}

/// No file pass runs in the first seconds after a start, before measurement begins; a setting written then is as safe
/// as one written later, of which the next pass makes sure.
TEST_F(Aga3App, AWriteBeforeMeasurementBeginsOutlivesAPowerCut)
{
    device.restart();
    set(DpRegister::orificeDiameter, 1.5);
    set(DpRegister::pipeDiameter, 3.068);
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 1.5);
    EXPECT_FLOAT_EQ(get(DpRegister::pipeDiameter), 3.068);

    awaitMeasurement();
    set(DpRegister::orificeDiameter, 1.25);
    // One step is enough for a write made during measurement to outlast the cut; the writes made
    // after the restart had none.
    device.step();
    device.cutPower();
    device.boot();
    EXPECT_FLOAT_EQ(get(DpRegister::orificeDiameter), 1.25);
}

TEST_F(Aga3App, APowerCutCostsNoSecondThatWasMeasured)
{
    set(TubeRegister::logPeriod, 60);
    expectCutsLoseNothing({{7, 6}, {7, 7}, {7, 21}, {7, 22}}, 60);
}

TEST_F(Aga3App, ShowsEveryCommonFieldAsADownloadLeftIt)
{
    using D = TubeConfigDownload;
    set(TubeRegister::calcMethod, 2);
    device.step(2);
    std::vector<u8> sent = downloadFrom(bytesAt(82), 448 - 130);
    sent[3] = 2;
    const size_t floats[] = {offsetof(D, terms.orificeDiameter),
                             offsetof(D, terms.pipeDiameter),
                             offsetof(D, terms.baseTemperature),
                             offsetof(D, terms.basePressure),
                             offsetof(D, terms.specificHeatRatio),
                             offsetof(D, terms.viscosity),
                             offsetof(D, terms.dpZeroCutoff),
                             offsetof(D, terms.ft),
                             offsetof(D, terms.fp),
                             offsetof(D, terms.barometricPressure),
                             offsetof(D, terms.faux),
                             offsetof(D, pressureLowLimit),
                             offsetof(D, pressureHighLimit),
                             offsetof(D, dpLowLimit),
                             offsetof(D, dpHighLimit),
                             offsetof(D, fixedTemperature),
                             offsetof(D, temperatureLowLimit),
                             offsetof(D, temperatureHighLimit),
                             offsetof(D, rateLowLimit),
                             offsetof(D, rateHighLimit),
                             offsetof(D, analysis[0]),
                             offsetof(D, analysis[1]),
                             offsetof(D, analysis[2])};
    for (const size_t offset : floats)
        store(std::span(sent).subspan(offset, 4), load<float>(sent, offset) * 1.25f + 0.5f);
    for (const size_t flag :
         {offsetof(D, terms.monelPlate), offsetof(D, terms.squareRootAverages), offsetof(D, rtdInstalled),
          offsetof(D, useLiveTemperature), offsetof(D, fixedAnalysisOnError)})
        sent[flag] = !sent[flag];
    sent[offsetof(D, terms.contractHour)] = 7;
    sent[offsetof(D, contact2) + 1] = !sent[offsetof(D, contact2) + 1];

    ASSERT_EQ(download(sent), 257u);
    std::vector<u8> shown = downloadFrom(bytesAt(82), 448 - 130);
    shown[3] = 2;
    // A shorter record would make the loop below read past the end of shown, so a mismatch ends
    // the test here.
    ASSERT_EQ(shown.size(), sent.size());
    // The rate limits pass through the unit of the records and back, which may cost them their last bit.
    const size_t rates = offsetof(D, rateLowLimit), ratesEnd = offsetof(D, contact1);
    for (size_t i = 0; i < sent.size(); ++i)
        if (i < rates || i >= ratesEnd) {
            EXPECT_EQ(shown[i], sent[i]) << "byte " << i;
        }
    for (size_t offset = rates; offset < ratesEnd; offset += 4)
        EXPECT_FLOAT_EQ(load<float>(shown, offset), load<float>(sent, offset));
}

TEST_F(Aga3App, ShowsEveryFieldOfTheMethodAsADownloadLeftIt)
{
    // Offsets in the download: the method's part from 232, and the switches of the head that the method keeps.
    const struct {
        int method;
        size_t recordSize, used;
        std::vector<std::pair<size_t, float>> floats;
        std::vector<size_t> flags;
    } forms[] = {
        {2,
         448,
         257,
         {{232, 70.5f}, {236, 71.5f}, {240, 0.9995f}, {244, 8.5e-6f}, {248, 6.5e-6f}, {252, 0.61f}},
         {256, 23, 61, 62, 63, 64}},
        {1, 436, 243, {{232, 300.5f}}, {236, 237, 238, 239, 240, 241, 242, 23, 61, 62, 63, 64}},
    };
    set(fbCalculation, 0); // Fb as written
    // Fb is set to be taken as written first, since a calculated Fb would take the place of the
    // 300.5 sent under method 1.
    for (const auto& form : forms) {
        set(TubeRegister::calcMethod, form.method);
        device.step(2);
        const auto asSent = [&] {
            auto bytes = downloadFrom(bytesAt(82), form.recordSize - 130);
            bytes[3] = static_cast<u8>(form.method);
            if (form.method == 1) // two switches that the record shows before the factors
                bytes.erase(bytes.begin() + 232, bytes.begin() + 234);
            return bytes;
        };
        auto sent = asSent();
        for (const auto& [offset, value] : form.floats)
            store(sent, value, offset);
        // Flips each switch from what the record showed, so one that the download ignored comes
        // out unequal below.
        for (const size_t flag : form.flags)
            sent[flag] = !sent[flag];

        ASSERT_EQ(download(sent), form.used);
        const auto shown = asSent();
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(shown[i], sent[i]) << "method " << form.method << ", byte " << i;
    }
}

/// A run on the board's own inputs, which the I/O app calibrates over 0 to 250 inH2O and 0 to 1500 psia.
struct OnBoardInputs : OrificeFixture {
    OnBoardInputs()
        : OrificeFixture([](AppCatalog& catalog) {
              catalog.add<PlainOrifice>(AppType::OrificeRun);
              addIoApps(catalog);
          })
    {
        read(50, 500);
        inputs().set("temperature", 68);
        // The run takes pressure, differential and temperature in that order; the board has the
        // differential first, so inputs 0 and 1 cross over.
        connect(0, {io, IoRegister::AnalogInputs, 1});
        connect(1, {io, IoRegister::AnalogInputs, 0});
        connect(2, {io, IoRegister::AnalogInputs, 2});
        device.step(2);
    }
    static void read(double dp, double pressure)
    {
        inputs().set("differential_pressure", dp);
        inputs().set("static_pressure", pressure);
    }
    /// Takes points 1 and 5 of the differential's calibration at those readings.
    void calibrateDp(float low, float high)
    {
        constexpr u32 commit = 15; // the step that stores what was taken
        const auto field = [this](u32 step) { return RegAddr{io, IoRegister::CalibrationFields, step}; };
        // The input has to stand at the calibration value before the point is written, because the
        // write takes the reading of that moment. The commit comes last and stores both points.
        for (const auto& [step, value] : {std::pair{1u, low}, {5u, high}}) {
            inputs().set("differential_pressure", value);
            ASSERT_EQ(writeRegFloat(field(step), value), 4u);
        }
        ASSERT_EQ(writeRegFloat(field(commit), 0), 4u);
    }

    // Initialised after the base has built the device and before the constructor's body, which
    // needs the number to connect the inputs.
    const u8 io = device.addApp(AppType::Io);
};

TEST_F(OnBoardInputs, AnInputBeyondItsCalibratedSpanIsMarkedUntilItComesBack)
{
    constexpr u16 overRange = 0x0020;
    // A reading at the top of the span, 250, is still inside it. Events mark the crossings and not
    // the state: 731 on leaving, 732 on coming back, and nothing for 625, which is still beyond.
    // The fourth step has both, with the differential back at 249 and the pressure over at 1725.
    const struct {
        double dp, pressure;
        std::vector<int> events;
        bool dpOver, pressureOver;
    } steps[] = {
        {250, 1500, {}, false, false},        {287.5, 1500, {731}, true, false}, {625, 1500, {}, true, false},
        {249, 1725, {731, 732}, false, true}, {50, 500, {732}, false, false},
    };
    for (const auto& step : steps) {
        read(step.dp, step.pressure);
        EXPECT_THAT(eventsOf([&] { device.step(); }), ElementsAreArray(step.events)) << step.dp << " " << step.pressure;
        // 1.22 holds the differential's status and 1.20 the pressure's; the alarms in 9.1 must
        // agree with them.
        EXPECT_EQ((regU16(at(1, 22)) & overRange) != 0, step.dpOver) << step.dp;
        EXPECT_EQ((regU16(at(1, 20)) & overRange) != 0, step.pressureOver) << step.pressure;
        const auto alarms = Flags<TubeAlarm>::fromWord(regU32(at(9, 1)));
        EXPECT_EQ(alarms.has(TubeAlarm::MeterHigh), step.dpOver) << step.dp;
        EXPECT_EQ(alarms.has(TubeAlarm::PressureHigh), step.pressureOver) << step.pressure;
    }
    // Each event holds the top of the span and the reading: one that went beyond it, or the first back within it.
    EXPECT_EQ(event(0).oldValue.as<float>(), 1500);
    // event(0) is the latest, so these checks go back in time: 500, 1725, 249, 287.5.
    EXPECT_EQ(event(0).newValue.as<float>(), 500);
    EXPECT_EQ(event(1).newValue.as<float>(), 1725);
    EXPECT_EQ(event(2).oldValue.as<float>(), 250);
    EXPECT_EQ(event(2).newValue.as<float>(), 249);
    EXPECT_EQ(event(3).newValue.as<float>(), 287.5);

    // 287.5 was over the old span of 250 and is inside the new one of 400, so it leaves no event;
    // 450 is over, and its event gives 400 as the top.
    calibrateDp(0, 400); // the span follows the calibration
    read(287.5, 500);
    EXPECT_THAT(eventsOf([&] { device.step(); }), IsEmpty());
    read(450, 500);
    EXPECT_THAT(eventsOf([&] { device.step(); }), ElementsAre(731));
    EXPECT_EQ(event().oldValue.as<float>(), 400);
}

} // namespace
} // namespace qd::test
