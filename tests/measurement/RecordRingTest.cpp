/*
 * Checks the arithmetic of wrapping record numbers by itself, then the archive of a run built on
 * it. The archive tests share a small ring that has already overwritten its oldest logs, and look
 * at it through index queries, uploads and registers. Numbers keep counting while slots are
 * reused, so a request has to be cut to the records still present.
 */
#include "measurement/RecordRing.h"

#include "measurement/MeterRig.h"
#include "native/SpillBuffer.h"

namespace qd::test {
namespace {

using testing::ElementsAre;

TEST(SequenceSpace, WrapsAtAMultipleOfTheCapacity)
{
    // With 50 slots the numbers wrap at 65500, the last multiple of 50 that 16 bits hold. So 65499
    // lies in slot 49 and its successor 0 in slot 0, with no slot skipped.
    const SequenceSpace numbers(50);
    EXPECT_EQ(numbers.next(65498), 65499);
    EXPECT_EQ(numbers.next(65499), 0);
    EXPECT_EQ(numbers.back(0, 1), 65499);
    EXPECT_EQ(numbers.slot(65499), 49);
    EXPECT_EQ(numbers.clampSequenceToWindow(65490, 10), 65490);
    // With 10 as the newest, the window of 50 reaches back over the wrap to 65461. Number 11 lies
    // just outside it and becomes the oldest.
    EXPECT_EQ(numbers.clampSequenceToWindow(11, 10), 65461);
}

TEST(SequenceSpace, ClampsARangeToTheRecordsPresent)
{
    // The bounds asked for are 32 bits wide, as a caller may send numbers beyond the sequence
    // space. A range that misses the records keeps its start but has count 0. Across the wrap,
    // 65490 to 5 counts 10 + 6 = 16.
    const struct {
        u32 first, last;
        u16 oldest, newest;
        int clampedFirst, count;
    } cases[] = {
        {110, 120, 100, 149, 110, 11},    {90, 120, 100, 149, 100, 21},      {140, 160, 100, 149, 140, 10},
        {0, 70000, 100, 149, 100, 50},    {10, 20, 100, 149, 10, 0},         {200, 300, 100, 149, 200, 0},
        {65490, 5, 65480, 29, 65490, 16}, {65000, 40, 65480, 29, 65480, 50}, {70000, 70001, 0, 9, 0, 0},
    };
    for (const auto& c : cases) {
        const auto range = SequenceSpace(50).clampRecordRange(c.first, c.last, c.oldest, c.newest);
        EXPECT_EQ(range.first, c.clampedFirst) << c.first << " to " << c.last;
        EXPECT_EQ(range.count, c.count) << c.first << " to " << c.last;
    }
}

/// Seven log periods of an hour have closed in a ring of five, from 20:00 on; the day changed at midnight.
class ArchiveTest : public MeterTest {
protected:
    ArchiveTest()
    {
        writeRegU16(at(1, 8), 5);
        beginAt(on(3, 1, 20));
        for (u32 hour = 1; hour <= 7; ++hour) {
            // Jumps to the last second of each hour, so one step closes the period without
            // measuring the rest.
            setLocalTimeSeconds(on(3, 1, 20) + hour * secondsPerHour - 1);
            device.step();
        }
    }

    std::vector<u32> query(RecordIndexQuery::Kind kind, u8 array, u32 start, u32 end)
    {
        // The question travels in the buffer of the read: start and end go in as the bounds asked
        // for and come back as the numbers found.
        RecordIndexQuery q{{}, kind, array, 99, start, end};
        EXPECT_EQ(readRegister(at(TubeArray::IndexQuery, 0), writableBytesOf(q)), 17u);
        return q.count ? std::vector<u32>{q.start, q.end, q.count} : std::vector<u32>{};
    }
};

TEST_F(ArchiveTest, FindsRecordsByNumberDayAndTime)
{
    using enum RecordIndexQuery::Kind;
    // Logs 0 to 6 have closed and 7 is running; the running one takes a slot too, so 3 to 7
    // remain.
    EXPECT_THAT(query(Sequences, 85, 0xFFFF, 0xFFFF), ElementsAre(3, 7, 5));
    EXPECT_THAT(query(Sequences, 95, 0, 4), ElementsAre(3, 4, 2));
    EXPECT_THAT(query(ContractDays, 84, 1, 0), ElementsAre(1, 1, 1));
    EXPECT_THAT(query(ContractDays, 84, 30, 0), ElementsAre(0, 1, 2));
    // Midnight's log is number 4. Going back a second day adds just number 3, from 23:00, since 0
    // to 2 are overwritten.
    EXPECT_THAT(query(ContractDays, 85, 1, 0), ElementsAre(4, 7, 4));
    EXPECT_THAT(query(ContractDays, 85, 2, 0), ElementsAre(3, 7, 5));
    // Records are chosen by their start, both bounds included: number 3 began at 23:00 and is left
    // out, although it runs past 23:30.
    EXPECT_THAT(query(Times, 85, on(3, 1, 23, 30), on(3, 2, 1)), ElementsAre(4, 5, 2));
    EXPECT_THAT(query(Times, 85, 0, 0), ElementsAre(3, 7, 5));
    EXPECT_THAT(query(Times, 85, on(3, 5, 0), on(3, 6, 0)), ElementsAre());
    EXPECT_THAT(query(Sequences, 86, 0, 4), ElementsAre());
}

TEST_F(ArchiveTest, UploadsAroundTheRingAndStopsAtAnEmptyFile)
{
    CSpillBuffer reply;
    // Asks for four records from number 3 on. They lie in slots 3, 4, 0 and 1, so the upload has
    // to continue at the start of the ring.
    RecordUploadRequest request(reply, 3, 4);
    ASSERT_EQ(requestRegister(run, TubeArray::Upload, TubeArray::DescribedLogs, request), 4u);
    const auto bytes = reply.Contents();
    ASSERT_EQ(bytes.size(), 8 + 4 * 38u);
    EXPECT_THAT(std::vector(bytes.begin(), bytes.begin() + 8), ElementsAre(8, 95, 0, 2, 38, 0, 0, 0));
    for (u16 i = 0; i < 4; ++i)
        EXPECT_EQ(load<u16>(bytes, 8 + 38 * i + 4), 3 + i);

    // A plain read of the upload array yields nothing; it answers requests.
    RegValueBuffer fromOutside{};
    EXPECT_EQ(readRegister(at(TubeArray::Upload, TubeArray::Logs), fromOutside), 0u);
    fileReplace(path("Test.LPR"), {});
    EXPECT_EQ(requestRegister(run, TubeArray::Upload, TubeArray::Logs, request), 0u);
}

TEST_F(ArchiveTest, ShowsFieldsByAgeAndDescribesItself)
{
    EXPECT_EQ(regFloat(at(200, 0)), 100);
    EXPECT_EQ(regU16(at(208, 1)), 1);
    EXPECT_EQ(regU32(at(235, 1)), on(3, 1, 20));
    EXPECT_EQ(getRegisterSize(run, 251), 101u);
    EXPECT_EQ(getRegisterType(run, 203), RegTypeInvalid);
    // A buffer smaller than the 101 bytes gets nothing rather than a truncated descriptor.
    RegValueBuffer tooSmall{};
    EXPECT_EQ(readRegister(at(251, 0), tooSmall), 0u);

    writeRegString({0, 0, 4}, "WELL 7");
    const auto descriptor = record<std::array<u8, 167>>(TubeArray::ArchiveDescriptor, 0);
    EXPECT_EQ(textIn(ConstBytes(descriptor).subspan(38)), "WELL 7");
    const std::pair<size_t, u16> words[] = {{0, 'P' + (7 << 8)}, {79, 167}, {87, 101}, {95, 7}, {101, 5}, {111, 65499}};
    for (const auto& [offset, value] : words)
        EXPECT_EQ(load<u16>(descriptor, offset), value) << offset;
}

} // namespace
} // namespace qd::test
