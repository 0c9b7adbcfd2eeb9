#pragma once

#include "qdCommon/Time.h"

#include <cmath>

/// \file
/// How an Enron host is given dates, times and flow times, all as floats.

namespace qd::enron {

/// Month x 10000 + day x 100 + the year's last two digits.
inline float mmddyy(LocalSeconds time)
{
    const DateRecord date = secondsToDate(time);
    return static_cast<float>(u32{date.month} * 10000 + u32{date.day} * 100 + date.year % 100);
}

/// Hour x 10000 + minute x 100 + second; a hundredth of it is HHMM.SS.
inline u32 hhmmss(LocalSeconds time)
{
    const DateRecord date = secondsToDate(time);
    return u32{date.hour} * 10000 + u32{date.minute} * 100 + date.second;
}

/// Whole minutes, and the seconds over them as hundredths: 5430 s reads 90.30.
inline float flowTime(u32 seconds)
{
    const u32 minutes = seconds / 60;
    return static_cast<float>(minutes) + static_cast<float>(seconds % 60) / 100.0f;
}

/// The square root of the absolute temperature in degrees Rankine, in double precision.
inline float rootFactor(float temperatureF)
{
    constexpr double rankineOffset = 459.67;
    return static_cast<float>(std::sqrt(static_cast<double>(temperatureF) + rankineOffset));
}

} // namespace qd::enron
