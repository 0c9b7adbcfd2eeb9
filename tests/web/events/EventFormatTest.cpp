/*
 * Checks the lines and value texts made from logged events, for meter runs and for the system log.
 * A meter run event goes through a table that gives its code a description and a number for the
 * form of its values; the line is the time, the description, the old and new value and the
 * sequence number, parted by commas. System events carry a register type instead, and their app
 * type and code may turn the number into a word. Expected texts are compared whole, so blanks and
 * empty columns count.
 */
#include "web/events/EventFormat.h"
#include "web/events/EventDescriptions.h"

#include "framework/AppTypes.h"
#include "framework/RegisterTypes.h"
#include "measurement/TubeRecords.h"

#include <gtest/gtest.h>

#include <bit>

namespace qd::webtext {
namespace {

/// 2024-02-29 13:05:09
constexpr LocalSeconds leapDay = 1709211909;

// Every record gets the same time, so expected lines differ only after it. The values are raw
// 32-bit words; a float has to come through bitsOf, or its number would be converted instead of
// its bits kept.
TubeEventRecord event(u16 code, u32 oldWord, u32 newWord, u16 sequence)
{
    TubeEventRecord record{};
    record.time = leapDay;
    record.sequence = sequence;
    record.code = TubeEvent{code};
    record.oldValue = EventValue(oldWord);
    record.newValue = EventValue(newWord);
    return record;
}

u32 bitsOf(float value)
{
    return std::bit_cast<u32>(value);
}

TEST(EventDescriptions, EveryDescribedCodeAndNoOther)
{
    unsigned described = 0;
    // The scan runs ten codes past the count, so a description given beyond the end would change
    // the total.
    for (u32 code = 0; code < tubeEventCodeCount + 10; ++code)
        described += describeTubeEvent(code).has_value();
    EXPECT_EQ(described, 503u);
    EXPECT_FALSE(describeTubeEvent(0));
    // A gap: 731 and 732 after it are described, so the codes in use are not one unbroken run.
    EXPECT_FALSE(describeTubeEvent(730));
    struct Row {
        u32 code;
        std::string_view text;
        s32 format;
    };
    // The last number selects the value form. 5 is a float, and 998 splits one instant into a date
    // column and a time column, as the line for code 652 shows in the next test. 0 stands for no
    // value text.
    for (const Row& row :
         {Row{85, "Heating value(Btu/SCF)", 5}, Row{210, "Multipoint Cal Meter Factor 10", 5},
          Row{316, "VCone CF 15", 5}, Row{533, "Wedge Table Reynolds Number 15", 5}, Row{652, "System Up, (Run)", 998},
          Row{685, "Battery aging (yy/mm/dd)", 25}, Row{726, "User Entered Flow Density", 5},
          Row{152, "AtoD failure ", 0}, Row{731, "DP Over Calibrated Span", 5}, Row{732, "SP Over Calibrated Span", 5},
          Row{420, "Analysis total outside 98-102 %", 5}}) {
        const auto description = describeTubeEvent(row.code);
        // An assertion and not an expectation, because the lines below dereference the
        // description.
        ASSERT_TRUE(description) << row.code;
        EXPECT_EQ(description->text, row.text);
        EXPECT_EQ(description->valueFormat, row.format) << row.code;
    }
}

TEST(EventFormat, MeterRunEventLines)
{
    // This is 90123 seconds: one day, one hour, two minutes and three seconds after the start of
    // 1970.
    const u32 restart = 86400 + 3600 + 2 * 60 + 3; // 01/02/1970 01:02:03
    const u32 register10_7_40000 = 10u | (7u << 8) | (40000u << 16);
    struct Case {
        TubeEventRecord record;
        std::string_view line;
    };
    // A code without a description, 0 or 900, still gives a line with its number and two empty
    // value columns. Code 50 has two meanings: a negative new value makes it a database collection
    // with an empty old column, any other here a site code. For code 8 the low byte is the stream,
    // the next byte the analyser and the upper half the word, so 0x00070204 is stream 4 on
    // analyser 2 with word 7, and 0x0200 has stream 0 and reads as no stream. For code 421 these
    // fields are row, unit code and flags.
    const Case cases[] = {
        {event(85, bitsOf(1000.0f), bitsOf(1045.5f), 3),
         "02/29/2024 13:05:09,Heating value(Btu/SCF),1000.000000,1045.500000,3"},
        {event(900, 1, 2, 7), "02/29/2024 13:05:09,Event Number 900,,,7"},
        // An input beyond its transmitter's span: the top of the span, then the reading.
        {event(731, bitsOf(250.0f), bitsOf(287.5f), 4),
         "02/29/2024 13:05:09,DP Over Calibrated Span,250.000000,287.500000,4"},
        {event(0, 1, 2, 8), "02/29/2024 13:05:09,Event Number 0,,,8"},
        {event(11, 1, 2, 65535), "02/29/2024 13:05:09,Wakeup from sleep,,,65535"},
        // The description's comma becomes a blank; both columns come from the new value, an instant.
        {event(652, 0, restart, 9), "02/29/2024 13:05:09,System Up  (Run),01/02/1970,01:02:03,9"},
        {event(50, bitsOf(1.0f), bitsOf(-3.0f), 12), "02/29/2024 13:05:09,Local Database Collection,,-3.000000,12"},
        {event(50, bitsOf(1.0f), bitsOf(5.0f), 12), "02/29/2024 13:05:09,Site Code,1.000000,5.000000,12"},
        // Calibration checks store the two values the other way round.
        {event(86, bitsOf(2.0f), bitsOf(3.0f), 4), "02/29/2024 13:05:09,SP calib check,3.000000,2.000000,4"},
        {event(355, bitsOf(2.0f), bitsOf(3.0f), 4), "02/29/2024 13:05:09,Tf Calibration Check,3.000000,2.000000,4"},
        {event(111, 1, 2, 5), "02/29/2024 13:05:09,Volume calculation type,AGA3 1985,AGA3 1992,5"},
        {event(341, 0, register10_7_40000, 6), "02/29/2024 13:05:09,Static Pressure Register,0.0.0,10.7.40000,6"},
        {event(5, 0xFFFFFFFF, 7, 1), "02/29/2024 13:05:09,Contract start hour,-1,7,1"},
        {event(24, 0, 3, 1), "02/29/2024 13:05:09,Orifice type,Monel,Stainless,1"},
        {event(609, 0, 0x0041'4243, 1), "02/29/2024 13:05:09,User Log On,,CBA,1"},
        {event(118, 60, 3, 2), "02/29/2024 13:05:09,Volume log period,1 minute,,2"},
        // The analysis stream is an identifier: stream, analyser and the stream's word, never a date.
        {event(8, 0, 0x0101, 3), "02/29/2024 13:05:09,AIU Stream ID,No stream,Stream 1 on analyser 1,3"},
        {event(8, 0x0203, 0x0007'0204, 4),
         "02/29/2024 13:05:09,AIU Stream ID,Stream 3 on analyser 2,Stream 4 on analyser 2 word 7,4"},
        {event(8, 0x0201, 0x0200, 5), "02/29/2024 13:05:09,AIU Stream ID,Stream 1 on analyser 2,No stream,5"},
        // A units row: its number, unit code and flags.
        {event(421, 2 | 4 << 8, 2 | 0x2400 << 16, 3),
         "02/29/2024 13:05:09,Units Row Changed,row 2 code 4 flags 0x0000,row 2 code 0 flags 0x2400,3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTubeEventLine(c.record), c.line);
}

TEST(EventFormat, AConeNamesItsOwnDiameter)
{
    // Code 61 is the same for both kinds of run, so only the app type passed beside the record can
    // choose between the two descriptions.
    const TubeEventRecord record = event(61, bitsOf(1.5f), bitsOf(2.0f), 3);
    EXPECT_EQ(formatTubeEventLine(record, static_cast<u8>(AppType::ConeRun)),
              "02/29/2024 13:05:09,Cone Diameter,1.500000,2.000000,3");
    EXPECT_EQ(formatTubeEventLine(record, static_cast<u8>(AppType::OrificeRun)),
              "02/29/2024 13:05:09,Orifice Diameter,1.500000,2.000000,3");
}

TEST(EventFormat, ValueFormsWithoutAFormatterAreEmpty)
{
    EXPECT_EQ(formatTubeEventValue(1, 999), "");
    EXPECT_EQ(formatTubeEventValue(1, 0), "");
    // Form 996 keeps date and time in one text, unlike 998, which fills two columns.
    EXPECT_EQ(formatTubeEventValue(0, 996), "01/01/1970 00:00:00");
    // Form 3 looks at the low byte alone, and that byte of 256 is 0.
    EXPECT_EQ(formatTubeEventValue(256, 3), "No");
}

TEST(EventFormat, ControlAppValuesInWords)
{
    struct Case {
        u16 appType;
        u16 code;
        u32 value;
        std::string_view words;
    };
    // The word depends on app type and code together: code 4 with value 1 has a word for type 62
    // and none for 63, and code 8 has one for 56 but not for 65. Where there is no word the text
    // is empty, and it is left to the caller to show a number.
    const Case cases[] = {
        {62, 4, 1, "CLear"},
        {63, 4, 1, ""},
        {56, 0, 1, "Manual"},
        {65, 0, 0, "Disabled"},
        {65, 4, 1, "Intermitter"},
        {56, 4, 0, "Plunger"},
        {56, 8, 1, "Reset"},
        {65, 8, 1, ""},
        {65, 127, 5, "Auto FR"},
        {59, 53, 1, "Latch-Startup/Run"},
        {59, 13, 1, "1->Shtudown"},
        {32, 4, 2, "No Flow On Open Contact"},
        {62, 17, 3, "Falling"},
        {65, 2, 9, ""},
        {59, 2, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeEventValue(c.appType, c.code, c.value), c.words) << c.appType << ":" << c.code;
}

TEST(EventFormat, SystemEventValues)
{
    // Values are stored with the lowest byte first, so this is 1 at each integer width.
    const u8 one[] = {1, 0, 0, 0};
    const u8 allOnes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The last two bytes, low one first, are 0x9C40, which is 40000.
    const u8 register10_7_40000[] = {10, 7, 0x40, 0x9C};
    // The zero ends the text, so the x behind it must not appear.
    const u8 text[] = {'W', 'e', 'l', 'l', ' ', '7', 0, 'x'};
    const auto float1045 = std::bit_cast<std::array<u8, 4>>(1045.5f);
    struct Case {
        ConstBytes value;
        int type;
        u16 appType;
        u16 code;
        std::string_view text;
    };
    // A word is preferred when app type and code have one; type 3 has none here, so the same byte
    // gives "1". The integer type sets how many bytes are read and whether they are signed: four
    // 0xFF bytes are 255, 65535 or 4294967295 unsigned, and -1 signed. A float is padded to nine
    // characters with three decimals, unlike the six decimals in a meter run's line. A double has
    // no text.
    const Case cases[] = {
        {one, RegTypeUCHAR, 62, 4, "CLear"},
        {one, RegTypeUCHAR, 3, 4, "1"},
        {one, RegTypeSINT, 65, 4, "Intermitter"},
        {allOnes, RegTypeSCHAR, 3, 0, "-1"},
        {allOnes, RegTypeUCHAR, 3, 0, "255"},
        {allOnes, RegTypeSINT, 3, 0, "-1"},
        {allOnes, RegTypeUINT, 3, 0, "65535"},
        {allOnes, RegTypeSLONG, 3, 0, "-1"},
        {allOnes, RegTypeULONG, 3, 0, "4294967295"},
        {register10_7_40000, RegTypeREGISTER, 3, 0, "10.7.40000"},
        {float1045, RegTypeFLOAT, 3, 0, " 1045.500"},
        {text, RegTypeSTRING, 3, 0, "Well 7"},
        {one, RegTypeDOUBLE, 3, 0, ""},
        {ConstBytes(one).first(1), RegTypeULONG, 3, 0, ""}, // too few bytes for its type
    };
    for (const Case& c : cases)
        EXPECT_EQ(systemEventValueText(c.value, c.type, c.appType, c.code), c.text) << c.type;
}

} // namespace
} // namespace qd::webtext
