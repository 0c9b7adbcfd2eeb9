#include "measurement/TubeApp.h"

#include <algorithm>

/// \file
/// At a start, the logs may be ahead of the saved data: events are written at once and counted at the next save, and
/// records are written even when the data cannot or may not be. What is in the logs stands.

namespace qd {
namespace {

/// The record with that number, unless its slot is empty, damaged, or holds one of an earlier round.
template <class Record>
std::optional<Record> findRecord(const RecordRing& ring, u16 sequence, LocalSeconds notBefore)
{
    const auto record = ring.readAs<Record>(sequence);
    if (isIntact(record) && record.sequence == sequence && record.time >= notBefore)
        return record;
    return std::nullopt;
}

/// Where a closed period ended, as far as its record tells. Seconds that fill their field belong to a long period,
/// which is taken to have run to its boundary.
LocalSeconds endOf(const TubeLogRecord& closed, u32 logPeriod)
{
    const LocalSeconds counted = closed.time + closed.periodSeconds;
    if (closed.periodSeconds < logRecordSecondsLimit || logPeriod == 0)
        return counted;
    return std::max(counted, closed.time - closed.time % logPeriod + logPeriod);
}

} // namespace

void CtubeApp::RecoverEvents()
{
    const RecordRing ring = Ring(TubeFile::EventRecords);
    const SequenceSpace& numbers = ring.numbers();
    // In the largest rings every round has the same numbers, and only the time tells them apart.
    const bool numbersRepeat = numbers.size() == numbers.capacity();

    for (u32 found = 0; found < numbers.capacity(); ++found) {
        const LocalSeconds notBefore = numbersRepeat ? ring.readAs<LocalSeconds>(data_.eventSequence) : 0;
        const auto event = findRecord<TubeEventRecord>(ring, numbers.next(data_.eventSequence), notBefore);
        if (!event)
            return;
        CountEvent(event->sequence);
    }
}

/// Closes the saved period once more for each closed record, so that its gas reaches the day and the totals and is
/// not counted into the next record.
void CtubeApp::RecoverLogPeriods()
{
    const RecordRing logs = Ring(TubeFile::LogRecords);
    const RecordRing days = Ring(TubeFile::DailyRecords);
    // The records of a period closed again are written here, or not at all.
    const u64 recordsBefore = battery_.markRecords();

    for (u32 found = 0; found < logs.numbers().capacity(); ++found) {
        const auto closed = findRecord<TubeLogRecord>(logs, data_.logSequence, data_.logStart);
        if (!closed || closed->time != data_.logStart || (closed->periodSeconds == 0 && closed->flowSeconds == 0))
            return;

        const u16 nextLog = logs.numbers().next(data_.logSequence);
        const auto following = findRecord<TubeLogRecord>(logs, nextLog, closed->time);
        const auto nextDay = findRecord<TubeDailyRecord>(days, days.numbers().next(data_.dailySequence), closed->time);
        data_.lastCalcEnd = following ? following->time : endOf(*closed, config_.logPeriod);
        data_.lastLogTest = data_.lastCalcEnd;
        if (nextDay && nextDay->firstLog == nextLog)
            data_.requests.forceClose = 1;
        EndLogPeriod();

        while (const auto record = logQueue_.RemoveHead())
            if (!following && logs.sequenceOf(*record) == nextLog)
                logs.write(*record);
        while (const auto record = dailyQueue_.RemoveHead()) {
            const auto rebuilt = load<TubeDailyRecord>(*record);
            const auto kept = findRecord<TubeDailyRecord>(days, rebuilt.sequence, rebuilt.time);
            if (!kept || kept->periodSeconds < rebuilt.periodSeconds)
                days.write(*record);
        }
        battery_.dropRecordsAfter(recordsBefore);
    }
}

} // namespace qd
