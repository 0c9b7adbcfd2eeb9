/*
 * Cuts the power, fills the disk, deletes files or plants altered ones, and checks what the meter
 * makes of its files afterwards. A typical test runs to a chosen time, interrupts the device,
 * reads the records from the flash, boots and compares. The reading has to come before the boot,
 * because a started run writes to the same files. cutPower is the sudden stop, while shutDown and
 * restart are the orderly ones. The last test needs no device and checks how the old data layout
 * is converted.
 */
#include "framework/AppTableFiles.h"
#include "measurement/MeterRig.h"
#include "measurement/TubeLegacyData.h"
#include "native/Requests.h"

namespace qd::test {
namespace {

using testing::ElementsAre;
using FilesTest = MeterTest;

/// The closed records, or the events, that are on the flash.
template <class Record>
std::vector<Record> recordsIn(const std::string& path)
{
    std::vector<Record> records;
    const auto file = fileReadAll(path).value();
    for (size_t offset = 0; offset < file.size(); offset += sizeof(Record)) {
        const auto record = load<Record>(file, offset);
        // An unused place has time 0 and need not be intact.
        EXPECT_TRUE(record.time == 0 || isIntact(record));
        // A place with a time but no periodSeconds belongs to the period still running, so it is
        // not a closed record. Event records have no such field, and for them the check is
        // compiled out.
        if constexpr (requires { record.periodSeconds; })
            if (record.periodSeconds == 0)
                continue;
        if (record.time != 0)
            records.push_back(record);
    }
    return records;
}

template <class Record>
void expectKept(const std::vector<Record>& before, const std::vector<Record>& after)
{
    // Stops the helper when records are missing, so the loop cannot index past the end of after.
    // Records are compared by position, which holds only while the ring has not come round to the
    // old ones.
    ASSERT_GE(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(std::ranges::equal(bytesOf(before[i]), bytesOf(after[i]))) << "record " << i;
}

/// The logs hold every unit of the accumulated volume, once.
void expectLogsAddUp(MeterRig& rig)
{
    // Closes the running period with the next step. Its volume is already in the accumulated total
    // but in no record yet, so without this the sums would not match.
    writeRegU8(rig.at(0, 2), 1);
    rig.device.step();
    double logs = 0, days = 0;
    for (const auto& record : recordsIn<TubeLogRecord>(rig.path("Test.LPR"))) {
        logs += record.volume;
        // The two figures come from separate files, ownVolume_ and the log totals, so they differ
        // if a cut restored one without the other.
        EXPECT_THAT(float{record.meterValue}, Within50Ppm(record.volume));
    }
    for (const auto& record : recordsIn<TubeDailyRecord>(rig.path("Test.DPR")))
        days += record.volume;
    EXPECT_THAT(days, Within50Ppm(logs));
    EXPECT_THAT(rig.meter().data_.calc.accumulatedVolume.corrected, Within50Ppm(logs));
}

TEST(PowerCut, AtEveryWriteOfThePassThatClosesAPeriodAndADay)
{
    bool wasCut = true;
    u32 writes = 0;
    // Each round allows one write more than the last, starting at none, until the pass gets
    // through without a cut. That last round checks the undisturbed case.
    for (; wasCut; ++writes) {
        SCOPED_TRACE(writes);
        // A new rig for each round, so that no round starts from files damaged by the one before.
        MeterRig rig;
        writeRegU32(rig.at(2, 0), 120);
        writeRegFloat(rig.at(3, 19), 1111);
        rig.beginAt(on(3, 4, 23, 56));
        // One second before midnight. With periods of 120 s from 23:56, the single step below
        // closes both a log period and the day.
        rig.stepTo(on(3, 4, 23, 59, 59));
        writeRegU8(rig.at(0, 51), 1);

        fileSystem().faults().cutPowerAfter(writes);
        rig.device.step();
        wasCut = fileSystem().faults().powerIsCut();
        rig.device.cutPower();
        const auto logs = recordsIn<TubeLogRecord>(rig.path("Test.LPR"));
        const auto events = recordsIn<TubeEventRecord>(rig.path("Test.ELR"));
        ASSERT_EQ(events.size(), 1u);

        rig.device.boot();
        EXPECT_EQ(regFloat(rig.at(3, 19)), 1111);
        // The restart logs two more events after this one, which puts it at age 2.
        EXPECT_EQ(rig.event(2).code, TubeEvent::PowerFailureRestart);
        // The battery store kept the second in which the period and the day closed, whatever the flash lost.
        const double seconds = rig.meter().data_.calc.accumulatedVolume.corrected / rig.volumePerSecond;
        // From 23:56 to midnight is 240 s. The volume is turned back into seconds and rounded, so
        // small floating point errors do not matter.
        EXPECT_EQ(std::lround(seconds), 240);

        // Longer than a period of 120 s, so at least one more closes after the restart.
        rig.device.step(130);
        expectLogsAddUp(rig);
        expectKept(logs, recordsIn<TubeLogRecord>(rig.path("Test.LPR")));
        expectKept(events, recordsIn<TubeEventRecord>(rig.path("Test.ELR")));
    }
    // Makes sure that the loop really cut the pass at several places and did not end after a round
    // or two.
    EXPECT_GT(writes, 8u);
}

TEST_F(FilesTest, ADayLongRecordWithoutItsSuccessorStillTellsWhereItEnded)
{
    writeRegU32(at(2, 0), secondsPerDay);
    beginAt(on(3, 4, 0));
    writeRegU8(at(0, 61), 1);
    rushThrough(1);
    device.cutPower();
    ASSERT_EQ(recordsIn<TubeLogRecord>(path("Test.LPR")).size(), 1u);
    // The placeholder of the next period never reached the flash.
    const TubeLogRecord blank{};
    // Overwrites the second place in the ring, directly behind the one closed record, with an
    // empty one.
    ASSERT_EQ(fileWriteTo(path("Test.LPR"), bytesOf(blank), sizeof blank), sizeof blank);

    device.boot();
    // periodSeconds is no wider than 16 bits and cannot hold the 86400 s of this record, so the
    // start of the next period has to be found without relying on that field.
    EXPECT_EQ(formatDateTime(meter().data_.logStart), formatDateTime(on(3, 5, 0)));
    EXPECT_EQ(regU16(at(1, 17)), 1);
}

TEST_F(FilesTest, RecordsThatAreAheadOfTheSavedDataStand)
{
    writeRegU32(at(2, 0), 120);
    beginAt(on(3, 4, 23, 58));
    stepTo(on(3, 4, 23, 59));
    writeRegU8(at(0, 61), 1);
    stepTo(on(3, 5, 0, 2, 5));
    device.cutPower();
    const auto logs = recordsIn<TubeLogRecord>(path("Test.LPR"));
    const auto days = recordsIn<TubeDailyRecord>(path("Test.DPR"));
    // The periods from 23:58 and from 0:00 are closed. The one from 0:02 had run for 5 s at the
    // cut.
    ASSERT_EQ(logs.size(), 2u);

    device.boot();
    EXPECT_EQ(regU16(at(1, 17)), 2);
    EXPECT_EQ(regU16(at(1, 16)), 1);
    stepTo(on(3, 5, 0, 4));
    expectKept(logs, recordsIn<TubeLogRecord>(path("Test.LPR")));
    // Only the day that ended at midnight must stay as it was. The next one is still running.
    expectKept({days[0]}, recordsIn<TubeDailyRecord>(path("Test.DPR")));
    EXPECT_EQ(LocalSeconds{log(0).time}, on(3, 5, 0, 2));
    // The period goes on after the boot under its old start time, but the cut cost it some
    // seconds, so it closes short.
    EXPECT_LT(u16{log(0).periodSeconds}, 120);
}

/// What the battery store gives back at the start after a cut, before the run measures again.
TEST_F(FilesTest, ACutKeepsARestartOfTheTotalsAndTheSecondsAfterTheClockWentBack)
{
    beginAt(on(3, 4, 10));
    device.step(100);
    // No step follows before the cut, so the reset itself must have reached the battery store.
    meter().ResetData();
    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    EXPECT_EQ(meter().data_.logSeconds.current, 0u);
    EXPECT_EQ(meter().data_.logPeriod.current.flowSeconds, 0u);

    device.step(70);
    setClock(nowSeconds() - secondsPerHour);
    device.step(5);
    // A copy, because the boot below replaces the running state. It is taken after the clock went
    // back an hour, the case in which seconds are easily lost or counted twice.
    const TubeData before = meter().data_;
    // Keeps the comparisons below from passing on empty sums.
    ASSERT_GT(before.logSeconds.current + before.logSeconds.previous, 0u);
    device.cutPower();
    device.boot(TestDevice::Boot::AtTheStartGate);
    const TubeData& after = meter().data_;
    EXPECT_EQ(after.calc.accumulatedVolume.corrected, before.calc.accumulatedVolume.corrected);
    EXPECT_TRUE(std::ranges::equal(bytesOf(after.logPeriod), bytesOf(before.logPeriod)));
    EXPECT_TRUE(std::ranges::equal(bytesOf(after.day), bytesOf(before.day)));
    EXPECT_EQ(after.logSeconds.current, before.logSeconds.current);
    EXPECT_EQ(after.logSequence, before.logSequence);
}

TEST_F(FilesTest, AnOrderlyStopLosesNothing)
{
    beginAt(on(3, 4, 10));
    device.step(25);
    writeRegU8(at(0, 3), 1);
    writeRegFloat(at(3, 1), 500);
    const auto events = eventsOf([&] { device.restart(); });
    // The write to (0, 3) ran before eventsOf began, so the 165 at the end is another change of
    // that setting, logged in the course of the restart.
    EXPECT_THAT(events, ElementsAre(721, 651, 652, 165));
    EXPECT_EQ(regFloat(at(3, 1)), 500);
    EXPECT_GE(meter().data_.logSeconds.current, 25u);
    device.step(10);
    expectLogsAddUp(*this);
}

TEST_F(FilesTest, AFullDiskLosesNoRecordOnceThereIsRoom)
{
    writeRegU32(at(2, 0), 60);
    beginAt(on(3, 4, 23));
    fileSystem().faults().setDiskFull(true);
    writeRegFloat(at(3, 1), 500);
    writeRegFloat(at(3, 19), 1111);
    // 120 periods of 60 s lead from 23:00 to 1:00, so a day closes as well while nothing can be
    // written.
    rushThrough(120); // more records than a queue holds
    fileSystem().faults().setDiskFull(false);
    // A single step with room on the disk must bring everything to the flash, since the power goes
    // right after it.
    device.step();
    device.cutPower();
    EXPECT_EQ(recordsIn<TubeLogRecord>(path("Test.LPR")).size(), 120u);
    const auto events = recordsIn<TubeEventRecord>(path("Test.ELR"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(EventValue{events.back().newValue}.as<float>(), 1111);
    // The event keeps the time at which the setting changed, not the time two hours later when it
    // could be written.
    EXPECT_EQ(LocalSeconds{events.back().time}, on(3, 4, 23));

    device.boot();
    EXPECT_EQ(regFloat(at(3, 1)), 500);
    device.step(10);
    expectLogsAddUp(*this);
}

TEST_F(FilesTest, ANewRunAndOneThatLostAFileStartCold)
{
    EXPECT_EQ(record<TubeEventRecord>(TubeArray::Events, 0).code, TubeEvent::ColdStart);
    EXPECT_EQ(regU16(at(1, 16)), 0);
    // The record files have their full size from the start: Test.LPR is 970 records of 38 bytes,
    // 36860 in all.
    const std::pair<const char*, u32> sizes[] = {{"Tube.CFG", 635},  {"Tube.DAT", 3111},    {"Tube.VOL", 751},
                                                 {"Test.FPV", 939},  {"Test.DPR", 5050},    {"Test.LPR", 36860},
                                                 {"Test.ELR", 3600}, {"Chart\\Chart", 352}, {"Tube.JNL", 0}};
    for (const auto& [name, size] : sizes)
        EXPECT_EQ(fileSizeOf(path(name)), size) << name;
    // The chart file stores the address of the register it trends, slot included.
    EXPECT_EQ(load<RegAddr>(*fileReadAll(path("Chart\\Chart")), 256), at(3, 3));

    device.shutDown();
    fileDelete(path("Test.DPR"));
    device.boot();
    // The loss of the day file alone restarts the event numbers too, so the whole run begins
    // again.
    EXPECT_EQ(regU16(at(1, 18)), 0);
    EXPECT_EQ(event(0).code, TubeEvent::ColdStart);
}

/// Its configuration loads and Tube.DAT does too, but the run does not continue them: the sums of the log period that
/// was running must not enter its first record.
TEST_F(FilesTest, ARunThatLostItsMeterDataStartsItsPeriodsAfresh)
{
    writeRegU32(at(2, 0), 120);
    beginAt(on(3, 4, 10));
    // Leaves 90 s in the sums of an open period of 120 s. These are the seconds that must not turn
    // up later.
    stepTo(on(3, 4, 10, 1, 30));
    device.shutDown();
    fileDelete(path("Test.DAT"));
    device.boot();
    ASSERT_EQ(event(0).code, TubeEvent::ColdStart);

    // Looks for the first closed record, which must come within one period of 120 s and a little
    // more.
    ASSERT_TRUE(device.stepUntil([&] { return log(0).periodSeconds != 0; }, 130));
    const TubeLogRecord first = log(0);
    EXPECT_LE(first.periodSeconds, nowSeconds() - first.time);
    EXPECT_LE(first.flowSeconds, first.periodSeconds);
    // Volume carried over from before would exceed what the record's own flowSeconds account for.
    EXPECT_THAT(float{first.volume}, Within50Ppm(first.flowSeconds * volumePerSecond));
}

TEST_F(FilesTest, TheChartTrendsTheRunsOwnInputs)
{
    device.step(310);
    FileTransferContext context;
    FileTransferRequest request{
        .kind = FileUploadKind::RecordsOnly, .path = dataPath(path("Chart\\Chart")).c_str(), .count = 1};
    FileTransfer transfer(context, request);
    EXPECT_EQ(requestRegister(run, TubeArray::Trends, FileTransfer::upload, transfer), 82u);
    ASSERT_EQ(transfer.result, TransferResult::Done);
    const auto reply = context.output.Contents();
    // The reply ends with the newest values as floats: the pressure 12 bytes before the end and
    // the temperature 8 bytes before it.
    EXPECT_NEAR(load<float>(reply, reply.size() - 12), 100, 2);
    EXPECT_NEAR(load<float>(reply, reply.size() - 8), 70, 1);
}

TEST_F(FilesTest, TheChartFollowsTheRunToAnotherSlot)
{
    device.step(70);
    device.shutDown();
    constexpr u8 moved = 9;
    // The run is moved while the device is down, by copying its table record to slot 9 and
    // emptying the old one. The files stay where they are.
    writeAppTableRecord(moved, readAppTableRecord(run).value());
    writeAppTableRecord(run, {});
    device.boot();
    ASSERT_EQ(getAppType(moved), AppType::OrificeRun);

    device.step(310);
    FileTransferContext context;
    FileTransferRequest request{
        .kind = FileUploadKind::RecordsOnly, .path = dataPath(path("Chart\\Chart")).c_str(), .count = 1};
    FileTransfer transfer(context, request);
    EXPECT_EQ(requestRegister(moved, TubeArray::Trends, FileTransfer::upload, transfer), 82u);
    ASSERT_EQ(transfer.result, TransferResult::Done);
    const auto reply = context.output.Contents();
    // The old slot is empty now, so a chart that still asked there could not show the 100.
    EXPECT_NEAR(load<float>(reply, reply.size() - 12), 100, 2) << "the static pressure of the run's own slot";
}

TEST_F(FilesTest, GasFactorSettingsAreServedAndGoToColdStorage)
{
    EXPECT_EQ(getRegisterType(run, 70), RegTypeSTRING);
    // Writes back the value just read, which shows that the register takes writes without changing
    // the setting.
    EXPECT_GT(writeRegU8(at(71, 0), regU8(at(71, 0))), 0u);
    EXPECT_EQ(writeRegString(at(70, 0), "x"), 0u);

    saveConfig(run + 1u);
    for (const char* name : {"Tube.CFG", "Test.CFG", "Chart\\Chart"})
        EXPECT_TRUE(fileExists(coldPath(path(name)), PathKind::Absolute)) << name;
    EXPECT_FALSE(fileExists(coldPath(path("Tube.DAT")), PathKind::Absolute));
}

TEST_F(FilesTest, ACapacityBelowTheRunningNumberRestartsTheLogs)
{
    writeRegU32(at(2, 0), 60);
    beginAt(on(3, 4, 10));
    // Three periods of 60 s and 5 s of a fourth.
    device.step(185);
    writeRegU16(at(1, 8), 10);
    EXPECT_EQ(recordsIn<TubeLogRecord>(path("Test.LPR")).size(), 3u);
    // Ten places of 38 bytes. The three closed records fit and are kept.
    EXPECT_EQ(fileSizeOf(path("Test.LPR")), 380u);

    // The running record has number 3, which does not exist in a ring of three numbered from 0, so
    // logs and days start over.
    writeRegU16(at(1, 8), 3);
    EXPECT_EQ(recordsIn<TubeDailyRecord>(path("Test.DPR")).size(), 0u);
    device.step();
    EXPECT_EQ(u16{log(0).sequence}, 0);
    // The running period is not thrown away: its 5 s and the one step make 6.
    EXPECT_EQ(u16{log(0).periodSeconds}, 6);
}

TEST_F(FilesTest, AnOlderConfigurationIsRepairedAndItsRecordsExtended)
{
    writeRegU32(at(2, 0), 60);
    beginAt(on(3, 4, 10));
    device.step(120);
    // A copy, since the meter is gone after the shutdown. The changes below go only into the file,
    // so the boot meets values that no register checked.
    TubeConfig config = meter().config_;
    device.shutDown();
    config.extendedRecords = config.calc.logGaugePressure = 1;
    config.options = TubeOption::GaugePressure;
    config.calc.unitSystem = UnitSystem{200};
    config.eventCapacity = 0;
    fileReplace(path("Tube.CFG"),
                TubeFileSet(AppType::OrificeRun).add(TubeFile::TubeConfig, 4).raw(bytesOf(config)).take()[0].bytes);

    device.boot();
    // The unit system 200 falls back to 0, and the event capacity of 0 in the next check to 200.
    EXPECT_EQ(regU8(at(0, 10)), 0);
    EXPECT_EQ(regU16(at(1, 9)), 200);
    // Each of the 970 records grows from 38 to 58 bytes, so the ring is laid out anew. The next
    // check shows that the records already in it moved along.
    EXPECT_EQ(fileSizeOf(path("Test.LPR")), 970 * 58u);
    EXPECT_EQ(LocalSeconds{record<TubeLogRecord>(TubeArray::Logs, 1).time}, on(3, 4, 10, 1));

    stepTo(on(3, 4, 10, 4));
    // The extension begins where the plain record of 38 bytes ends.
    const auto extension = load<RecordExtension>(record<std::array<u8, 58>>(TubeArray::LogsByAge, 0), 38);
    EXPECT_THAT(float{log(0).pressure}, Within50Ppm(100));
    EXPECT_TRUE(isIntact(log(0)) && isIntact(day(0)));
    EXPECT_THAT(float{extension.volume}, Within50Ppm(600));
    EXPECT_THAT(float{extension.barometricPressure}, Within50Ppm(14.73));
    EXPECT_THAT(float{extension.baseDensity}, Within50Ppm(TestMeter::baseDensity));
}

TEST(LegacyTubeData, FloatsBecomeDoublesAtTheirNewPlaces)
{
    // Byte offsets in the old and the new layout. A widened field pushes back what follows: the
    // float at 440 becomes a double at 448, so its neighbour at 444 moves to 456.
    const struct {
        size_t from, to;
        bool widened;
    } fields[] = {{404, 404, false},        {440, 448, true},         {444, 456, false},
                  {456, 480, true},         {512, 592, true},         {536, 620, false},
                  {540 + 36, 664, true},    {540 + 76, 712, false},   {1020 + 92, 1340, false},
                  {1116 + 84, 1440, false}, {1116 + 88, 1448, false}, {1452 + 100, 1872, true},
                  {2164, 2488, false},      {2204, 2568, true}};
    for (const auto& field : fields) {
        // Zeroed for each field, so the one value set cannot be mistaken for another. 1.25 is
        // exact both as float and as double, which allows a comparison without tolerance.
        LegacyTubeData legacy{};
        store(legacy, 1.25f, field.from);
        TubeData data{};
        importLegacyTubeData(legacy, data);
        EXPECT_EQ(field.widened ? load<double>(bytesOf(data), field.to) : load<float>(bytesOf(data), field.to), 1.25)
            << field.from;
    }
}

} // namespace
} // namespace qd::test
