/*
 * Pins the texts that the web's views show for raw register and event values: dates, versions,
 * characters, floats, elapsed time and enumeration words. The formatters take plain 32-bit values,
 * so the tests build packed fields with shifts and floats from their bits. The enumeration tables
 * are called like functions and give an empty text for a value without a word.
 */
#include "web/events/EnumTexts.h"

#include <gtest/gtest.h>

#include <bit>

namespace qd::webtext {
namespace {

TEST(EnumTexts, DatesAndTimesOfLocalSeconds)
{
    EXPECT_EQ(formatDateTime(0), "01/01/1970 00:00:00");
    EXPECT_EQ(formatDateTime(86400), "01/02/1970 00:00:00");
    // 2024-02-29 13:05:09, a leap day of this century.
    EXPECT_EQ(formatDateTime(1709211909), "02/29/2024 13:05:09");
    EXPECT_EQ(formatDate(1709211909), "02/29/2024");
    EXPECT_EQ(formatTime(1709211909), "13:05:09");
    // 86399 is the last second of the first day; one more gives the next date and midnight.
    EXPECT_EQ(formatDate(86399), "01/01/1970");
    EXPECT_EQ(formatTime(86399), "23:59:59");
}

TEST(EnumTexts, PackedValues)
{
    EXPECT_EQ(formatPackedDate(0), "0000-00-00");
    // The year is in the upper 16 bits, the month in the next byte and the day in the lowest.
    // Nothing is checked against a calendar, so 0 and day 255 are printed as they are.
    EXPECT_EQ(formatPackedDate((2024u << 16) | (3u << 8) | 7u), "2024-03-07");
    EXPECT_EQ(formatPackedDate(255), "0000-00-255");
    EXPECT_EQ(formatVersion(0xFFFFFFFF), "255.255.65535");
    // The lowest byte comes first, then the next byte, then the upper half: 10, 1 and 40000.
    EXPECT_EQ(formatVersion((40000u << 16) | (1u << 8) | 10u), "10.1.40000");
    EXPECT_EQ(formatFourChars(0x00434241), "ABC");
    EXPECT_EQ(formatFourChars(0x44434241), "ABCD");
    // Characters are read from the lowest byte up and end at the first zero byte, so the "CD"
    // above it is lost.
    EXPECT_EQ(formatFourChars(0x44430041), "A");
    EXPECT_EQ(formatFloat(std::bit_cast<u32>(1045.5f)), "1045.500000");
    EXPECT_EQ(formatFloat(std::bit_cast<u32>(-3.0f)), "-3.000000");
}

TEST(EnumTexts, ElapsedTimeInMeanMonths)
{
    constexpr u32 month = 2629746; // 30.436875 days
    EXPECT_EQ(formatElapsedYmd(0), "00/00/00");
    EXPECT_EQ(formatElapsedYmd(13 * month), "01/01/00");
    // One second short of 13 months leaves 12 months and 2629745 seconds, which is 30 whole days.
    // Seconds beyond whole days are dropped, as the 5 in the next case.
    EXPECT_EQ(formatElapsedYmd(13 * month - 1), "01/00/30");
    EXPECT_EQ(formatElapsedYmd(25 * month + 3 * 86400 + 5), "02/01/03");
}

TEST(EnumTexts, LookUpsByKind)
{
    struct Case {
        const Enumeration& words;
        u32 value;
        std::string_view text;
    };
    // Blanks at the end of a word belong to the expected text. A value in a gap, such as 13 for
    // the compressibility methods, is as empty as one past the end, though 16 has a word again.
    const Case cases[] = {
        {yesNoText, 256, "No"}, // a byte pair reads the low byte alone
        {yesNoText, 257, "Yes"},
        {noYesText, 256, "Yes"}, // a pair reads the whole value
        {onOffText, 1, "On"},
        {materialText, 7, "Stainless"},
        {fluidTypeText, 7, "Diesels/heating oils   "},
        {fluidTypeText, 8, ""},
        {fluidTypeText, 0xFFFFFFFF, ""}, // -1
        {compressibilityMethodText, 2, "NX19GCN "},
        {compressibilityMethodText, 5, " "},
        {compressibilityMethodText, 13, ""},
        {compressibilityMethodText, 16, "SGERG88"},
        {compressibilityMethodText, 17, ""},
        {calcTypeText, 0, " "},
        {calcTypeText, 1, "AGA3 1985"},
        {calcTypeText, 3, "AGA3 1985"},
        {calcTypeText, 9, "AGA3-2012"},
        {periodText, 3, ""},
        {periodText, 900, "15 minutes"},
        {periodText, 3600, "60 minutes"},
        {autoModeText, 0, ""},
        {autoModeText, 22, "Ramp"},
        {shutdownLevelText, 1, "1->Shtudown"},
        {shutdownOutputText, 6, "Pulse-Run"},
        {shutdownOutputText, 7, ""},
        {liftModeText, 1, "Intermitter"},
        {disabledManualEnabledText, 2, "Enabled"},
        {disabledEnabledText, 2, ""}, // a list, not a pair
        {tableAvgFixedText, 1, "Fixed "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.words(c.value), c.text) << c.value << " for " << c.text;
}

} // namespace
} // namespace qd::webtext
