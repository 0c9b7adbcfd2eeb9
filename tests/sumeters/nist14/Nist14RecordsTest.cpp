/*
 * Checks that a run's settings, log records and totals outlive a restart, a restore from a cold
 * copy and a download of its own configuration record. The tests take a snapshot through the
 * fixture's readers, disturb or restart the run, and compare the snapshot exactly, since stored
 * values have to come back unrounded. Where a log record is needed, a whole minute of reference
 * flow is closed first. The last test compares the descriptors of two runs that differ in fluid.
 */
#include "framework/AppTable.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Files.h"
#include "sumeters/differential/SuDpMeterRun.h"
#include "sumeters/nist14/Nist14Fixture.h"
#include "sumeters/nist14/Nist14Registers.h"

namespace qd::test {
namespace {

using namespace TubeRegister;
constexpr DpSectionRegisters dpSection{};
constexpr AppRegister rateHighLimit{7, 24}; ///< f32
constexpr AppRegister rateLowLimit{7, 25};  ///< f32

struct Nist14Records : Nist14Run {
    /// Settings of every kind that the run keeps, in several arrays and units.
    std::vector<double> settings() const
    {
        // Pairs of array and index. The restart, cold copy and download tests all compare this
        // list, so a pair added here is covered by the three of them.
        const std::pair<u32, u32> kept[] = {{0, 9},  {0, 7},  {0, 8},  {3, 4},   {3, 14},  {3, 26}, {3, 78}, {7, 8},
                                            {7, 9},  {7, 10}, {7, 11}, {7, 13},  {7, 14},  {7, 55}, {31, 0}, {31, 3},
                                            {31, 4}, {32, 3}, {32, 4}, {32, 12}, {32, 16}, {2, 0}};
        std::vector<double> values;
        for (const auto& [array, index] : kept)
            values.push_back(get(array, index));
        return values;
    }
    // Kept apart from settings() because these move while gas flows; a caller that compares them
    // has to stop the flow first.
    std::vector<double> totals() const { return {get(7, 6), get(32, 7), get(32, 8), get(3, 84)}; }

    /// A log period of a minute, measured whole with the reference gas.
    void closeAMinute()
    {
        startReferenceGas();
        set(logPeriod, 60);
        measure();
        stepToEndOf(60);
        // 62 seconds take in the whole period of 60 and two more, so the full minute is closed and
        // is the record of age 0.
        device.step(62);
    }
};

TEST_F(Nist14Records, ALogPeriodHoldsItsMassAndDensities)
{
    closeAMinute();
    const TubeLogRecord record = logRecord(0);
    EXPECT_EQ(record.periodSeconds, 60);
    EXPECT_EQ(record.flowSeconds, 60);
    // 15363.69 lbm/h / 60 = 256.06 lbm in the minute, and / 2000 = 0.12803 tons.
    const double tons = 15363.69 / 60 / 2000; // a minute at the reference flow, units row 13
    // The tolerance is relative: 5e-5 of 0.12803 tons is about 6.4e-6 tons.
    EXPECT_NEAR(atReferenceDensity(get(210, 0), gasDensity) / tons - 1, 0, 5e-5);
    EXPECT_FLOAT_EQ(get(212, 0), get(Nist14Register::flowingDensity));
    EXPECT_FLOAT_EQ(get(211, 0), get(7, 40));
}

TEST_F(Nist14Records, ARestartKeepsSettingsRecordsAndTotals)
{
    closeAMinute();
    set(Nist14Register::column, 1);
    set(Nist14Register::propertyOptions, 3);
    set(DpRegister::orificeReferenceTemperature, 70);
    set(dpSection.fixedDp, 0); // no flow, so that the totals stand still
    set(calcPeriod, 3);
    // Two calculation periods of 3 seconds pass, so the snapshots below are taken with the zero
    // differential in effect.
    device.step(6);
    const auto record = bytesAt(TubeArray::LogsByAge, 0);
    const auto before = settings();
    const auto totalsBefore = totals();

    device.restart();
    awaitMeasurement();
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(totals(), totalsBefore);
    bool found = false;
    // The restart may add newer records, which moves the saved one to a higher age, so its bytes
    // are looked for at ages 0 to 2.
    for (u32 age = 0; age < 3 && !found; ++age)
        found = bytesAt(TubeArray::LogsByAge, age) == record;
    EXPECT_TRUE(found);
    // The 3 set above comes back as 5, so this register is checked by itself and cannot join the
    // list of settings().
    EXPECT_EQ(get(calcPeriod), 5); // the shortest calculation period
}

TEST_F(Nist14Records, AColdCopyBringsBackEverySetting)
{
    startReferenceGas();
    set(calcMethod, 18);
    set(Nist14Register::column, 0);
    set(Nist14Register::propertyOptions, 2);
    set(DpRegister::pipeReferenceTemperature, 66);
    const auto before = settings();
    const auto record = bytesAt(TubeArray::Configuration);
    // The lambda's values differ from those set above, for example method 16 against 18, so a
    // setting that is not brought back shows in the comparison.
    restartFromColdCopy([&] {
        set(calcMethod, 16);
        set(DpRegister::orificeDiameter, 1.5);
        set(Nist14Register::column, 1);
        set(Nist14Register::propertyOptions, 1);
        set(composition.next(5), 90);
    });
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
}

TEST_F(Nist14Records, AConfigurationRecordGoesBackUnchanged)
{
    startReferenceGas();
    set(Nist14Register::propertyOptions, 3);
    set(rateHighLimit, 1234.5);
    set(rateLowLimit, 12.5);
    const auto record = bytesAt(TubeArray::Configuration);
    ASSERT_EQ(record.size(), 491u);
    EXPECT_EQ(record[1], 2);
    EXPECT_EQ(record[10], 2); // the method of the records, whichever the run measures by
    EXPECT_EQ(record[358], 2);
    EXPECT_EQ(record[359], 1);
    EXPECT_EQ(record[360], 1);
    const auto before = settings();

    // The record goes back over the settings it was read from, so any difference afterwards comes
    // from the download itself.
    EXPECT_EQ(download(downloadFrom(record, record.size())), 1u);
    EXPECT_EQ(bytesAt(TubeArray::Configuration), record);
    EXPECT_EQ(settings(), before);
    EXPECT_FLOAT_EQ(get(rateHighLimit), 1234.5f);

    constexpr size_t wholeDownload = 300 + 61; // the record's bytes that a download has
    // The length is a lower limit: 360 bytes are refused, while 361 and the full 491 are accepted.
    EXPECT_EQ(download(downloadFrom(record, wholeDownload - 1)), 0u);
    EXPECT_EQ(download(downloadFrom(record, wholeDownload)), 1u);
}

TEST_F(Nist14Records, TheArchiveDescriptorTellsTheFluidByItsFormats)
{
    const u8 liquid = device.addApp(AppType::Nist14LiquidRun);
    const struct {
        u8 slot;
        char format;
        u8 fluid;
    } runs[] = {{slot, '=', 2}, {liquid, 'D', 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.format);
        std::vector<u8> descriptor(getRegisterSize(run.slot, TubeArray::ArchiveDescriptor));
        // Asserted, not expected, because the fixed offsets below are valid only in a descriptor
        // of full length.
        ASSERT_EQ(readRegister({run.slot, TubeArray::ArchiveDescriptor, 0}, descriptor), 509u);
        for (const size_t at : {119, 121, 125, 127})
            EXPECT_EQ(descriptor[at], run.format) << at;
        EXPECT_EQ(descriptor[117], 2);
        EXPECT_EQ(descriptor[129], '8');

        std::vector<u8> current(getRegisterSize(run.slot, TubeArray::CurrentData));
        ASSERT_EQ(readRegister({run.slot, TubeArray::CurrentData, 0}, current), 262u);
        EXPECT_EQ(current[258], run.fluid);
    }
}

} // namespace
} // namespace qd::test
