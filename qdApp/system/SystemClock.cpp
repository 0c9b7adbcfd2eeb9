#include "framework/AppTable.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Text.h"
#include "system/SystemApp.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd {
namespace {

struct ClockField {
    u8 DateRecord::*member;
    u8 lowest;
    u8 highest;

    bool allows(s64 value) const { return lowest <= value && value <= highest; }
};

/// In the order of a text that sets the clock.
constexpr ClockField clockFields[] = {
    {&DateRecord::month, 1, 12}, {&DateRecord::day, 1, 31},    {&DateRecord::year, 0, 99},
    {&DateRecord::hour, 0, 23},  {&DateRecord::minute, 0, 59}, {&DateRecord::second, 0, 59},
};

/// Six numbers in their ranges, with any one character between them. A text that ends after the date, or part of the
/// way through the time, leaves the rest of the time 0.
std::optional<DateRecord> parseClockText(std::string_view text)
{
    constexpr size_t dateFields = 3;
    DateRecord date{};
    for (const ClockField& field : clockFields) {
        if (text.empty() && &field >= clockFields + dateFields)
            break;
        const std::optional<s64> value = takeInteger(text);
        if (!value || !field.allows(*value))
            return std::nullopt;
        date.*field.member = static_cast<u8>(*value);
        text.remove_prefix(text.empty() ? 0 : 1);
    }
    return date;
}

/// What an app of type 41 is told of a new time.
struct ClockChange {
    u8 slot;
    u8 reserved1 = 0;
    u16 event = SystemNotice::clockSet;
    LocalSeconds oldTime;
    LocalSeconds newTime;
    u8 valueSize = sizeof(LocalSeconds);
    u8 reserved2[3] = {};
};
static_assert(sizeof(ClockChange) == 16);

constexpr u8 clockChangeArray = 34;

/// A setting beyond the choices means the first.
template <class Choices>
auto chosen(const Choices& choices, u8 setting)
{
    return choices[setting < std::size(choices) ? setting : 0];
}

} // namespace

std::string formatSystemDateTime(LocalSeconds time, u8 dateOrder, u8 dateSeparator, u8 timeSeparator)
{
    constexpr std::string_view orders[] = {"MDY", "DMY", "YMD"};
    const std::string_view order = chosen(orders, dateOrder);
    const char inDate = chosen(std::string_view("/.-"), dateSeparator);
    const char inTime = chosen(std::string_view(":."), timeSeparator);
    return formatDateTime(
        time, std::string{order[0], inDate, order[1], inDate, order[2], ' ', 'h', inTime, 'm', inTime, 's'});
}

std::string CsysApp::GetDateTimeText() const
{
    return formatSystemDateTime(nowSeconds(), config_.dateOrder, config_.dateSeparator, config_.timeSeparator);
}

std::string CsysApp::GetDateText() const
{
    const std::string text = GetDateTimeText();
    return text.substr(0, text.rfind(' '));
}

std::string CsysApp::GetTimeText() const
{
    const std::string text = GetDateTimeText();
    return text.substr(text.rfind(' ') + 1);
}

bool CsysApp::SetDateTimeText(std::string_view text)
{
    const std::optional<DateRecord> date = parseClockText(text);
    if (date)
        SetDateTime(dateToSeconds(*date));
    return date.has_value();
}

u16 CsysApp::GetClockField(u8 DateRecord::*field)
{
    return secondsToDate(nowSeconds()).*field;
}

void CsysApp::SetClockField(u8 DateRecord::*field, u8 value)
{
    DateRecord date = secondsToDate(nowSeconds());
    if (date.*field == value || !std::ranges::find(clockFields, field, &ClockField::member)->allows(value))
        return;
    date.*field = value;
    SetDateTime(dateToSeconds(date));
}

void CsysApp::SetDateTime(LocalSeconds time)
{
    const LocalSeconds old = nowSeconds();
    if (time == old)
        return;
    writeSystemLog(fmt::format("Date/Time Set From {} To {}", formatDateTime(old), formatDateTime(time)));
    const AppUnlock unlock(*this);
    setLocalTimeSeconds(time);
    NotifyMeterRuns({SystemNotice::clockSet, old, time});
    writeRegisterOnType41Apps(clockChangeArray, 0,
                              bytesOf(ClockChange{.slot = Slot(), .oldTime = old, .newTime = time}));
}

} // namespace qd
