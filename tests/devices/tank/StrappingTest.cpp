/*
 * Checks the strapping arithmetic and the level texts as plain functions, without a device. Each
 * test walks a table of inputs and expected results.
 */
#include "devices/tank/TankStrapping.h"

#include <gtest/gtest.h>
#include <vector>

namespace qd::test {
namespace {

// Counting stops at the first height that is not above the one before, or above 0 for the first:
// 10, 20, 0, 40 gives 2, and 10, 10, 30 gives 1. The given count is the upper limit.
TEST(Strapping, UsesTheLeadingPointsThatRise)
{
    const struct {
        std::vector<float> heights;
        u32 count;
        u32 usable;
    } cases[] = {
        {{10, 20, 0, 40}, 4, 2}, {{10, 20, 30}, 2, 2}, {{10, 5, 30}, 3, 1},
        {{0, 10, 20}, 3, 0},     {{10, 10, 30}, 3, 1}, {{10, 20, 30}, 0, 0},
    };
    for (const auto& [heights, count, usable] : cases) {
        std::vector<StrapPoint> points;
        for (const float height : heights)
            points.push_back({height, 1});
        EXPECT_EQ(usableStrapPoints(points, count), usable) << heights.size() << " points, count " << count;
    }
}

// Level 15 on the first table gives 4 x (10 x 1 + 5 x 2) = 80. Without usable points the first
// factor serves the whole height, and a factor of 0 then counts as 1.
TEST(Strapping, AddsTheSegmentsBelowTheLevel)
{
    const std::vector<StrapPoint> table = {{10, 1}, {20, 2}};
    const std::vector<StrapPoint> emptyFirst = {{10, 0}, {20, 2}};
    const std::vector<StrapPoint> unstrapped = {{0, 1.5f}};
    const std::vector<StrapPoint> noFactor = {{0, 0}};
    // By hand: four times each segment's height by its factor.
    const struct {
        const std::vector<StrapPoint>& points;
        u32 usable;
        float level;
        float volume;
    } cases[] = {
        {table, 2, 15, 80},      {table, 2, 10, 40},    {table, 2, 5, 20},     {table, 2, 20, 120},
        {table, 2, 25, 160},     {table, 1, 15, 60},    {emptyFirst, 2, 5, 0}, {emptyFirst, 2, 15, 40},
        {unstrapped, 0, 10, 60}, {noFactor, 0, 10, 40},
    };
    for (const auto& [points, usable, level, volume] : cases)
        EXPECT_FLOAT_EQ(strappedVolume(points, usable, level), volume) << "level " << level << ", " << usable;
}

// Rounding carries upwards: 35.97 in sixteenths becomes 36 in, thus 3ft. 0 in. Fractions are not
// reduced, so 4/8 stays.
TEST(LevelText, NamesTheFractionOfAnInchAtEachResolution)
{
    const struct {
        float level;
        u8 resolution;
        const char* text;
    } cases[] = {
        {71.75f, 3, "5ft. 11 12/16in."}, {71.9f, 0, "6ft. 0 in."},      {30.3f, 3, "2ft. 6 5/16in."},
        {30.0f, 7, "    2.500 ft."},     {30.25f, 2, "2ft. 6 3/10in."}, {12.5f, 1, "1ft. 0 4/8in."},
        {12.1f, 0, "1ft. 0 in."},        {12.125f, 0, "1ft. 0 1/4in."}, {35.97f, 3, "3ft. 0 in."},
        {5.9f, 1, "0ft. 5 7/8in."},      {5.95f, 1, "0ft. 6 in."},
    };
    for (const auto& [level, resolution, text] : cases)
        EXPECT_EQ(formatLevelText(level, resolution), text) << level << " at " << int{resolution};
}

} // namespace
} // namespace qd::test
