#pragma once

#include "framework/Services.h"
#include "system/SystemBlocks.h"

#include <vector>

namespace qd {

/// The ring of records in "\Event.log". A record lies at its sequence number modulo the capacity. The ring's state is
/// part of the owner's configuration, which the owner saves after each change. One thread at a time.
class SystemEventLog {
public:
    explicit SystemEventLog(EventLogState& state) : state_(state) {}

    void CreateIfMissing() const;
    /// Gives the record its sequence number and check byte. One that cannot be written leaves a gap in the numbers.
    void Append(EventRecord record);
    /// Whatever lies in that number's place, unchecked. Returns the bytes read.
    u32 ReadEventRecord(u32 sequence, Bytes to) const;
    /// Newest first.
    std::vector<EventRecord> ReadEventRecords() const;
    /// Cuts or extends the file; no record moves. False, and no change, when there is no room.
    bool Resize(u16 capacity);

private:
    /// Sequence numbers wrap at a multiple of the capacity, so that the ring goes on in order.
    u32 SequenceCount() const;
    u32 OffsetOf(u32 sequence) const;

    EventLogState& state_;
};

} // namespace qd
