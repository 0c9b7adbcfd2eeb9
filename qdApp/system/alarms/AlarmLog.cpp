/*
 * Stores alarm records in a ring file, where a record's number modulo the log size gives its slot.
 * flush moves queued records to the file, reader flushes before it opens the file, and reconcile
 * compares the stored next number with what the slots hold. One mutex guards the path and the
 * size; reader and reconcile take it again through the calls they make, so it has to be recursive.
 */
#include "system/alarms/AlarmLog.h"

#include "qdCommon/Files.h"

namespace qd {
namespace {

constexpr u32 recordSize = sizeof(AlarmLogRecord);

} // namespace

std::optional<AlarmLogRecord> AlarmLogReader::read(u32 number)
{
    AlarmLogRecord record;
    if (size_ == 0 || !file_.seek(number % size_ * recordSize) || !file_.readValue(record))
        return std::nullopt;
    return record;
}

void AlarmLog::open(std::string path, u32 size)
{
    const MutexLock lock(mutex_);
    path_ = std::move(path);
    size_ = size;
    if (size > 0 && fileSizeOf(path_) == size * sizeof(AlarmReportRecord))
        convertOldRecords();
}

void AlarmLog::convertOldRecords()
{
    const auto old = fileReadAll(path_);
    if (!old)
        return;
    std::vector<u8> converted(size_ * recordSize);
    for (u32 slot = 0; slot < size_; ++slot) {
        const auto report = load<AlarmReportRecord>(*old, slot * sizeof(AlarmReportRecord));
        store(converted, AlarmLogRecord::of(report), slot * recordSize);
    }
    fileReplace(path_, converted);
}

std::optional<u32> AlarmLog::reconcile(u32 next)
{
    const MutexLock lock(mutex_);
    AlarmLogReader log = reader();
    AlarmSequence sequence{size_, next};
    for (size_t lost = 0; lost <= queueSize && sequence.next <= sequence.highest(); ++lost) {
        const u32 newest = sequence.newest();
        const auto record = log.read(newest);
        const bool isEmpty = record && record->time == 0 && record->sequence == 0;
        if (!record || (isEmpty ? sequence.next == 0 : record->sequence == newest))
            return sequence.next;
        // With size 100 and next 205, slot 4 should hold 204. If it still holds 104, record 204
        // was never written, next becomes 204, and slot 3 with 203 ends the search.
        const bool isOfEarlierLap = record->sequence < newest && (newest - record->sequence) % size_ == 0;
        if (!isEmpty && !isOfEarlierLap)
            break;
        sequence.next = newest;
    }
    return std::nullopt;
}

u32 AlarmLog::recreate(u32 size)
{
    const MutexLock lock(mutex_);
    // Queued records belong to the old log; if they stayed, flush would write them into the new
    // file.
    while (queue_.RemoveHead()) {
    }
    fileDelete(path_);
    size_ = size > 0 && fileCreateSized(path_, size * recordSize).close() ? size : 0;
    return size_;
}

void AlarmLog::flush()
{
    const MutexLock lock(mutex_);
    if (queue_.IsEmpty() || size_ == 0)
        return;
    if (!fileExists(path_))
        fileCreateSized(path_, size_ * recordSize).close();
    File file = fileOpen(path_);
    // The slot follows from the record's own number, so a record that is written a second time
    // lands in the same place.
    queue_.Drain([&](ConstBytes record) {
        return file.writeAt(load<AlarmLogRecord>(record).sequence % size_ * recordSize, record) == record.size();
    });
    file.sync();
}

AlarmLogReader AlarmLog::reader()
{
    const MutexLock lock(mutex_);
    flush();
    return {fileSystem().openToRead(path_), size_};
}

} // namespace qd
