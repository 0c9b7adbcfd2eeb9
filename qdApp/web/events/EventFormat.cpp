/*
 * Turns logged events into text along two paths. For a meter run, formatTubeEventLine looks up the
 * event's description, and the format number found there decides how formatTubeEventValue writes
 * the old and new values. For other events, systemEventValueText reads a number from the stored
 * bytes and asks describeEventValue for words by app type and event code. When there are none,
 * formatRecordField writes the value by its register type. The word lists come from EnumTexts.h,
 * and the tables here only choose among them.
 */
#include "web/events/EventFormat.h"

#include "framework/AppTypes.h"
#include "framework/RegisterTypes.h"
#include "measurement/TubeRecords.h"
#include "web/events/EnumTexts.h"
#include "web/events/EventDescriptions.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace qd::webtext {
namespace {

/// The old and new values of these calibration checks are stored the other way round.
bool storesValuesSwapped(TubeEvent code)
{
    using enum TubeEvent;
    // formatTubeEventLine asks this before it reads either value, so the rest of that function can
    // take old and new at their word.
    return code == PressureCheck || code == DpCheck || code == TemperatureCheck;
}

// Each comma becomes one blank and the length stays the same: "High, low" gives "High  low" with
// two blanks. The copy is needed because a string_view cannot be written through.
std::string withoutCommas(std::string_view text)
{
    std::string plain(text);
    std::ranges::replace(plain, ',', ' ');
    return plain;
}

// Null means that the format is not a word list, and formatTubeEventValue then goes on to its own
// switch. This lookup runs first, so a number listed in both places would take its words from
// here.
const Enumeration* wordsForFormat(s32 format)
{
    switch (format) {
    case 3: return &yesNoText;
    case 30: return &materialText;
    case 31: return &fluidTypeText;
    case 32: return &unitSystemText;
    case 33: return &compressibilityMethodText;
    case 34: return &tapLocationText;
    case 35: return &tapTypeText;
    case 36: return &calcTypeText;
    case 91: return &periodText;
    case 202: return &coneTypeText;
    case 203: return &baseLineDText;
    case 204: return &tableAvgFixedText;
    case 205: return &aga3TexasText;
    case 210: return &feedbackText;
    case 211: return &vaporLiquidText;
    case 212: return &nistFixedText;
    case 213: return &lastGoodFixedText;
    case 214: return &onOffText;
    case 215: return &fieldFactoryText;
    case 217: return &baseLineText;
    case 218: return &waterGasText;
    case 994: return &gravityInputText;
    case 995: return &pulseScaleText;
    default: return nullptr;
    }
}

// Which words a control app's event value takes, by the app's type and the event code.

struct ValueWords {
    std::span<const u16> appTypes;
    std::span<const u16> codes;
    // Binding a reference does not read the object, so the table does not depend on the word lists
    // being initialised before it.
    const Enumeration& words;
};

constexpr u16 pulseAccumulator[] = {u16(AppType::PulseAccumulator)};
constexpr u16 shutdown[] = {u16(AppType::Shutdown)};
constexpr u16 padController[] = {u16(AppType::PadController)};
constexpr u16 plungerLifts[] = {u16(AppType::Plunger56), u16(AppType::Plunger)};
// Event 8 has words on this plunger type alone; for the other one describeEventValue finds no row
// and returns an empty text.
constexpr u16 fixedUnitsPlunger[] = {u16(AppType::Plunger56)};

// Gives each distinct list of codes an array of static storage, so that the spans in the table
// stay valid for the whole run. At least one code is needed, as an array cannot have size zero.
template <u16... codes>
constexpr u16 events[] = {codes...};

// The first row that matches both app type and code is used. No app has a code in two rows, so the
// order of the rows does not matter; keep it so when adding one.
const ValueWords valueWords[] = {
    {pulseAccumulator, events<1, 2>, noYesText},
    {pulseAccumulator, events<4>, noFlowContactText},
    {pulseAccumulator, events<6>, pulseVolumeText},

    {shutdown, events<0>, disabledManualEnabledText},
    {shutdown, events<1>, noYesText},
    {shutdown, events<5, 6, 14, 34, 40, 44, 45>, disabledEnabledText},
    {shutdown, events<9>, priorityRoundRobinText},
    {shutdown, events<13>, shutdownLevelText},
    {shutdown, events<15>, resetLevelText},
    {shutdown, events<21>, inactiveShutdownText},
    {shutdown, events<32>, alarmSidesText},
    {shutdown, events<38>, alarmLevelText},
    {shutdown, events<39>, holdoffText},
    {shutdown, events<53>, shutdownOutputText},
    {shutdown, events<55>, inactiveResetText},
    {shutdown, events<57>, holdMeasureText},

    {padController, events<0, 5, 13>, disabledEnabledText},
    {padController, events<4>, runClearText},
    {padController, events<15>, priorityRoundRobinText},
    {padController, events<16>, masterSubText},
    {padController, events<17, 18, 19>, triggerEdgeText},

    {plungerLifts, events<0>, disabledManualEnabledText},
    {plungerLifts,
     events<1, 3, 22, 46, 48, 49, 51, 53, 55, 57, 59, 60, 61, 63, 64, 65, 66, 69, 70, 72, 73, 76, 81, 82, 83, 84, 85,
            88, 89, 92, 93, 94, 95, 96, 99, 103, 105, 106, 107, 108, 109, 110, 111, 115, 118, 120, 121>,
     disabledEnabledText},
    {plungerLifts, events<2>, cycleBasisText},
    {plungerLifts, events<4>, liftModeText},
    {fixedUnitsPlunger, events<8>, noResetText},
    {plungerLifts, events<18>, afterflowText},
    {plungerLifts, events<21>, streamSideText},
    {plungerLifts, events<25>, outputModeText},
    {plungerLifts, events<26, 36>, valveActionText},
    {plungerLifts, events<28, 29, 38>, forceOpenText},
    {plungerLifts, events<31, 32, 37>, forceCloseText},
    {plungerLifts, events<35, 41>, outputModeDisableText},
    {plungerLifts, events<42>, forceReleaseText},
    {plungerLifts, events<44>, forceCaptureText},
    {plungerLifts, events<54, 56, 58, 62>, openLevelText},
    {plungerLifts, events<68, 71>, holdLevelText},
    {plungerLifts, events<75, 79>, continueForceOpenText},
    {plungerLifts, events<78, 102>, cycleCountText},
    {plungerLifts, events<80>, disabledFixedAutoText},
    {plungerLifts, events<90>, pressureSourceText},
    {plungerLifts, events<97, 100>, closeLevelText},
    {plungerLifts, events<104>, noYesText},
    {plungerLifts, events<116, 117>, holdModeText},
    {plungerLifts, events<122, 123>, releaseModeText},
    {plungerLifts, events<127>, autoModeText},
};

} // namespace

std::string formatTubeEventValue(u32 value, s32 valueFormat)
{
    if (const Enumeration* words = wordsForFormat(valueFormat))
        return std::string((*words)(value));
    // In the case labels the name before :: is looked up among namespaces and types only, so the
    // parameter of the same name does not hide the namespace.
    switch (valueFormat) {
    case valueFormat::signedInteger: return std::to_string(static_cast<s32>(value));
    case valueFormat::unitsRow:
        // For example, 0x00120A05 gives "row 5 code 10 flags 0x0012".
        return fmt::sprintf("row %u code %u flags 0x%04X", value & 0xFF, (value >> 8) & 0xFF, value >> 16);
    case 5:
    case 7: return formatFloat(value);
    case 8: return formatStreamIdentifier(value); // the only row of this form is the analysis stream's
    case 25: return formatElapsedYmd(value);
    case 200: return formatVersion(value);
    case 207: return formatFourChars(value);
    case 996: return formatDateTime(value);
    case valueFormat::date: return formatDate(value);
    case valueFormat::timeOfDay: return formatTime(value);
    default: return {};
    }
}

// Every return path must put exactly four commas in the line, with empty columns kept, or the
// sequence number would slip out of the fifth column.
std::string formatTubeEventLine(const TubeEventRecord& record, u8 meterType)
{
    const u32 code = u16(record.code);
    const u16 sequence = record.sequence;
    u32 oldValue = record.oldValue.as<u32>();
    u32 newValue = record.newValue.as<u32>();
    if (storesValuesSwapped(record.code))
        std::swap(oldValue, newValue);

    std::string line = formatDateTime(record.time) + ",";
    const std::optional<EventDescription> description = describeTubeEvent(code, meterType);
    // The number stands in for the missing text and both values are left out: code 900 with
    // sequence 12 ends in "Event Number 900,,,12".
    if (!description)
        return line + fmt::sprintf("Event Number %u,,,%u", code, sequence);
    // The new value's bits are taken as a float and must equal the constant exactly. The old
    // value's column stays empty.
    if (record.code == TubeEvent::Marker && std::bit_cast<float>(newValue) == EventMarker::databaseCollected)
        return line + "Local Database Collection,," + formatFloat(newValue) + fmt::sprintf(",%u", sequence);

    line += withoutCommas(description->text);
    const s32 format = description->valueFormat;
    if (format == valueFormat::none || format == valueFormat::hidden)
        return line + fmt::sprintf(",,,%u", sequence);
    // A restart or a clock change logs the instant itself, as the new value: its date and its time of day.
    if (format == valueFormat::date || format == valueFormat::timeOfDay)
        line += "," + formatDate(newValue) + "," + formatTime(newValue);
    else
        line += "," + formatTubeEventValue(oldValue, format) + "," + formatTubeEventValue(newValue, format);
    return line + fmt::sprintf(",%u", sequence);
}

// An empty result has two causes: no row for this app and code, or a row whose list has no text
// for the value. The search ends at the matching row in either case.
std::string describeEventValue(u16 appType, u16 eventCode, u32 value)
{
    for (const ValueWords& entry : valueWords) {
        if (std::ranges::count(entry.appTypes, appType) > 0 && std::ranges::count(entry.codes, eventCode) > 0)
            return std::string(entry.words(value));
    }
    return {};
}

std::string formatRecordField(ConstBytes value, int dataType)
{
    // Tested before each load, so that a short value gives an empty text and is not read past its
    // end. Surplus bytes are ignored.
    const auto needs = [&](size_t size) { return value.size() >= size; };
    switch (dataType) {
    case RegTypeBOOL:
    case RegTypeUCHAR:
    case 14:
    case 15: return needs(1) ? std::to_string(load<u8>(value)) : "";
    case RegTypeSCHAR: return needs(1) ? std::to_string(load<s8>(value)) : "";
    case RegTypeSINT: return needs(2) ? std::to_string(load<s16>(value)) : "";
    case RegTypeUINT: return needs(2) ? std::to_string(load<u16>(value)) : "";
    case RegTypeSLONG: return needs(4) ? std::to_string(load<s32>(value)) : "";
    case RegTypeULONG:
    case 13: return needs(4) ? std::to_string(load<u32>(value)) : "";
    case RegTypeFLOAT:
    case 11:
    case 12:
    // Padded on the left to nine characters: 1.5 becomes "1.500" behind four blanks.
    case RegTypeSTATUSFLOAT: return needs(4) ? fmt::sprintf("%9.3f", static_cast<double>(load<float>(value))) : "";
    case RegTypeREGISTER:
        // The bytes 01 02 03 00 give "1.2.3", the last part being a little-endian 16-bit number.
        return needs(4) ? fmt::sprintf("%u.%u.%u", load<u8>(value, 0), load<u8>(value, 1), load<u16>(value, 2)) : "";
    default: return {};
    }
}

std::string systemEventValueText(ConstBytes value, int dataType, u16 appType, u16 eventCode)
{
    if (dataType == RegTypeSTRING) {
        // The text ends at the first zero byte or, without one, at the end of the field, so it
        // needs no terminator.
        const ConstBytes field = value.first(std::min(value.size(), regValueSize));
        const auto end = std::ranges::find(field, u8{0});
        return std::string(field.begin(), end);
    }
    // Optional because 0 is a value in its own right, often with a word of its own; types that set
    // no number, such as floats, skip the word lookup.
    std::optional<u32> number;
    switch (dataType) {
    case RegTypeBOOL:
    case RegTypeSCHAR:
    case RegTypeUCHAR:
    case 14:
    case 15: number = load<u8>(value); break;
    case RegTypeSINT:
    case RegTypeUINT: number = static_cast<u32>(static_cast<s32>(load<s16>(value))); break;
    case RegTypeSLONG:
    case RegTypeULONG: number = load<u32>(value); break;
    default: break;
    }
    if (number) {
        if (std::string words = describeEventValue(appType, eventCode, *number); !words.empty())
            return words;
    }
    // Starts again from the bytes and not from the number looked up: a signed char of FF is looked
    // up as 255 but printed as -1.
    return formatRecordField(value, dataType);
}

} // namespace qd::webtext
