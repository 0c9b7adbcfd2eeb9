/*
 * Runs a linear meter on a test device and checks that its settings come through configuration
 * downloads, restarts, a cold restore, older files and changes of units. The tests write registers
 * through the fixture, let the device step some seconds, then compare registers or the raw bytes
 * of host records. A K factor curve is entered in two stages: the points are written first, then a
 * commit follows. Measured results need steps after a change, while converted settings are read
 * back at once.
 */
#include "measurement/MeterResults.h"
#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/linear/SuLinearFixture.h"
#include "units/UnitsRegisters.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
// An AppRegister is an array and an index, so {36, 12} is what the failure messages print as
// 36.12.
constexpr AppRegister heatingValueBasis{35, 0}; ///< u8, 1 by mass
constexpr AppRegister firstErrorLimit{36, 12};  ///< f32, the first of four
constexpr AppRegister accumulatedMass{36, 9};   ///< f32, units row 13
constexpr AppRegister pulseInputNow{36, 10};    ///< f32, the pulse input's value now
constexpr AppRegister userBaseDensity{3, 89};   ///< f32, units row 8
constexpr AppRegister unitsRowText{14, 0};      ///< text: row, class, code, flags
constexpr AppRegister uncorrectedRate{7, 27};   ///< f32, as stored, units row 24

using testing::ElementsAre;
using testing::IsEmpty;

// A meter with a two-point curve and settings whose values the tests look for in the records;
// 7.31, for one, must appear at byte 129 of the configuration record.
struct SuLinearSetUp : SuLinear {
    SuLinearSetUp()
    {
        // Writes 30.2 = 2, then 0 and 2 to 32.0 and 33.0, then 20 and 4 to 32.1 and 33.1; a point
        // is its frequency, then its factor.
        enterCurve({{0, 2}, {20, 4}});
        commit();
        set(fpvMethod, 11);
        set(7, 31, 1234.567);
        set(heatingValueBasis, 1);
        set(firstErrorLimit, 900);
        set(fixedTemperatureOnError, 1);
    }
};

// Sends the record back twice, first over the settings it was made from, then over changed ones.
// The first time no setting moves, so no event may be logged; the second time exactly four are
// due, in this order.
TEST_F(SuLinearSetUp, TakesBackItsOwnConfigurationRecord)
{
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    ASSERT_EQ(record.size(), 520u);
    EXPECT_FLOAT_EQ(load<float>(record, 129), 1234.567f);
    const std::vector<u8> sent = downloadFrom(record, 390);
    EXPECT_THAT(eventsOf([&] { EXPECT_EQ(download(sent), 349u); }), IsEmpty());
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);

    set(heatingValueBasis, 0);
    set(firstErrorLimit, 1);
    set(33, 1, 9);
    // Commits the curve with the factor 9, while the count of 5 that follows stays uncommitted;
    // the download has to replace both.
    commit();
    set(30, 2, 5);
    // One byte short of 349 and the download is refused as a whole. The four events of the next
    // one show that the changed settings were still in force.
    EXPECT_EQ(download(std::span(sent).first(348)), 0u);
    EXPECT_THAT(eventsOf([&] { download(sent); }), ElementsAre(197, 201, 198, 644));
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(SuLinearSetUp, ShowsEveryFieldOfItsOwnSectionsAsADownloadLeftIt)
{
    using S = SuAga7Sections;
    // The meter's own sections begin right behind the common head, so offsets within S count from
    // here.
    constexpr size_t at = sizeof(Aga7ConfigDownload);
    const auto asSent = [&] { return downloadFrom(bytesAt(TubeArray::Configuration), 390); };
    std::vector<u8> sent = asSent();
    // Inverting a flag makes it differ from the one in force, whichever that was. The floats below
    // become 1.25 times themselves plus 0.5: 900 turns into 1125.5, and even a 0 changes, to 0.5.
    for (const size_t flag : {offsetof(S, heatingValueByMass), offsetof(S, substitution.fixedPressureOnError),
                              offsetof(S, substitution.fixedTemperatureOnError)})
        sent[at + flag] = !sent[at + flag];
    // The fixed temperature is the head's too.
    for (const size_t offset : {offsetof(S, substitution.fixedPressure), offsetof(S, substitution.errorLimits[0]),
                                offsetof(S, substitution.errorLimits[1]), offsetof(S, substitution.errorLimits[2]),
                                offsetof(S, substitution.errorLimits[3])})
        store(sent, load<float>(sent, at + offset) * 1.25f + 0.5f, at + offset);
    // Three bytes of this section precede its points. Four more skip the first point's frequency,
    // so 4.5 replaces its factor of 2.
    const size_t firstPoint = at + offsetof(S, kFactors) + 3;
    store(sent, 4.5f, firstPoint + 4);

    ASSERT_EQ(download(sent), 349u);
    const std::vector<u8> shown = asSent();
    for (size_t i = at; i < sent.size(); ++i)
        EXPECT_EQ(shown[i], sent[i]) << "byte " << i;
}

TEST_F(SuLinearSetUp, DescribesItselfToHosts)
{
    device.step(2);
    const std::vector<u8> descriptor = bytesAt(TubeArray::ArchiveDescriptor);
    ASSERT_EQ(descriptor.size(), 509u);
    const auto bytes = [&](size_t first, size_t count) { return std::span(descriptor).subspan(first, count); };
    EXPECT_THAT(bytes(1, 12), ElementsAre(9, 0, 2, 0, 2, 0, 1, 0, 1, 0, 1, 0));
    EXPECT_THAT(bytes(15, 8), ElementsAre(0, 0, 0, 137, 0x20, 0, 0, 0x48));
    // Lengths, low byte first: 253, 1 is 253 + 256 = 509, this descriptor; 253, 0 is the current
    // data; 8, 2 is 8 + 512 = 520, the configuration record. A record that changes its size must
    // change here too.
    EXPECT_THAT(bytes(79, 6), ElementsAre(253, 1, 253, 0, 8, 2));
    EXPECT_THAT(bytes(119, 20), ElementsAre(46, 0, 60, 0, 0, 0, 46, 0, 46, 0, 59, 0, 248, 0, 2, 0, 20, 0, 20, 0));
    EXPECT_THAT(bytes(167, 12), ElementsAre(150, 2, 0, 0, 1, 0, 64, 0, 64, 0, 0, 0));
    // The last pair is 64 + 256 = 320 bytes, which are the 64 units rows counted at byte 173, at 5
    // bytes a row. The table starts at byte 189 and ends the descriptor: 189 + 320 = 509.
    EXPECT_THAT(bytes(181, 8), ElementsAre(5, 0, 5, 0, 0, 0, 64, 1));
    // Row 5 of the units table, at 189 + 5 * 5 = 214: row, class and code in a byte each, then the
    // flags in two.
    EXPECT_THAT(bytes(214, 5), ElementsAre(5, 3, 1, 0, 0));

    const std::vector<u8> current = bytesAt(TubeArray::CurrentData);
    ASSERT_EQ(current.size(), 253u);
    // Rates are in thousands a day: 100 SCF a second * 86400 / 1000 = 8640, and 10 ACF a second
    // give 864.
    for (const auto& [offset, value] : {std::pair{47, 8640.0},
                                        {158, 8640.0},
                                        {162, 864.0},
                                        {182, get(LinearResults::accumulatedVolume)},
                                        {194, get(36, 0)},
                                        {198, get(36, 1)},
                                        {202, 10.0},
                                        {246, 14.73}})
        EXPECT_THAT(load<float>(current, offset), WithinPpm(value, 1)) << offset;
}

TEST_F(SuLinearSetUp, SurvivesARestartAndAColdRestore)
{
    set(UnitsRegister::code.next(SuRow::totalMass), UnitCode::kg);
    device.step(30);
    // The flow stops before the totals are taken, because the restart waits for a measurement and
    // pulses in that time would move them.
    setPulses(0);
    device.step();
    const auto totals = [&] {
        return std::array{get(LinearResults::accumulatedVolume), get(7, 12), get(accumulatedMass), get(36, 21),
                          get(3, 84)};
    };
    const auto before = totals();
    const std::vector<u8> record = bytesAt(TubeArray::Configuration);
    restart();
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);

    getApp(slot)->SaveToCold();
    // Both paths are asked for while the app still runs, since they are needed after the shutdown.
    const std::string directory = getApp(slot)->AppDir(), files = path("");
    device.shutDown();
    deleteFilesContaining(files, ".");
    restoreFromCold(directory);
    device.boot();
    awaitMeasurement();
    // The cold copy brings back settings and units but no totals, so the volume starts again from
    // 0.
    EXPECT_EQ(get(LinearResults::accumulatedVolume), 0);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(get(UnitsRegister::code.next(SuRow::totalMass)), UnitCode::kg);
    setPulses(10);
    device.step(2);
    EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(8640.0, 1));
}

TEST_F(SuLinear, ConvertsItsBaseDensityOnceWhenItsOwnSettingsAreLost)
{
    const double density = get(userBaseDensity);
    const std::string settings = path("SUAGA7.CFG");
    device.shutDown();
    // An empty file stands in for lost settings. The density must then be equal to the last bit;
    // converting it again at boot would scale a value that is already converted.
    ASSERT_TRUE(fileReplace(settings, {}));
    device.boot();
    EXPECT_EQ(get(userBaseDensity), density);
}

TEST_F(SuLinear, ReadsTheFilesOfVersion2)
{
    // Offsets of the old layout: the blocks of the data file start at 155, 511 and 815, and the
    // file ends at 1151. Bytes that are not stored below stay zero.
    constexpr size_t header = 3, workBlock = header + 152, sums = workBlock + 356, state = sums + 304;
    std::vector<u8> config(header + 24 + 264), data(state + 336);
    store(config, CfgHeader3{AppType::LinearRun, 2});
    store(config, 2.5f, header + 16);
    store(config, 700.0f, header + 24 + 248);
    store(data, CfgHeader3{AppType::LinearRun, 2});
    store(data, 12.5f, header + 44);
    store(data, 1.25f, workBlock);
    store(data, 33.0f, sums + 300);
    store(data, 0.045f, state + 32); // base density, then flowing density
    store(data, 0.36f, state + 36);
    store(data, 44.0f, state + 304);

    const std::string configPath = path("SUAGA7.CFG"), dataPath = path("SUAGA7.DAT");
    device.shutDown();
    ASSERT_TRUE(fileReplace(configPath, config) && fileReplace(dataPath, data));
    device.boot();
    // The flow period is not among the stored values and must still come out as 1. The others are
    // exact in a float, so plain equality will do.
    EXPECT_THAT((std::array{get(LinearRegister::kFactor), get(LinearRegister::flowPeriod), get(firstErrorLimit),
                            get(7, 45), get(LinearResults::compressibility), get(36, 23), get(accumulatedMass)}),
                ElementsAre(2.5, 1, 700, 12.5, 1.25, 33, 44));
    // 0.045 and 0.36 have no exact binary form, so the expected values must be floats as well; the
    // double 0.045 would not be equal.
    EXPECT_THAT((std::array{get(36, 4), get(36, 5)}), ElementsAre(0.045f, 0.36f));
}

// The ten values all differ, so a sum that is swapped or shifted in the widening shows up.
TEST(SuLegacyBlocks, APeriodGroupKeepsEachSumInItsPlace)
{
    const LegacySuPeriodGroup legacy{{1, 2, 3, 4}, 5, {6, 7, 8, 9, 10}};
    const SuPeriodGroup group = WidenLegacyFactorBlock(legacy);
    EXPECT_THAT((std::array{group.mass, group.barometricPressure, group.baseDensity, group.flowingDensity}),
                ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(group.count, 5u);
    EXPECT_THAT(group.further, ElementsAre(6, 7, 8, 9, 10));
}

TEST_F(SuLinear, TakesAUnitsRowAsText)
{
    device.step(2);
    // Row 20, class 10, code 1, flags 2422. The rate then reads by the hour, 8640 / 24 = 360. Two
    // fields out of four are refused.
    EXPECT_NE(writeRegString(at(unitsRowText), "20,10,1,2422"), 0u);
    EXPECT_THAT(get(LinearResults::shownFlowRate), WithinPpm(360.0, 1));
    EXPECT_EQ(writeRegString(at(unitsRowText), "20,10"), 0u);

    set(25, 1, 0);
    // Writing 0 to 25.1 leaves the accumulated volume alone; writing 0 to 25.0 clears it at once,
    // without a step.
    EXPECT_GT(get(LinearResults::accumulatedVolume), 0);
    set(25, 0, 0);
    EXPECT_EQ(get(LinearResults::accumulatedVolume), 0);
}

TEST_F(SuLinear, VolumeLimitsAndKFactorsFollowTheirUnits)
{
    constexpr double gallonsPerCubicFoot = 7.4805195, cubicMetresPerCubicFoot = 0.028316847;
    device.step(2);
    // Taken before the new curve is entered and compared again after the change of units: neither
    // may alter what the meter indicates. The rate's own row 24 is not changed, so the figures
    // stay comparable.
    const double indicatedRate = get(uncorrectedRate);
    enterCurve({{0, 0.25}, {20, 0.5}});
    commit();
    set(7, 1, 1000);
    set(7, 2, 10);
    const double kFactor = get(LinearRegister::kFactor);

    set(UnitsRegister::code.next(21), UnitCode::cubicMetre);
    set(UnitsRegister::code.next(58), UnitCode::usGallon);
    const struct {
        u32 array, index;
        double expected;
    } followed[] = {
        {7, 1, 1000 * cubicMetresPerCubicFoot}, // of a flow period, in the indicated volume's row
        {7, 2, 10 * cubicMetresPerCubicFoot},   {7, 3, kFactor * gallonsPerCubicFoot}, // a volume a pulse
        {33, 0, 0.25 * gallonsPerCubicFoot},    {33, 1, 0.5 * gallonsPerCubicFoot},
    };
    // No step lies between the change of units and these reads: 1000 cubic feet already read
    // 28.316847 cubic metres, and a factor of 0.25 reads 1.87013 gallons.
    for (const auto& [array, index, expected] : followed)
        EXPECT_THAT(get(array, index), WithinPpm(expected, 1)) << array << "." << index;
    device.step(3);
    EXPECT_THAT(get(uncorrectedRate), WithinPpm(indicatedRate, 1)) << "the same meter";

    // Pulses a volume go against the volume; which comes first is how K factors are entered, and stays a choice.
    set(30, 0, 1);
    EXPECT_THAT(get(LinearRegister::kFactor), WithinPpm(kFactor * gallonsPerCubicFoot, 1));
    set(UnitsRegister::code.next(58), UnitCode::cubicFoot);
    // As pulses a gallon, the factor grows on the way to cubic feet, since one holds 7.48 gallons:
    // 7.48 * 7.48 = 55.96 times the first value. As a volume a pulse it would have gone back to
    // that value.
    EXPECT_THAT(get(LinearRegister::kFactor), WithinPpm(kFactor * gallonsPerCubicFoot * gallonsPerCubicFoot, 1));
}

TEST_F(SuLinear, BearsAPulseInputThatShowsItself)
{
    // The input is connected to the register that shows it, so following the connection leads back
    // to the start. The step must still end, and the value be 0.
    connect(3, at(pulseInputNow));
    device.step();
    EXPECT_EQ(get(pulseInputNow), 0);
}

} // namespace
} // namespace qd::test
