/*
 * Checks the conversion between seconds since 1970 and calendar texts, and the questions about
 * periods and daily windows that are answered from those seconds.
 */
#include "qdCommon/Time.h"

#include <ctime>
#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(Time, EveryDayOfTheCenturyAgreesWithTheHostCalendar)
{
    // A step one second short of a day visits every day and shifts the time of day as well. The
    // end is 12/31/69 23:59:59, after which two-digit years would repeat.
    for (time_t instant = 0; instant <= 3155759999; instant += secondsPerDay - 1) {
        tm host{};
        gmtime_r(&instant, &host);
        const auto time = static_cast<LocalSeconds>(instant);
        char expected[32];
        strftime(expected, sizeof expected, "%m/%d/%y %H:%M:%S", &host);
        ASSERT_EQ(formatDateTime(time), expected);
        ASSERT_EQ(dateToSeconds(secondsToDate(time)), time);
        ASSERT_EQ(dayOfWeek(time), static_cast<unsigned>(host.tm_wday));
    }
}

TEST(Time, TextsAreParsedAndFormatted)
{
    EXPECT_EQ(parseDateTime("12/31/23 23:59:00"), 1704067140u);
    EXPECT_EQ(parseDateTime("12-31-23T23.59. 00,7F"), 1704067140u);
    for (const char* bad : {"", "12/31/23 23:59", "13/01/23 00:00:00", "0/1/23 0:0:0"})
        EXPECT_EQ(parseDateTime(bad), 0u) << bad;
    EXPECT_EQ(formatDateTime(1704067140, DateOrder::DayMonthYear), "31/12/23 23:59:00");
    EXPECT_EQ(formatDateTime(1704067140, "20Y-M"), "2023-12");
}

TEST(Time, PeriodsAndWindows)
{
    constexpr u32 hour = secondsPerHour;
    // Periods follow the clock: one second across the hour counts, 3599 seconds inside one hour do
    // not.
    EXPECT_TRUE(periodElapsed(3600, 3599, hour));
    EXPECT_FALSE(periodElapsed(7199, 3600, hour));
    EXPECT_FALSE(periodDue(7200, 0, 0));
    // A last time ahead of now counts as due, even with the period 0 that is not due above.
    EXPECT_TRUE(periodDue(100, 200, 0));

    EXPECT_TRUE(crossedTimeOfDay(32 * hour, 32 * hour - 1, 8 * hour));
    EXPECT_FALSE(crossedTimeOfDay(32 * hour + 1, 32 * hour, 8 * hour));

    // The window passes midnight: 29 is 5:00 of the next day, and its end, 30, is already outside.
    for (const u32 at : {21, 22, 23, 29, 30})
        EXPECT_EQ(inTimeWindow(22 * hour, 6 * hour, at * hour), at >= 22 && at < 30) << at;
    EXPECT_FALSE(inTimeWindow(hour, hour, hour));
}

} // namespace
} // namespace qd
