#pragma once

#include "platform/Bytes.h"

#include <vector>

namespace qd::pump {

/// One logged event of a pump.
struct PumpEventEntry {
    u8 code = 0;
    u8 spare[3] = {};
    u32 time = 0; ///< local seconds
};
static_assert(sizeof(PumpEventEntry) == 8);

constexpr u8 defaultEventLogLength = 25;

/// A pump's events, newest first. It keeps one entry more than its length shows.
class PumpEventLog {
public:
    explicit PumpEventLog(u8 length = defaultEventLogLength);

    u8 length() const { return length_; }
    /// Entry k from the newest; an entry never written, or past the log, reads as zeros.
    PumpEventEntry at(u32 k) const { return k < entries_.size() ? entries_[k] : PumpEventEntry{}; }
    void log(u8 code, u32 time);

    /// The log file: its header (app type, version, length), then one record of every entry.
    std::vector<u8> fileImage() const;
    /// Takes the newest entries of a log file, at most length + 1 of them, also from a file written for another
    /// length. A file of another app or layout leaves the log empty; false then.
    bool readFileImage(ConstBytes file);

private:
    u8 length_;
    std::vector<PumpEventEntry> entries_;
};

/// Whether a second of the day lies in a window: start <= t < end, across midnight when end < start; a window
/// whose start and end are equal holds nothing.
constexpr bool inTimeOfDayWindow(u32 start, u32 end, u32 secondOfDay)
{
    if (start < end)
        return secondOfDay >= start && secondOfDay < end;
    if (end < start)
        return secondOfDay >= start || secondOfDay < end;
    return false;
}

} // namespace qd::pump
