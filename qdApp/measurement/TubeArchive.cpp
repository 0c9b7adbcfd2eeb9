#include "measurement/TubeApp.h"

#include "measurement/TubeLogs.h"
#include "native/SpillBuffer.h"
#include "qdCommon/Time.h"

/// \file
/// How hosts read the three logs. Every access to a file is made without the lock, so that none holds up a second.

namespace qd {
namespace {

using Query = RecordIndexQuery;

/// A log, as it stood when the query came.
struct Log {
    RecordRing ring;
    u16 newest;
};

/// The first record of the last `days` contract days, of which the running one is the first.
u32 firstOfDays(TubeFile file, const Log& log, const Log& daily, u32 days, u8 contractHour)
{
    if (days == 0)
        return Query::nothing;
    const s64 cutoff = contractDaysBegin(nowSeconds(), days, contractHour);

    std::optional<u16> firstDay;
    daily.ring.scanBack(daily.newest, [&](const RecordRing::Head& day) {
        if (day.time >= cutoff || !firstDay)
            firstDay = day.sequence;
        return day.time >= cutoff;
    });
    if (!firstDay || file == TubeFile::DailyRecords)
        return firstDay ? *firstDay : Query::nothing;

    const u16 first = file == TubeFile::LogRecords
                          ? daily.ring.readAs<TubeDailyRecord>(*firstDay).firstLog
                          : daily.ring.readAs<TubeDailyRecord>(daily.ring.numbers().back(*firstDay, 1)).newestEvent;
    return log.ring.numbers().clampSequenceToWindow(first, log.newest);
}

/// Turns the query's two times into the numbers of the earliest and the latest record between them.
void findTimes(Query& query, const Log& log)
{
    const LocalSeconds from = query.start, to = query.end;
    if (to == 0 || to == Query::nothing) {
        query.start = query.end = Query::openEnd;
        return;
    }
    std::optional<RecordRing::Head> earliest, latest;
    log.ring.scanBack(log.newest, [&](const RecordRing::Head& record) {
        if (record.time >= from && record.time <= to) {
            if (!earliest || record.time <= earliest->time)
                earliest = record;
            if (!latest || record.time > latest->time)
                latest = record;
        }
        return record.time >= from;
    });
    query.start = earliest ? earliest->sequence : Query::nothing;
    if (latest)
        query.end = latest->sequence;
}

void completeRecordRange(Query& query, const Log& log)
{
    if (query.start == Query::nothing)
        return;
    const SequenceSpace& numbers = log.ring.numbers();
    const u16 oldest = numbers.clampSequenceToWindow(log.ring.oldestSequence(log.newest), log.newest);
    const auto range =
        numbers.clampRecordRange(query.start == Query::openEnd ? oldest : query.start,
                                 query.end == Query::openEnd ? log.newest : query.end, oldest, log.newest);
    query.start = range.first;
    query.end = range.last;
    query.count = range.count;
}

} // namespace

RecordRing CtubeApp::Ring(TubeFile log) const
{
    const u16 capacity = config_.*capacityOf(log);
    if (log == TubeFile::EventRecords)
        return {store_.path(log), sizeof(TubeEventRecord), capacity, offsetof(TubeEventRecord, sequence)};
    static_assert(offsetof(TubeLogRecord, sequence) == offsetof(TubeDailyRecord, sequence));
    return {store_.path(log), (log == TubeFile::LogRecords ? logFormat_ : dailyFormat_).size, capacity,
            offsetof(TubeLogRecord, sequence)};
}

/// The newest log record is the placeholder of the running period.
u16 CtubeApp::NewestSequence(TubeFile log) const
{
    if (log == TubeFile::EventRecords)
        return data_.eventSequence;
    return log == TubeFile::LogRecords ? data_.logSequence : data_.dailySequence;
}

// A ring holds a record a slot: an age that goes round it comes back to the slot of a newer record, which is no record
// of that age. Such an age names no number, and its read finds nothing.
u16 CtubeApp::SequenceByAge(TubeFile log, u32 age) const
{
    const SequenceSpace numbers = Ring(log).numbers();
    const u32 steps = log == TubeFile::LogRecords ? age + 1 : age;
    return steps < numbers.capacity() ? numbers.back(NewestSequence(log), steps) : noSequence;
}

u32 CtubeApp::ReadRecordPart(TubeFile log, u32 sequence, Bytes into, u32 offset)
{
    const RecordRing ring = Ring(log);
    AppUnlock unlock(*this);
    return static_cast<u32>(ring.read(sequence, into, offset));
}

u32 CtubeApp::UploadRecords(u32 array, RecordUploadRequest& request)
{
    const auto log = logOfArray(array);
    if (!log)
        return 0;
    const RecordRing ring = Ring(*log);
    const TubeRecordFormatDescriptor format = GetRecordFormatDescriptor(static_cast<u8>(array));

    AppUnlock unlock(*this);
    if (array >= TubeArray::DescribedEvents && !request.reply.WriteValue(format))
        return 0;
    return ring.upload(request.start, request.count, request.reply);
}

RecordIndexQuery CtubeApp::QueryRecordIndex(RecordIndexQuery query)
{
    query.count = 0;
    if (query.kind != Query::Kind::Sequences && query.kind != Query::Kind::ContractDays &&
        query.kind != Query::Kind::Times)
        return query;
    const auto file = logOfArray(query.array);
    if (!file) {
        query.start = query.end = 0;
        return query;
    }
    const Log log{Ring(*file), NewestSequence(*file)};
    const Log daily{Ring(TubeFile::DailyRecords), data_.dailySequence};
    const u8 contractHour = config_.contractHour;

    AppUnlock unlock(*this);
    if (query.kind == Query::Kind::ContractDays) {
        query.start = firstOfDays(*file, log, daily, query.start, contractHour);
        query.end = query.start == Query::nothing ? Query::nothing : Query::openEnd;
    } else if (query.kind == Query::Kind::Times)
        findTimes(query, log);
    completeRecordRange(query, log);
    return query;
}

} // namespace qd
