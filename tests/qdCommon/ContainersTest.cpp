/*
 * Pins down the limits of the containers: how far arrays grow, how strings sort, what a full queue
 * drops, and how statistics slide and merge. Each test fills a small container and compares it
 * with values worked out by hand.
 */
#include "qdCommon/Collections.h"
#include "qdCommon/FileQue.h"
#include "qdCommon/Statistics.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

TEST(Arrays, GrowByAnEighthWithinLimits)
{
    // One element too many forces the growth. An eighth of 8 is 1, raised to 4; an eighth of 100
    // is 12; an eighth of 20000 is 2500, cut to 1024.
    for (const auto& [size, allocated] : {std::pair{8, 12}, {100, 112}, {20000, 21024}}) {
        CWordArray array;
        array.SetSize(size);
        array.SetAtGrow(size, 7);
        EXPECT_EQ(array.GetAllocated(), allocated);
    }
}

TEST(Arrays, SortingIgnoresCaseAndKeepsEqualsInOrder)
{
    CStringSort names;
    for (const char* name : {"c", "a", "B", "A"})
        names.SetAtGrow(names.GetSize(), name);
    EXPECT_EQ(names.Smallest().ToNarrow(), "a");
    names.Sort();
    CWideString all;
    for (const CWideString& name : names)
        all += name;
    // "a" was added before "A", so it stays in front of its equal.
    EXPECT_EQ(all.ToNarrow(), "aABc");
}

TEST(FileQue, DropsTheNewestWhenFullAndKeepsWhatWasNotWritten)
{
    CFileQue queue(3);
    for (u8 block = 1; block <= 4; ++block)
        EXPECT_EQ(queue.Add(bytesOf(block)), block <= 3);

    std::vector<u8> tried;
    // Refuses the second call. The first drain stops at block 2 and keeps it, and the next drain
    // starts with it again.
    const auto failSecondWrite = [&](ConstBytes block) {
        tried.push_back(block[0]);
        return tried.size() != 2;
    };
    EXPECT_FALSE(queue.Drain(failSecondWrite));
    EXPECT_TRUE(queue.Drain(failSecondWrite));
    EXPECT_THAT(tried, testing::ElementsAre(1, 2, 2, 3));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(Statistics, TheWindowSlidesAndExtremesOutliveAResize)
{
    CSlidingStatistic window(5);
    EXPECT_EQ(window.Average(), CSlidingStatistic::noValue);
    for (int value = 1; value <= 6; ++value)
        window.AddInt(value);
    // The window of five has dropped the 1 and holds 2 to 6. The last two, 5 and 6, average 5.5.
    EXPECT_EQ(window.Average(), 4);
    EXPECT_EQ(window.Average(2), 5.5);
    EXPECT_EQ(window.Minimum(), 2);

    // The old maximum 6 survives the resize and the first value after it, and gives way at the
    // second.
    window.SetSize(0);
    window.Add(3);
    EXPECT_EQ(window.Maximum(), 6);
    window.Add(4);
    EXPECT_EQ(window.Maximum(), 4);
}

TEST(Statistics, WeightedAveragesMerge)
{
    WeightedAverage first{};
    WeightedAverage second{};
    first.SetValue(10);
    EXPECT_EQ(first.Value(), 10);
    first.Add(1);
    second.SetValue(20);
    second.Add(3);
    first.Merge(second);
    // Weights 1 and 3: (10 * 1 + 20 * 3) / 4 = 17.5.
    EXPECT_EQ(first.Value(), 17.5);
}

} // namespace
} // namespace qd
