/*
 * Checks the pump's event log, its file image and the time-of-day window test. The log is read by
 * age, with index 0 the newest, and holds one entry more than its length. fileImage writes it out
 * and readFileImage loads it into a log that may have another length.
 */
#include "devices/pump/PumpEventLog.h"

#include <gtest/gtest.h>

namespace qd::pump {
namespace {

TEST(PumpEventLog, NewestFirstAndOneEntryBeyondTheLength)
{
    PumpEventLog log(3);
    EXPECT_EQ(log.at(0).code, 0);
    // Length 3 holds four entries, so of the codes 1 to 5 the first is dropped and index 3 reads
    // 2.
    for (u8 code = 1; code <= 5; ++code)
        log.log(code, 1000u + code);
    EXPECT_EQ(log.at(0).code, 5);
    EXPECT_EQ(log.at(0).time, 1005u);
    EXPECT_EQ(log.at(3).code, 2) << "the extra entry";
    EXPECT_EQ(log.at(4).code, 0) << "past the log reads as zeros";
    EXPECT_EQ(log.at(4).time, 0u);
    EXPECT_EQ(PumpEventLog(0).length(), defaultEventLogLength);
}

TEST(PumpEventLog, TheFileReadsBackTheNewestEntriesThatTheLengthHolds)
{
    PumpEventLog log(2);
    log.log(13, 77);
    log.log(129, 78);
    const std::vector<u8> image = log.fileImage();
    // Header {16, 8, 0, length 2}, then {254, 8, 0, 24 bytes} and three entries.
    ASSERT_EQ(image.size(), 7u + 7u + 24u);
    // Byte 3 is the log length and byte 10 the size of the entries: length 2 gives three entries
    // of 8 bytes, 24 in all.
    EXPECT_EQ(image[0], 16);
    EXPECT_EQ(image[3], 2);
    EXPECT_EQ(image[7], 254);
    EXPECT_EQ(image[10], 24);

    PumpEventLog again(2);
    ASSERT_TRUE(again.readFileImage(image));
    EXPECT_EQ(again.at(0).code, 129);
    EXPECT_EQ(again.at(1).time, 77u);

    // A new length keeps the newest events that it has room for.
    PumpEventLog longer(5);
    ASSERT_TRUE(longer.readFileImage(image));
    EXPECT_EQ(longer.at(0).code, 129);
    EXPECT_EQ(longer.at(1).code, 13);
    EXPECT_EQ(longer.at(2).code, 0);
    // Length 1 holds two entries, so of 13, 129 and 14 the oldest is left behind.
    PumpEventLog shorter(1);
    log.log(14, 79);
    ASSERT_TRUE(shorter.readFileImage(log.fileImage()));
    EXPECT_EQ(shorter.at(0).code, 14);
    EXPECT_EQ(shorter.at(1).code, 129);
    EXPECT_EQ(shorter.at(2).code, 0);
    // The image is lengthened along with its size byte, so the two agree and only the capacity is
    // exceeded: 200 bytes are 25 entries, and this log holds three.
    std::vector<u8> oversized = image;
    oversized[10] = 200; // more entries than the log has room for
    oversized.resize(7 + 7 + 200);
    EXPECT_FALSE(again.readFileImage(oversized));
    EXPECT_EQ(again.at(0).code, 0) << "a damaged file leaves the log empty";
    // Ten bytes end inside the second header, just before its size byte.
    EXPECT_FALSE(again.readFileImage(ConstBytes(image).first(10)));
}

TEST(PumpTimeOfDay, WindowsIncludeTheStartAndWrapPastMidnight)
{
    struct Case {
        u32 start, end, t;
        bool inside;
    };
    // A start later than the end wraps: 82800 to 3600 runs from 23:00 to 01:00, so 86399 and 0 are
    // inside and 3600 is not.
    for (const Case& c : std::initializer_list<Case>{{3600, 7200, 3600, true},
                                                     {3600, 7200, 7199, true},
                                                     {3600, 7200, 7200, false},
                                                     {3600, 7200, 100, false},
                                                     {82800, 3600, 86399, true},
                                                     {82800, 3600, 0, true},
                                                     {82800, 3600, 3600, false},
                                                     {82800, 3600, 50000, false},
                                                     {5000, 5000, 5000, false}})
        EXPECT_EQ(inTimeOfDayWindow(c.start, c.end, c.t), c.inside) << c.start << "-" << c.end << " at " << c.t;
}

} // namespace
} // namespace qd::pump
