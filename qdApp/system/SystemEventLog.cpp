#include "system/SystemEventLog.h"

#include "qdCommon/Checksums.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <limits>

namespace qd {
namespace {

constexpr std::string_view logFile = "\\Event.log";
constexpr u32 recordSize = sizeof(EventRecord);

} // namespace

u32 SystemEventLog::SequenceCount() const
{
    const u32 capacity = state_.capacity;
    return capacity == 0 ? 0 : std::numeric_limits<u16>::max() / capacity * capacity;
}

u32 SystemEventLog::OffsetOf(u32 sequence) const
{
    return sequence % state_.capacity * recordSize;
}

void SystemEventLog::CreateIfMissing() const
{
    if (!fileExists(logFile))
        fileCreateSized(logFile, state_.capacity * recordSize).close();
}

void SystemEventLog::Append(EventRecord record)
{
    if (state_.capacity == 0)
        return;
    CreateIfMissing();
    state_.lastSequence = state_.lastSequence + 1u < SequenceCount() ? state_.lastSequence + 1 : 0;
    record.sequence = state_.lastSequence;
    record.check = recordCheckByte(bytesOf(record).first(offsetof(EventRecord, check)));
    if (fileWriteTo(logFile, bytesOf(record), OffsetOf(record.sequence)) == recordSize)
        state_.recordCount = static_cast<u16>(std::min<u32>(state_.recordCount + 1, state_.capacity));
}

u32 SystemEventLog::ReadEventRecord(u32 sequence, Bytes to) const
{
    if (sequence >= SequenceCount() || to.size() < recordSize)
        return 0;
    return static_cast<u32>(fileReadFrom(logFile, to.first(recordSize), OffsetOf(sequence)));
}

std::vector<EventRecord> SystemEventLog::ReadEventRecords() const
{
    std::vector<EventRecord> records;
    File file = fileOpen(logFile);
    const u32 newest = state_.lastSequence < SequenceCount() ? state_.lastSequence : SequenceCount() - 1;
    for (u32 age = 0; age < state_.capacity; ++age) {
        EventRecord record{};
        file.readAt(OffsetOf(SequenceCount() + newest - age), writableBytesOf(record));
        if (record.time != 0)
            records.push_back(record);
    }
    return records;
}

bool SystemEventLog::Resize(u16 capacity)
{
    CreateIfMissing();
    if (capacity == state_.capacity)
        return true;
    File file = fileOpen(logFile);
    if (!file.resize(capacity * recordSize) || !file.sync())
        return false;
    state_.capacity = capacity;
    return true;
}

} // namespace qd
