#pragma once

#include "platform/Bytes.h"

namespace qd {

/// Counts a pulse train, and holds each second's count for the whole of the next.
///
/// Whoever comes first in a second closes the last one, be it the I/O app's thread or a meter run. So a run that reads
/// once a tick gets every pulse once, in whatever order the tick wakes the threads.
class PulseInput {
public:
    /// `key` gives the frequency in inputs.ini.
    explicit PulseInput(std::string_view key);

    u32 lastSecond();
    /// Wraps.
    u32 sinceStart();
    void catchUp();

private:
    std::string_view key_;
    u64 second_;
    double partOfPulse_ = 0;
    u32 lastSecond_ = 0;
    u32 sinceStart_ = 0;
};

} // namespace qd
