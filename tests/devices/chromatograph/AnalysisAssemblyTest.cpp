/*
 * Checks how polled component codes and values become one analysis record. Polled::map() places
 * the values by their codes and splits the hexanes-plus; completeAndCheck() then completes the
 * same record and returns its limit violations, so it has to come second. The last test covers the
 * number formats of the stream tables, which need no record.
 */
#include "devices/chromatograph/AnalysisAssembly.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qd::chroma {
namespace {

using Gas = GasComponentCode;
using namespace AnalysisItem;

/// A polled block: codes at their positions, the rest "no component".
struct Polled {
    std::array<u16, polledCodeCount> codes;
    std::array<float, polledValueCount> values{};

    Polled(std::initializer_list<std::pair<u16, float>> components)
    {
        codes.fill(noComponent);
        size_t j = 0;
        for (const auto& [code, value] : components) {
            codes[j] = code;
            values[j++] = value;
        }
    }
    LiveAnalysisRecord map(const HeavyEndSplit& split = {}) const { return mapComponents(codes, values, split); }
};

// Position 9 holds the hexanes-plus, code 8, and position 2 methane; the tests below overwrite
// entries by these positions.
const Polled withoutHeavies{{14, 1.5f}, {17, 0.8f}, {0, 85},   {1, 7},     {2, 3},
                            {3, 0.5f},  {4, 0.8f},  {5, 0.2f}, {6, 0.25f}, {8, 0.3f}};

TEST(AnalysisAssembly, HexanesPlusSplitByTheFixedSharesOfItsCode)
{
    // 0.3 of hexanes-plus by the shares of each code of the fraction: hexane, heptane and octane.
    const struct {
        u16 code;
        float shares[3];
    } codes[] = {
        {8, {0.142398f, 0.10602f, 0.051582f}},
        {9, {0.15f, 0.15f, 0}},
        {10, {0.15f, 0.075f, 0.075f}},
        {11, {0.171429f, 0.085716f, 0.042855f}},
    };
    for (const auto& [code, shares] : codes) {
        Polled polled = withoutHeavies;
        polled.codes[9] = code;
        // The code picks the shares: 0.3 under code 10 splits 50 / 25 / 25 into 0.15, 0.075 and
        // 0.075. The three add up to 0.3 again, so nothing is left for nonane.
        const LiveAnalysisRecord split = polled.map();
        for (u32 k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(split[Gas::nC6 + k], shares[k]) << "code " << code << ", C" << 6 + k;
    }

    LiveAnalysisRecord record = withoutHeavies.map();
    EXPECT_TRUE(completeAndCheck(record, {}).empty());
    EXPECT_FLOAT_EQ(record[HexanesPlus], 0.3f);
    EXPECT_EQ(record[Gas::nC9], 0);
    EXPECT_EQ(record[Gas::Ar], 0);
    EXPECT_FLOAT_EQ(record[Gas::N2], 1.5f);
    EXPECT_FLOAT_EQ(record[Gas::C1], 85);
    EXPECT_FLOAT_EQ(record[Gas::iC4], 0.5f);
    EXPECT_FLOAT_EQ(record[Gas::nC4], 0.8f);
}

TEST(AnalysisAssembly, PolledHeaviesReplaceTheSharesAndLeaveTheRestAsNonane)
{
    Polled polled = withoutHeavies;
    // Hexane 0.15, heptane 0.1 and octane 0.03 make 0.28 of the 0.3 at position 9; the 0.02 left
    // goes to nonane.
    polled.codes[10] = 39, polled.values[10] = 0.15f;
    polled.codes[11] = 45, polled.values[11] = 0.1f;
    polled.codes[12] = 20, polled.values[12] = 0.03f;
    LiveAnalysisRecord record = polled.map();
    EXPECT_FLOAT_EQ(record[Gas::nC6], 0.15f);
    EXPECT_FLOAT_EQ(record[Gas::nC7], 0.1f);
    EXPECT_FLOAT_EQ(record[Gas::nC8], 0.03f);
    EXPECT_NEAR(record[Gas::nC9], 0.02f, 1e-6f);

    // A stream that splits by its own percentages ignores the heavies polled on their own.
    const HeavyEndSplit byPercent{true, {50, 25, 15, 7, 3}};
    // The heavies at positions 10 to 12 stay in place to show that they do not count: hexane
    // becomes 50 % of 0.4, not the polled 0.15.
    polled.values[9] = 0.4f;
    record = polled.map(byPercent);
    const float expected[] = {0.2f, 0.1f, 0.06f, 0.028f, 0.012f};
    for (u32 k = 0; k < 5; ++k)
        EXPECT_NEAR(record[Gas::nC6 + k], expected[k], 1e-7f) << k;
}

TEST(AnalysisAssembly, CompletionOfTheRecord)
{
    // Codes 26 and 14 both fill nitrogen: 26 wins, without adding, even though it stands first.
    // Codes 5 and 7 do add, 0.2 + 0.1 = 0.3 of isopentane.
    Polled polled{{26, 1.6f}, {14, 1.5f}, {5, 0.2f}, {7, 0.1f}};
    polled.values[34] = 0.6f;
    LiveAnalysisRecord record = polled.map();
    EXPECT_TRUE(completeAndCheck(record, {}).empty());
    EXPECT_FLOAT_EQ(record[Gas::N2], 1.6f);
    EXPECT_FLOAT_EQ(record[Gas::iC5], 0.3f);
    EXPECT_NEAR(record[RootRelativeDensity], 0.774597f, 5e-7f);

    // Nothing polled for the density leaves it and its root at 0; a code 255 fills nothing.
    LiveAnalysisRecord empty = Polled{{noComponent, 5}}.map();
    EXPECT_TRUE(completeAndCheck(empty, {}).empty());
    EXPECT_THAT(std::vector<float>(empty.begin(), empty.begin() + 42), ::testing::Each(0.0f));
}

TEST(AnalysisAssembly, ValuesOutsideTheLimitsOrNotNumbersAreViolations)
{
    struct Case {
        const char* what;
        u32 position; ///< of the polled values
        float value;
        u32 word;
    };
    // A NaN compares false with both limits, so looking for values below or above them would not
    // find it. The second and fourth rows guard against that.
    const Case cases[] = {
        {"methane above the limit", 2, 101.5f, Gas::C1},
        {"a component that is no number", 0, NAN, Gas::N2},
        {"a density above its limit", 34, 1.3f, RelativeDensity},
        {"a heating value that is no number", 32, NAN, HeatingValue},
        {"an infinite extra value", 33, INFINITY, 39},
    };
    for (const Case& c : cases) {
        Polled polled = withoutHeavies;
        polled.values[c.position] = c.value;
        LiveAnalysisRecord record = polled.map();
        const auto violations = completeAndCheck(record, {});
        // Fatal, since the next line reads the first violation.
        ASSERT_EQ(violations.size(), 1u) << c.what;
        EXPECT_EQ(violations[0].word, c.word) << c.what;
    }
    EXPECT_EQ(violationLine({5, 101.5f, 0, 101.0f}), "Component 5 (C1) limit violation: 101.5000 (0.0000,101.0000)");
}

TEST(AnalysisAssembly, StreamTableCodesAndTimeStamps)
{
    // Of a four-digit word the last two digits are the code, 1234 giving 34; the words 45 and 14
    // give 0, while 7 stays 7.
    const std::pair<u16, u16> codes[] = {{1107, 7}, {1234, 34}, {45, 0}, {7, 7}, {1005, 5}, {1017, 17}, {14, 0}};
    for (const auto& [word, code] : codes)
        EXPECT_EQ(tableComponentCode(word), code) << word;
    // Date and time are split by decimal digits: 240307 gives 24, 3, 7 and 1405 gives 14, 5.
    EXPECT_EQ(tableTimeStamp(240307, 1405), (std::array<int, 5>{24, 3, 7, 14, 5}));
}

} // namespace
} // namespace qd::chroma
