#pragma once

#include "measurement/TubeDescriptors.h"
#include "measurement/TubeStore.h"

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

} // namespace qd
