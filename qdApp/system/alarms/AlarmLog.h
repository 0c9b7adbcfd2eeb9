#pragma once

#include "platform/FileSystem.h"
#include "platform/Threads.h"
#include "qdCommon/FileQue.h"
#include "system/alarms/AlarmRecords.h"

namespace qd {

class CSpillBuffer;
struct AlarmUploadRequest;

/// The numbers of a log's records. They start again from 0 where the ring does, so that the slot never jumps.
struct AlarmSequence {
    u32 size; ///< of the log; not 0
    u32 next;

    u32 highest() const { return UINT32_MAX / size * size - 1; }
    u32 after(u32 number) const { return number >= highest() ? 0 : number + 1; }
    u32 before(u32 number) const { return number == 0 ? highest() : number - 1; }
    u32 newest() const { return before(next); }
};

/// A view of the log file, for as long as one request takes.
class AlarmLogReader {
public:
    AlarmLogReader(File file, u32 size) : file_(std::move(file)), size_(size) {}

    /// The record in the slot of that number; nothing when the file does not have it.
    std::optional<AlarmLogRecord> read(u32 number);

private:
    File file_;
    u32 size_;
};

/// The file "AlarmLog.alm", a ring of AlarmLogRecords, and the records that wait to be written to it. Any thread; an
/// app's lock comes before the log's own.
class AlarmLog {
public:
    static constexpr u32 maxSize = 65534;
    static constexpr size_t queueSize = 255;

    /// Takes over the file, converting one of the older, shorter records.
    void open(std::string path, u32 size);
    /// Checks the stored number of the next record against the file, and steps it back over records that a power cut
    /// caught in the queue. Nothing when the two do not belong together.
    std::optional<u32> reconcile(u32 next);
    /// An empty log, or none for size 0. Returns the size in force: 0 when there is no room.
    u32 recreate(u32 size);

    /// Never waits for the flash. False when the queue is full.
    bool add(const AlarmLogRecord& record) { return queue_.Add(bytesOf(record)); }
    /// What cannot be written stays queued.
    void flush();
    bool hasQueued() const { return !queue_.IsEmpty(); }
    /// Sets `writer` whenever a record is queued. It must outlive the log.
    void wakeOnAdd(Event& writer) { queue_.WakeOnAdd(writer); }
    /// Flushes first.
    AlarmLogReader reader();

private:
    void convertOldRecords();

    Mutex mutex_;
    std::string path_;
    u32 size_ = 0;
    CFileQue queue_{queueSize};
};

/// Appends `header` and the records that the request selects, newest first, and puts their count and range into both.
/// A `sequence` of size 0 means no log.
bool uploadAlarmLog(AlarmLogReader log, AlarmSequence sequence, AlarmUploadHeader header, AlarmUploadRequest& request,
                    CSpillBuffer& reply);

} // namespace qd
