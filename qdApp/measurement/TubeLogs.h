#pragma once

#include "measurement/TubeDescriptors.h"
#include "measurement/TubeStore.h"
#include "qdCommon/Time.h"

/// \file
/// What tells the three logs apart, for code that serves them alike.

namespace qd {

constexpr u16 TubeConfig::*capacityOf(TubeFile log)
{
    if (log == TubeFile::EventRecords)
        return &TubeConfig::eventCapacity;
    return log == TubeFile::LogRecords ? &TubeConfig::logCapacity : &TubeConfig::dailyCapacity;
}

/// The log of a register array that is indexed by sequence number.
constexpr std::optional<TubeFile> logOfArray(u32 array)
{
    using namespace TubeArray;
    if (array == Events || array == DescribedEvents)
        return TubeFile::EventRecords;
    if (array == Days || array == DescribedDays)
        return TubeFile::DailyRecords;
    if (array == Logs || array == DescribedLogs)
        return TubeFile::LogRecords;
    return std::nullopt;
}

/// When the earliest of the last `days` contract days began, the running day being the first of them; `days` > 0.
constexpr s64 contractDaysBegin(s64 now, u32 days, u8 contractHour)
{
    const s64 intoDay = (now + secondsPerDay - contractHour * secondsPerHour) % secondsPerDay;
    return now - intoDay - s64{days - 1} * secondsPerDay;
}

} // namespace qd
