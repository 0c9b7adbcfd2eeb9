/*
 * Answers a host's request for log records, chosen by sequence number, by days or by time. The
 * request is first turned into a walk, which is then followed from the newest record downwards,
 * with the records that match written behind a header. The header goes out first to hold its place
 * and is written again once the count and range are known.
 */
#include "native/Requests.h"
#include "qdCommon/Time.h"
#include "system/alarms/AlarmLog.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u32 open = AlarmUploadRequest::open;

/// A walk through the log, from one number downwards.
struct Walk {
    u32 from = 0;
    u32 count = 0;
    LocalSeconds earliest = 0; ///< an older record ends the walk
    LocalSeconds latest = open;
};

/// Whether the numbers from `first` to `last` reach into a log whose own have started again from 0.
bool meetsWrappedLog(u32 first, u32 last, u32 oldest, u32 newest)
{
    // With oldest 90 and newest 10, the numbers 11 to 89 are a gap. A request for 20 to 50 lies
    // within it and fails, while 95 to 3 runs over the wrap and passes.
    if (first <= last)
        return first <= newest ? last < oldest : last >= oldest;
    return last < oldest && first > newest;
}

Walk walkBySequence(AlarmLogReader& log, AlarmSequence sequence, const AlarmUploadRequest& request)
{
    // The next number falls on the slot to be overwritten next, which in a full log holds the
    // oldest record.
    const u32 oldest = log.read(sequence.next).value_or(AlarmLogRecord{}).sequence;
    const u32 newest = sequence.newest();
    u32 first = request.start == open ? oldest : request.start;
    u32 last = request.end == open ? newest : std::min(u32{request.end}, sequence.highest());
    if (first > sequence.highest())
        return {};

    if (oldest <= newest) {
        // In a log from 40 to 89, a request for 10 to 50 becomes 40 to 50, walked from 50 down.
        first = std::max(first, oldest);
        last = std::min(last, newest);
        if (first > last)
            return {};
    } else {
        if (!meetsWrappedLog(first, last, oldest, newest))
            return {};
        const auto isInGap = [&](u32 number) { return number > newest && number < oldest; };
        first = isInGap(first) ? oldest : first;
        last = isInGap(last) ? newest : last;
    }
    // Unsigned arithmetic carries over the wrap: with a highest number of 99, first 95 and last 3
    // give 3 - 95 + 1 + 100 = 9 records.
    const u32 count = last - first + 1 + (first > last ? sequence.highest() + 1 : 0);
    return {last, std::min(count, sequence.size)};
}

Walk walkByDays(AlarmSequence sequence, u32 days)
{
    const u32 daysSoFar = nowSeconds() / secondsPerDay + 1;
    // Today counts as a day, so 1 starts at today's midnight. The minimum keeps a large number of
    // days from going below 0.
    const u32 firstDay = daysSoFar - std::min(days, daysSoFar);
    // The earliest time is at least 1, so a blank record with time 0 ends the walk.
    return {sequence.newest(), days > 0 ? sequence.size : 0, std::max(firstDay * secondsPerDay, 1u)};
}

Walk walkByTime(AlarmSequence sequence, u32 start, u32 end)
{
    return {sequence.newest(), sequence.size, start == open ? 1 : std::max(start, 1u), end};
}

std::optional<Walk> planWalk(AlarmLogReader& log, AlarmSequence sequence, const AlarmUploadRequest& request)
{
    // An empty walk is a valid answer without records; an unknown method gives no walk at all and
    // makes the upload fail.
    if (sequence.size == 0 || log.read(0).value_or(AlarmLogRecord{}).time == 0)
        return Walk{};
    switch (request.method) {
    case AlarmUploadMethod::BySequence: return walkBySequence(log, sequence, request);
    case AlarmUploadMethod::ByDays: return walkByDays(sequence, request.start);
    case AlarmUploadMethod::ByTime: return walkByTime(sequence, request.start, request.end);
    }
    return std::nullopt;
}

} // namespace

bool uploadAlarmLog(AlarmLogReader log, AlarmSequence sequence, AlarmUploadHeader header, AlarmUploadRequest& request,
                    CSpillBuffer& reply)
{
    header.length = sizeof header;
    header.recordKind = AlarmUploadRequest::alarmRecords;
    header.recordLength = sizeof(AlarmLogRecord);
    header.oldest = header.newest = open;
    const u32 headerPosition = reply.Tell();
    const auto walk = planWalk(log, sequence, request);
    // A wrong record kind fails before anything is written, an unknown method after the header is
    // already in the reply.
    if (request.recordKind != header.recordKind || !reply.WriteValue(header) || !walk)
        return false;

    for (u32 n = 0, number = walk->from; n < walk->count; ++n, number = sequence.before(number)) {
        const auto record = log.read(number);
        // Records further down are older still, so the walk can stop here; the other mismatches
        // below just skip one record.
        if (record && record->time < walk->earliest)
            break;
        if (!record || record->time > walk->latest || !request.selects(record->source.app))
            continue;
        if (!reply.WriteValue(*record))
            return false;
        if (header.count++ == 0)
            header.newest = number;
        header.oldest = number;
    }

    request.recordsSent = header.count;
    request.start = header.oldest;
    request.end = header.newest;
    const u32 end = reply.Tell();
    return reply.Seek(headerPosition) && reply.WriteValue(header) && reply.Seek(end);
}

} // namespace qd
