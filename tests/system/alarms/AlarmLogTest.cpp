/*
 * Follows alarm records from the scan into the log file and back out through uploads, restarts and
 * power cuts. The log is a ring of ten records of 123 bytes, and the place of a record is its
 * number modulo 10. Uploads give the newest record first, while the list in array 105 starts with
 * the oldest. Tests that put their own bytes into the files shut the device down first and boot it
 * afterwards.
 */
#include "AlarmFixture.h"
#include "framework/AppTable.h"
#include "native/Requests.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <random>

namespace qd {
namespace {

using testing::ElementsAre;
constexpr u32 open = AlarmUploadRequest::open;
constexpr std::string_view logPath = "\\Alarms\\AlarmLog.alm";

// Definition 0 re-arms by itself here, which raiseAlarms needs to get more than one record.
struct AlarmLogs : test::AlarmFixture {
    AlarmLogs() { defineHighAlarm(0, 1); }

    /// The numbers of the records sent, after a check of both answers against them.
    std::vector<u32> upload(AlarmUploadRequest request)
    {
        CSpillBuffer reply;
        // The call fills in the request as well as the reply, so recordsSent can be checked below.
        // The request is a copy, and the caller's stays as it was.
        AlarmUpload call(request, reply);
        EXPECT_EQ(requestRegister(slot, 136, 256, call), 62u);
        const std::vector<u8> bytes = reply.Contents();
        std::vector<u32> numbers;
        // A head of 62 bytes is followed by records of 123 bytes, each with its number at 117. The
        // head repeats the count, the last number sent and the first, or open for both when
        // nothing was selected.
        for (size_t offset = 62; offset < bytes.size(); offset += 123)
            numbers.push_back(load<u32>(bytes, offset + 117));
        EXPECT_EQ(load<u16>(bytes, 8), numbers.size());
        EXPECT_EQ(load<u32>(bytes, 10), numbers.empty() ? open : numbers.back());
        EXPECT_EQ(load<u32>(bytes, 14), numbers.empty() ? open : numbers.front());
        EXPECT_EQ(u16{request.recordsSent}, numbers.size());
        return numbers;
    }
};

TEST_F(AlarmLogs, UploadsSelectByNumberTimeDayAndApp)
{
    using enum AlarmUploadMethod;
    EXPECT_THAT(upload({}), ElementsAre());
    // These take the numbers 0 to 22, and the two of the next day are 23 and 24. The ring of ten
    // then holds 15 to 24, which is why a range from 3 to 16 finds only 16 and 15.
    raiseAlarms(23);
    setLocalTimeSeconds(nowSeconds() + secondsPerDay);
    raiseAlarms(2);
    // The last alarm was raised one second before the value fell again. Number 23 is two seconds
    // older, so a range that ends at newest - 1 takes it in and leaves out 24.
    const LocalSeconds newest = nowSeconds() - 1;

    EXPECT_THAT(upload({}), ElementsAre(24, 23, 22, 21, 20, 19, 18, 17, 16, 15));
    EXPECT_THAT(upload({.start = 3, .end = 16}), ElementsAre(16, 15));
    EXPECT_THAT(upload({.start = 30, .end = 40}), ElementsAre());
    EXPECT_THAT(upload({.method = ByDays, .start = 1}), ElementsAre(24, 23));
    EXPECT_THAT(upload({.method = ByDays, .start = 0}), ElementsAre());
    EXPECT_THAT(upload({.method = ByTime, .start = newest - 60, .end = newest - 1}), ElementsAre(23));
    // The filter goes by the app whose register is watched, not by the alarm app that keeps the
    // log.
    EXPECT_THAT(upload({.start = 24, .appFilter = values}), ElementsAre(24));
    EXPECT_THAT(upload({.appFilter = slot}), ElementsAre());
    // Each of the further filters selects records only at its one value, and the kind must be that of alarms.
    for (const AlarmUploadRequest& request :
         {AlarmUploadRequest{.filterWord = 0xFFFE}, AlarmUploadRequest{.filterLow = 1},
          AlarmUploadRequest{.filterHigh = 0xFE}}) {
        EXPECT_THAT(upload(request), ElementsAre());
    }
    EXPECT_THAT(upload({.start = 24}), ElementsAre(24)) << "and the filters of the defaults select";
    AlarmUploadRequest otherKind{.recordKind = 255};
    CSpillBuffer reply;
    AlarmUpload call(otherKind, reply);
    EXPECT_EQ(requestRegister(slot, 136, 256, call), 0u);
    EXPECT_TRUE(reply.Contents().empty());
    EXPECT_THAT(readBlock(136), ElementsAre()) << "bytes from outside make no request";

    const auto list = readBlock(105);
    ASSERT_EQ(list.size(), 28u + 10 * 97);
    EXPECT_EQ(load<u32>(list, 28 + 91), 15u);
}

TEST_F(AlarmLogs, NumbersWrapWithoutAJumpInTheRing)
{
    // The largest 32 bit number that ends in 9. It lies in the last place of the ring, so when the
    // numbering goes on with 0, that record falls into place 0 without a gap.
    constexpr u32 highest = 4294967289;
    device.shutDown();
    for (u32 number = highest - 9; number <= highest; ++number)
        fileWriteTo(logPath, bytesOf(AlarmLogRecord{.time = 1, .sequence = number}), number % 10 * 123);
    // Puts the older number back into place 9, so that the highest is the next number to be given,
    // as the counter written below says. The three alarms then take highest, 0 and 1.
    fileWriteTo(logPath, bytesOf(AlarmLogRecord{.time = 1, .sequence = highest - 10}), 9 * 123);
    fileWriteTo("\\Alarms\\Alarms.dat", bytesOf(highest), 3);
    device.boot();
    raiseAlarms(3);
    EXPECT_EQ(logged(), 2u);
    EXPECT_THAT(upload({.start = highest - 1}), ElementsAre(1, 0, highest, highest - 1));
    EXPECT_THAT(upload({.start = 1, .end = 500}), ElementsAre(1));
    EXPECT_EQ(upload({}).size(), 10u);
}

TEST_F(AlarmLogs, OnlyANewSizeEmptiesTheLog)
{
    raiseAlarms(2);
    // The size it already has and the size 65535 both leave the records alone. Only the 300
    // further down starts an empty log, and it also ends the alarm that stands.
    writeRegU32({slot, 120, 1}, 10);
    writeRegU32({slot, 120, 1}, 65535);
    EXPECT_THAT(upload({}), ElementsAre(1, 0));
    feed(5);
    writeRegU32({slot, 120, 1}, 300);
    EXPECT_FALSE(inAlarm());
    EXPECT_THAT(upload({}), ElementsAre());
}

TEST_F(AlarmLogs, RecordsWaitForRoomAndAnOrderlyStopWritesThem)
{
    fileSystem().faults().setDiskFull(true);
    raiseAlarms(3);
    // Room returns only after the alarms, and no scan runs before the restart, so the stop itself
    // has to write the three waiting records.
    fileSystem().faults().setDiskFull(false);
    device.restart();
    EXPECT_THAT(upload({}), ElementsAre(2, 1, 0));
}

TEST_F(AlarmLogs, ARemovedAppWritesNothingBack)
{
    fileSystem().faults().setDiskFull(true);
    raiseAlarms(2);
    fileSystem().faults().setDiskFull(false);
    // Two records are still waiting when the app goes. Writing them now would bring the removed
    // folder back.
    device.removeApp(slot);
    EXPECT_FALSE(fileExists("\\Alarms"));
}

TEST_F(AlarmLogs, APowerCutAtAnyWriteKeepsTheEarlierRecords)
{
    raiseAlarms(12);
    for (u32 writes = 0; writes < 6; ++writes) {
        const u32 before = logged();
        // Moves the cut one write further in each round. The ring is full by now, so each new
        // record replaces an old one; the record under way may be lost, but the one before it must
        // remain.
        fileSystem().faults().cutPowerAfter(writes);
        raiseAlarms(1);
        device.cutPower();
        device.boot();
        feed(0);
        EXPECT_GE(logged(), before);
        EXPECT_THAT(upload({.start = before - 1, .end = before - 1}), ElementsAre(before - 1)) << writes;
    }
}

TEST_F(AlarmLogs, ALogOfTheOlderRecordsIsConverted)
{
    raiseAlarms(10);
    auto list = readBlock(105);
    constexpr size_t identifier = 28 + offsetof(AlarmReportRecord, identifier);
    auto marked = AlarmIdentifier::of("Tank");
    // A byte outside ASCII in the identifier shows that the conversion copies the field unchanged.
    marked.chars[9] = '\x80';
    store(list, marked, identifier);
    const ConstBytes reports = ConstBytes(list).subspan(28);
    device.shutDown();
    // Without its head the list is a run of 97 byte reports, the older form of the log. After the
    // boot the file has ten records of 123 bytes, and the same reports must come out.
    fileReplace(logPath, reports);
    device.boot();
    EXPECT_EQ(fileSizeOf(logPath), 1230u);
    EXPECT_TRUE(std::ranges::equal(std::span<const u8>(readBlock(105)).subspan(28), reports));
}

TEST_F(AlarmLogs, ASaveBeforeTheFirstScanKeepsTheSettings)
{
    device.step();
    copyTree("\\qdData\\Alarms", "\\qdData\\Other");
    // A second app object on a copy of the folder, saved without a single scan. What it writes
    // must equal the file it started from, not a set of defaults.
    CramsApp unscanned({201, "Dir = \\Other", "delay=1"});
    unscanned.WriteCfg();
    unscanned.ReleaseAllLocks();
    EXPECT_EQ(fileReadAll("\\Other\\Alarms.cfg"), fileReadAll("\\Alarms\\Alarms.cfg"));
}

TEST_F(AlarmLogs, ASettingWrittenAfterAStartIsSavedByTheNextScan)
{
    device.restart();
    writeRegU8({slot, 103, 6}, 9);
    device.step();
    device.cutPower();
    device.boot();
    EXPECT_EQ(regU8({slot, 103, 6}), 9);
}

TEST_F(AlarmLogs, SettingsAndDefinitionsWrittenBeforeTheFirstScanOutliveAPowerCut)
{
    // No scan comes between these writes and the power cut, so the writes themselves have to store
    // the values.
    device.restart(test::TestDevice::Boot::AtTheStartGate);
    writeRegU8({slot, 103, 6}, 9);
    writeRegFloat({slot, 126, 0}, 7.5f);
    device.cutPower();
    device.boot();
    EXPECT_EQ(regU8({slot, 103, 6}), 9);
    EXPECT_EQ(regFloat({slot, 126, 0}), 7.5f);
}

TEST_F(AlarmLogs, GarbledOrShortFilesDoNoHarm)
{
    raiseAlarms(3);
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(1);
    for (u32 round = 0; round < 4; ++round) {
        for (const char* name : {"Alarms.dat", "AlarmLog.alm", "Excepts.cfg", "Alarms.cfg"}) {
            device.shutDown();
            const std::string path = joinPath("\\Alarms", name);
            std::vector<u8> content = fileReadAll(path).value_or(std::vector<u8>(100));
            if (round == 3)
                content.resize(content.size() / 3);
            // The first three bytes stay as they are. Round 0 fills the rest with 0xFF, the later
            // rounds with random bytes, and round 3 also cuts the file to a third. The damage adds
            // up, since each boot goes on with the files of the one before.
            for (size_t offset = 3; offset < content.size(); ++offset)
                content[offset] = round == 0 ? 0xFF : static_cast<u8>(random());
            fileReplace(path, content);
            device.boot();
            ASSERT_EQ(getAppType(slot), AppType::Alarms);
            for (u32 array = 100; array <= 141; ++array)
                readBlock(array);
            writeRegU8({slot, 103, 3}, 1);
        }
    }
}

} // namespace
} // namespace qd
