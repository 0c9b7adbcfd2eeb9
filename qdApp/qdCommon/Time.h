#pragma once

#include "platform/Clock.h"

#include <string>

namespace qd {

constexpr u32 secondsPerMinute = 60;
constexpr u32 secondsPerHour = 3600;
constexpr u32 secondsPerDay = 86400;
/// 1980-01-01 00:00:00, from which some protocols count.
constexpr LocalSeconds startOf1980 = 315532800;

/// An instant in calendar form, as records and messages carry it.
struct DateRecord {
    u8 month; ///< 1 to 12
    u8 day;   ///< 1 to 31
    u8 year;  ///< 70 to 99 are 1970 to 1999, 0 to 69 are 2000 to 2069
    u8 hour;
    u8 minute;
    u8 second;

    constexpr unsigned fullYear() const { return year + (year < 70 ? 2000u : 1900u); }
    constexpr bool operator==(const DateRecord&) const = default;
};
static_assert(sizeof(DateRecord) == 6);

/// 0 for a month outside 1 to 12. The other fields are not checked: they carry over.
LocalSeconds dateToSeconds(const DateRecord& date);
u32 dateToSeconds1980(const DateRecord& date);
DateRecord secondsToDate(LocalSeconds time);

/// 0 is Sunday.
constexpr unsigned dayOfWeek(LocalSeconds time)
{
    constexpr unsigned thursday = 4; // 1970-01-01
    return (time / secondsPerDay + thursday) % 7;
}

LocalSeconds nowSeconds(u32* milliseconds = nullptr);
bool setLocalTimeSeconds(LocalSeconds time);
/// When the program started. The first call fixes it, and start-up makes that call.
LocalSeconds startupSeconds();
/// Milliseconds since an earlier `tickCount()`.
u32 ticksSince(u32 start);

/// "12/31/23 23:59:00", with any one character between the fields. 0 when one of the six is missing.
LocalSeconds parseDateTime(std::string_view text);

/// M, D, Y, h, m and s in the pattern become their fields, of two digits each; other characters are copied.
std::string formatDateTime(LocalSeconds time, std::string_view pattern = "M/D/Y h:m:s");

/// The date formats that a setting can choose. Any other value counts as the first.
enum class DateOrder : u8 { MonthDayYear, DayMonthYear, YearMonthDay };
std::string formatDateTime(LocalSeconds time, DateOrder order);

/// True when `now` has reached the first multiple of `period` after `last`. Never for a period of 0.
constexpr bool periodElapsed(LocalSeconds now, LocalSeconds last, u32 period)
{
    return period != 0 && now / period > last / period;
}

/// `periodElapsed`, or the clock was set back.
constexpr bool periodDue(LocalSeconds now, LocalSeconds last, u32 period)
{
    return now < last || periodElapsed(now, last, period);
}

/// True when that second of today lies after `last` and not after `now`, or the clock was set back.
constexpr bool crossedTimeOfDay(LocalSeconds now, LocalSeconds last, u32 timeOfDay)
{
    const u64 instant = u64{now} - now % secondsPerDay + timeOfDay;
    return now < last || (last < instant && instant <= now);
}

/// True from `start` up to but not including `end`, both in seconds after midnight. The window may pass midnight.
constexpr bool inTimeWindow(u32 start, u32 end, LocalSeconds time)
{
    const u32 second = time % secondsPerDay;
    return start <= end ? start <= second && second < end : start <= second || second < end;
}

/// 0 when the clock shows another hour; else 1, or 2 with the flag.
u8 isCurrentHour(u8 hour, bool flag);

} // namespace qd
