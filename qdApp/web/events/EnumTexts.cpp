/*
 * Turns raw values into the texts of the web pages, in two ways. The functions format times,
 * versions, stream identifiers and reinterpreted bits, and keep no state. The tables after them
 * pair an array of texts with an Enumeration, whose lookup kind is chosen per table. The place of
 * a text in its array carries meaning, so entries must not be sorted, and unused places stay
 * filled.
 */
#include "web/events/EnumTexts.h"

#include "qdCommon/Time.h"

#include <fmt/printf.h>

#include <bit>

namespace qd::webtext {
namespace {

using Lookup = Enumeration::Lookup;

/// Two-digit years 70 to 99 are the last century, the others this one; one beyond 99 stands as it is.
unsigned fourDigitYear(unsigned year)
{
    if (year > 99)
        return year;
    // 70 gives 1970 and 99 gives 1999, while 0 gives 2000 and 69 gives 2069.
    return year + (year >= 70 ? 1900u : 2000u);
}

} // namespace

// The month comes first, then the day. The year passes through fourDigitYear, since the date
// record may hold it with two digits.
std::string formatDateTime(LocalSeconds time)
{
    const DateRecord date = secondsToDate(time);
    return fmt::sprintf("%02d/%02d/%04d %02d:%02d:%02d", date.month, date.day, fourDigitYear(date.year), date.hour,
                        date.minute, date.second);
}

std::string formatDate(LocalSeconds time)
{
    const DateRecord date = secondsToDate(time);
    return fmt::sprintf("%02d/%02d/%04d", date.month, date.day, fourDigitYear(date.year));
}

std::string formatTime(LocalSeconds time)
{
    const DateRecord date = secondsToDate(time);
    return fmt::sprintf("%02d:%02d:%02d", date.hour, date.minute, date.second);
}

// The year is in the upper 16 bits, then a byte each for month and day: 0x07E80305 gives
// "2024-03-05". The year is complete as stored, so no century is added. Nothing is checked, and 0
// gives "0000-00-00".
std::string formatPackedDate(u32 value)
{
    return fmt::sprintf("%04u-%02u-%02u", value >> 16, (value >> 8) & 0xFF, value & 0xFF);
}

std::string formatStreamIdentifier(u32 value)
{
    constexpr u32 streamBits = 0xFF;
    // The low byte alone decides: 0x0200 names analyser 2 but no stream, and gives "No stream" as
    // well.
    if ((value & streamBits) == 0) // a run that takes no analysis from a stream
        return "No stream";
    // The low byte is the stream, the next the analyser and the upper half the word: 0x00030201
    // gives "Stream 1 on analyser 2 word 3". A word of 0 is not mentioned.
    std::string text = fmt::sprintf("Stream %u on analyser %u", value & 0xFF, (value >> 8) & 0xFF);
    if (const u32 word = value >> 16; word != 0)
        text += fmt::sprintf(" word %u", word);
    return text;
}

// The first number is in the lowest byte and the last takes the whole upper half, so it can go
// beyond 255: 0x000C0201 gives "1.2.12".
std::string formatVersion(u32 value)
{
    return fmt::sprintf("%u.%u.%u", value & 0xFF, (value >> 8) & 0xFF, value >> 16);
}

// Years, months and days of a duration, not of a calendar date, so each month counts as equally
// long.
std::string formatElapsedYmd(u32 seconds)
{
    // The mean month of the Gregorian calendar, 30.436875 days.
    constexpr u32 secondsPerMonth = 2629746;
    // The cast drops the fraction, leaving whole months. 40,000,000 seconds are 15.2 months, so
    // 15; the 553,810 seconds left over are 6 whole days, and the text is "01/03/06".
    const auto months = static_cast<u32>(seconds * (1.0 / secondsPerMonth));
    const u32 days = (seconds - months * secondsPerMonth) / secondsPerDay;
    // Two digits are the least width, not a limit: the largest u32 gives "136/01/06". The days
    // reach 30 at most, as a mean month is shorter than 31 days.
    return fmt::sprintf("%02u/%02u/%02u", months / 12, months % 12, days);
}

// The value is the bit pattern of a float, not a number to convert: 0x3F800000 gives "1.000000",
// where a plain conversion would give 1065353216. There are always six decimals.
std::string formatFloat(u32 bits)
{
    return fmt::sprintf("%f", static_cast<double>(std::bit_cast<float>(bits)));
}

// The first character is in the lowest byte: 0x00434241 gives "ABC".
std::string formatFourChars(u32 value)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((value >> shift) & 0xFF);
        // A zero byte ends a shorter text, and whatever lies in the bytes above it is ignored.
        // Four characters need no zero, since the loop ends after 32 bits.
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

constexpr std::string_view yesNoTexts[] = {"No", "Yes"};
// The texts are the same as those of noYesText, but the lookup kind differs, so the two cannot
// stand in for each other.
const Enumeration yesNoText{Lookup::BytePair, yesNoTexts};
constexpr std::string_view onOffTexts[] = {"Off", "On"};
const Enumeration onOffText{Lookup::BytePair, onOffTexts};
constexpr std::string_view materialTexts[] = {"Monel", "Stainless"};
const Enumeration materialText{Lookup::Pair, materialTexts};
// The spaces at the end of the last text belong to it; trimming them changes the text that the
// table holds.
constexpr std::string_view fluidTypeTexts[] = {"Water",
                                               "Unspecified hydrocarbon",
                                               "Crude oils",
                                               "Lubricating oils",
                                               "Gasolines/napthenes",
                                               "Jet fuels/gasolines",
                                               "Jet fuels/kerosenes",
                                               "Diesels/heating oils   "};
const Enumeration fluidTypeText{Lookup::List, fluidTypeTexts};
constexpr std::string_view unitSystemTexts[] = {"US", "IP", "MT", "SI", "EU"};
const Enumeration unitSystemText{Lookup::List, unitSystemTexts};
// The blanks in places 4 to 6 keep the later methods where they are: "AGA8HGCN" is in place 7 and
// "SGERG88" in place 16. Removing one would shift each method after it to another number.
constexpr std::string_view compressibilityMethodTexts[] = {
    "NX19 FIXED", "NX19AUTO", "NX19GCN ",   "NX19GCNM",    " ", " ",           " ",       "AGA8HGCN", "AGA8GCN ",
    "AGA8 GM1",   "AGA8GCNM", "AGA8 GROSS", "AGA8 Detail", "",  "ISO 12213-2", "NIST14Z", "SGERG88"};
const Enumeration compressibilityMethodText{Lookup::List, compressibilityMethodTexts};
// Differs from streamSideTexts in the spelling of the second text and in the lookup kind, so
// merging the two would change one of them.
constexpr std::string_view tapLocationTexts[] = {"DownStream", "Upstream"};
const Enumeration tapLocationText{Lookup::Pair, tapLocationTexts};
constexpr std::string_view tapTypeTexts[] = {"No Live DP",  "Flange Taps", "Pipe Taps",
                                             "Corner Taps", "D-D/2 Taps",  "CUSTOM Taps"};
const Enumeration tapTypeText{Lookup::List, tapTypeTexts};
// "AGA3 1985" stands in places 1 and 3, so the text alone does not tell which of the two was
// meant. Dropping the repeat would move "AGA7" and all that follow.
constexpr std::string_view calcTypeTexts[] = {" ",      "AGA3 1985", "AGA3 1992", "AGA3 1985", "AGA7",
                                              "LIQUID", "ISO 5167",  "VCONE",     "WEDGE",     "AGA3-2012"};
const Enumeration calcTypeText{Lookup::List, calcTypeTexts};
constexpr std::string_view coneTypeTexts[] = {"Precision/Top Plate VCone", "Wafer Cone"};
const Enumeration coneTypeText{Lookup::Pair, coneTypeTexts};
constexpr std::string_view baseLineDTexts[] = {"Base D.", "Line D."};
const Enumeration baseLineDText{Lookup::Pair, baseLineDTexts};
// "Fixed " ends in a space here and in nistFixedTexts, but not in lastGoodFixedTexts.
constexpr std::string_view tableAvgFixedTexts[] = {"Table Avg", "Fixed "};
const Enumeration tableAvgFixedText{Lookup::Pair, tableAvgFixedTexts};
constexpr std::string_view aga3TexasTexts[] = {"AGA3 1985", "Texas A&M"};
const Enumeration aga3TexasText{Lookup::Pair, aga3TexasTexts};
constexpr std::string_view feedbackTexts[] = {"Manual Fb", "Auto Fb"};
const Enumeration feedbackText{Lookup::Pair, feedbackTexts};
constexpr std::string_view vaporLiquidTexts[] = {"Vapor", "Liquid"};
const Enumeration vaporLiquidText{Lookup::Pair, vaporLiquidTexts};
constexpr std::string_view nistFixedTexts[] = {"Nist", "Fixed "};
const Enumeration nistFixedText{Lookup::Pair, nistFixedTexts};
constexpr std::string_view lastGoodFixedTexts[] = {"Last Good", "Fixed"};
const Enumeration lastGoodFixedText{Lookup::Pair, lastGoodFixedTexts};
constexpr std::string_view fieldFactoryTexts[] = {"Field", "Factory"};
const Enumeration fieldFactoryText{Lookup::Pair, fieldFactoryTexts};
constexpr std::string_view baseLineTexts[] = {"Base", "Line"};
const Enumeration baseLineText{Lookup::Pair, baseLineTexts};
constexpr std::string_view waterGasTexts[] = {"Water", "Natural Gas"};
const Enumeration waterGasText{Lookup::Pair, waterGasTexts};
constexpr std::string_view gravityInputTexts[] = {"Specific Gravity", "AGA8 Detail", "User Entered", "Measured"};
const Enumeration gravityInputText{Lookup::List, gravityInputTexts};
// The quantity per pulse comes first here, whereas pulseVolumeTexts begins with the pulses per
// volume. The two orders are opposite, so one table cannot serve for both.
constexpr std::string_view pulseScaleTexts[] = {"Quantity/Pulse", "Pulse/Quantity"};
const Enumeration pulseScaleText{Lookup::Pair, pulseScaleTexts};
constexpr std::string_view noResetTexts[] = {"No", "Reset"};
const Enumeration noResetText{Lookup::Pair, noResetTexts};
constexpr std::string_view noYesTexts[] = {"No", "Yes"};
const Enumeration noYesText{Lookup::Pair, noYesTexts};
constexpr std::string_view disabledEnabledTexts[] = {"Disabled", "Enabled"};
const Enumeration disabledEnabledText{Lookup::List, disabledEnabledTexts};
constexpr std::string_view priorityRoundRobinTexts[] = {"Priority", "Round Robin"};
const Enumeration priorityRoundRobinText{Lookup::List, priorityRoundRobinTexts};
constexpr std::string_view alarmLevelTexts[] = {"Low Alarm", "High Alarm"};
const Enumeration alarmLevelText{Lookup::List, alarmLevelTexts};
constexpr std::string_view resetLevelTexts[] = {"0->Reset", "1->Reset"};
const Enumeration resetLevelText{Lookup::List, resetLevelTexts};
constexpr std::string_view shutdownLevelTexts[] = {"0->Shutdown", "1->Shtudown"};
const Enumeration shutdownLevelText{Lookup::List, shutdownLevelTexts};
// Place 1 is the high side, although alarmLevelTexts puts low before high.
constexpr std::string_view alarmSidesTexts[] = {"Disabled", "High", "Low", "Both"};
const Enumeration alarmSidesText{Lookup::List, alarmSidesTexts};
constexpr std::string_view holdoffTexts[] = {"No", "Holdoff"};
const Enumeration holdoffText{Lookup::List, holdoffTexts};
constexpr std::string_view noFlowContactTexts[] = {"Disabled", "No Flow On Closed Contact", "No Flow On Open Contact"};
const Enumeration noFlowContactText{Lookup::List, noFlowContactTexts};
constexpr std::string_view pulseVolumeTexts[] = {"Pulse/Volume", "Volume/Pulse"};
const Enumeration pulseVolumeText{Lookup::List, pulseVolumeTexts};
constexpr std::string_view disabledManualEnabledTexts[] = {"Disabled", "Manual", "Enabled"};
const Enumeration disabledManualEnabledText{Lookup::List, disabledManualEnabledTexts};
constexpr std::string_view cycleBasisTexts[] = {"Close to Close", "Open to Open", "Enabled"};
const Enumeration cycleBasisText{Lookup::List, cycleBasisTexts};
constexpr std::string_view afterflowTexts[] = {"Closing Valve", "AfterFlow", "Previous State"};
const Enumeration afterflowText{Lookup::List, afterflowTexts};
constexpr std::string_view liftModeTexts[] = {"Plunger", "Intermitter"};
const Enumeration liftModeText{Lookup::List, liftModeTexts};
// In this table and the other force tables that begin with "Auto", the automatic state is in place
// 0 and the forced one in place 1.
constexpr std::string_view forceOpenTexts[] = {"Auto", "Force Open"};
const Enumeration forceOpenText{Lookup::List, forceOpenTexts};
constexpr std::string_view forceCloseTexts[] = {"Auto", "Force Close"};
const Enumeration forceCloseText{Lookup::List, forceCloseTexts};
constexpr std::string_view forceReleaseTexts[] = {"Auto", "Force Release"};
const Enumeration forceReleaseText{Lookup::List, forceReleaseTexts};
constexpr std::string_view openLevelTexts[] = {"Low Open", "High Open"};
const Enumeration openLevelText{Lookup::List, openLevelTexts};
constexpr std::string_view forceCaptureTexts[] = {"Auto", "Force Capture"};
const Enumeration forceCaptureText{Lookup::List, forceCaptureTexts};
constexpr std::string_view outputModeTexts[] = {"Pulse-Two output", "Latch-One output", "Latch-Two output"};
const Enumeration outputModeText{Lookup::List, outputModeTexts};
// Repeats the three modes of outputModeTexts in the same order and adds "Disable" at the end, so
// places 0 to 2 read alike in both tables.
constexpr std::string_view outputModeDisableTexts[] = {"Pulse-Two output", "Latch-One output", "Latch-Two output",
                                                       "Disable"};
const Enumeration outputModeDisableText{Lookup::List, outputModeDisableTexts};
constexpr std::string_view continueForceOpenTexts[] = {"Continue", "Force Open"};
const Enumeration continueForceOpenText{Lookup::List, continueForceOpenTexts};
constexpr std::string_view holdLevelTexts[] = {"Hold Low", "Hold High"};
const Enumeration holdLevelText{Lookup::List, holdLevelTexts};
constexpr std::string_view closeLevelTexts[] = {"Low Close", "High Close"};
const Enumeration closeLevelText{Lookup::List, closeLevelTexts};
constexpr std::string_view releaseModeTexts[] = {"Low Release", "Close Release"};
const Enumeration releaseModeText{Lookup::List, releaseModeTexts};
constexpr std::string_view streamSideTexts[] = {"DownStream", "UpStream"};
const Enumeration streamSideText{Lookup::List, streamSideTexts};
// Closing is in place 1 and opening in place 2, after "None".
constexpr std::string_view valveActionTexts[] = {"None", "Close", "Open"};
const Enumeration valveActionText{Lookup::List, valveActionTexts};
// Places 1 to 3 match the number of cycles that they name; "Fixed" follows in place 4.
constexpr std::string_view cycleCountTexts[] = {"Disabled", "1 Cycle", "2 Cycle", "3 Cycle", "Fixed"};
const Enumeration cycleCountText{Lookup::List, cycleCountTexts};
constexpr std::string_view disabledFixedAutoTexts[] = {"Disabled", "Fixed", "Auto"};
const Enumeration disabledFixedAutoText{Lookup::List, disabledFixedAutoTexts};
constexpr std::string_view holdModeTexts[] = {"None", "Delay Hold", "Delay Open", "Hold Value"};
const Enumeration holdModeText{Lookup::List, holdModeTexts};
constexpr std::string_view pressureSourceTexts[] = {"Tube", "Case-Sp"};
const Enumeration pressureSourceText{Lookup::List, pressureSourceTexts};
// Two levels come first, then the two edges.
constexpr std::string_view triggerEdgeTexts[] = {"Low", "High", "Rising", "Falling"};
const Enumeration triggerEdgeText{Lookup::List, triggerEdgeTexts};
constexpr std::string_view runClearTexts[] = {"Run", "CLear"};
const Enumeration runClearText{Lookup::List, runClearTexts};
constexpr std::string_view masterSubTexts[] = {"Master", "Sub"};
const Enumeration masterSubText{Lookup::List, masterSubTexts};
constexpr std::string_view inactiveResetTexts[] = {"Inactive", "Reset"};
const Enumeration inactiveResetText{Lookup::List, inactiveResetTexts};
constexpr std::string_view inactiveShutdownTexts[] = {"Inactive", "Shutdown"};
const Enumeration inactiveShutdownText{Lookup::List, inactiveShutdownTexts};
constexpr std::string_view holdMeasureTexts[] = {"Hold", "Measure"};
const Enumeration holdMeasureText{Lookup::List, holdMeasureTexts};
constexpr std::string_view shutdownOutputTexts[] = {
    "Disabled", "Latch-Startup/Run", "Latch-Shutdown", "Pulse-Shutdown", "Pulse-Startup", "Latch-Run", "Pulse-Run"};
const Enumeration shutdownOutputText{Lookup::List, shutdownOutputTexts};

// The periods are too uneven to serve as places in a list, so each text has its number of seconds
// as a key. Key and text belong together by position: 900 is the tenth key and "15 minutes" the
// tenth text.
constexpr u32 periodSeconds[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600};
constexpr std::string_view periodTexts[] = {"1 second",   "2 seconds",  "5 seconds", "10 seconds", "30 seconds",
                                            "1 minute",   "2 minutes",  "5 minutes", "10 minutes", "15 minutes",
                                            "20 minutes", "30 minutes", "60 minutes"};
// Catches an entry added to just one of the arrays. It cannot notice two entries in a different
// order, so add to both at the same place.
static_assert(std::size(periodSeconds) == std::size(periodTexts));
const Enumeration periodText{Lookup::Keyed, periodTexts, periodSeconds};

// The codes have gaps, from 6 to 22, hence the keys. Code 22 goes with "Ramp", the fourth text;
// both arrays must keep the same length and order.
constexpr u32 autoModeCodes[] = {4, 5, 6, 22};
constexpr std::string_view autoModeTexts[] = {"Auto DP", "Auto FR", "Auto SP", "Ramp"};
const Enumeration autoModeText{Lookup::Keyed, autoModeTexts, autoModeCodes};

} // namespace qd::webtext
