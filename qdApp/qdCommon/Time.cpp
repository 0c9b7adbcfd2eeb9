#include "qdCommon/Time.h"

#include "platform/Board.h"
#include "qdCommon/Text.h"

#include <fmt/core.h>

namespace qd {

namespace {

// From 1970 to 2099 every fourth year is a leap year, the third of each cycle.
constexpr u32 daysPerCycle = 1461;
constexpr u32 yearStartDay[] = {0, 365, 730, 1096};
constexpr u32 commonMonthStartDay[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr u32 yearsFrom1970To2000 = 30;

u32 monthStartDay(u32 month, u32 twoDigitYear)
{
    const bool afterLeapDay = twoDigitYear % 4 == 0 && month > 2;
    return commonMonthStartDay[month - 1] + (afterLeapDay ? 1 : 0);
}

/// The letters of a pattern and their fields, in the order in which `parseDateTime` reads them.
constexpr std::string_view fieldLetters = "MDYhms";
constexpr u8 DateRecord::*fields[] = {&DateRecord::month, &DateRecord::day,    &DateRecord::year,
                                      &DateRecord::hour,  &DateRecord::minute, &DateRecord::second};

struct ProgramStart {
    LocalSeconds time = localTime();
};

} // namespace

LocalSeconds dateToSeconds(const DateRecord& date)
{
    if (date.month < 1 || date.month > 12)
        return 0;
    const u32 years = date.fullYear() - 1970;
    const u32 days =
        years / 4 * daysPerCycle + yearStartDay[years % 4] + monthStartDay(date.month, date.year) + date.day - 1;
    return days * secondsPerDay + date.hour * secondsPerHour + date.minute * secondsPerMinute + date.second;
}

u32 dateToSeconds1980(const DateRecord& date)
{
    return dateToSeconds(date) - startOf1980;
}

DateRecord secondsToDate(LocalSeconds time)
{
    const u32 days = time / secondsPerDay;
    const u32 dayOfCycle = days % daysPerCycle;
    u32 yearOfCycle = 3;
    while (yearStartDay[yearOfCycle] > dayOfCycle)
        --yearOfCycle;
    const u32 years = days / daysPerCycle * 4 + yearOfCycle;
    const u32 year = years < yearsFrom1970To2000 ? years + 70 : years - yearsFrom1970To2000;

    const u32 dayOfYear = dayOfCycle - yearStartDay[yearOfCycle];
    u32 month = 12;
    while (monthStartDay(month, year) > dayOfYear)
        --month;

    return {.month = static_cast<u8>(month),
            .day = static_cast<u8>(dayOfYear - monthStartDay(month, year) + 1),
            .year = static_cast<u8>(year),
            .hour = static_cast<u8>(time % secondsPerDay / secondsPerHour),
            .minute = static_cast<u8>(time % secondsPerHour / secondsPerMinute),
            .second = static_cast<u8>(time % secondsPerMinute)};
}

LocalSeconds nowSeconds(u32* milliseconds)
{
    return localTime(milliseconds);
}

bool setLocalTimeSeconds(LocalSeconds time)
{
    return setLocalTime(time);
}

LocalSeconds startupSeconds()
{
    return board().part<ProgramStart>().time;
}

u32 ticksSince(u32 start)
{
    return tickCount() - start;
}

LocalSeconds parseDateTime(std::string_view text)
{
    DateRecord date{};
    for (const auto field : fields) {
        const auto number = takeInteger(text);
        if (!number)
            return 0;
        date.*field = static_cast<u8>(*number);
        if (!text.empty())
            text.remove_prefix(1);
    }
    return dateToSeconds(date);
}

std::string formatDateTime(LocalSeconds time, std::string_view pattern)
{
    const DateRecord date = secondsToDate(time);
    std::string text;
    for (const char c : pattern) {
        const size_t field = fieldLetters.find(c);
        if (field == std::string_view::npos)
            text += c;
        else
            text += fmt::format("{:02}", date.*fields[field]);
    }
    return text;
}

std::string formatDateTime(LocalSeconds time, DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear: return formatDateTime(time, "D/M/Y h:m:s");
    case DateOrder::YearMonthDay: return formatDateTime(time, "Y/M/D h:m:s");
    default: return formatDateTime(time);
    }
}

u8 isCurrentHour(u8 hour, bool flag)
{
    if (secondsToDate(nowSeconds()).hour != hour)
        return 0;
    return flag ? 2 : 1;
}

} // namespace qd
