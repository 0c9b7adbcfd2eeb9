/*
 * Keeps recorded alarms in one ring as two adjoining windows, so an alarm passes from new to
 * uploaded by a change of heads and counts, without copying. addEntry fills the new window,
 * moveNewEntriesToUpload joins it to the upload window, and acknowledgeUpload empties that.
 * Outside EveryChange mode, previousPending decides whether an alarm is news.
 */
#include "system/alarms/AlarmBlocks.h"

#include <algorithm>

namespace qd {

void AlarmStateBlock::Window::dropOldest(u32 entries)
{
    head = static_cast<u8>(position(entries));
    count = static_cast<u8>(count - entries);
}

bool AlarmStateBlock::addEntry(const ActiveAlarmEntry& entry, AlarmReportMode mode)
{
    const u8 definition = entry.event.definition;
    const bool everyChange = mode == AlarmReportMode::EveryChange;
    const bool isNews = everyChange || std::ranges::count(previousPending, definition) == 0;
    if (const u32 place = everyChange ? newEntries.count : definition; place < std::size(pending)) {
        pending[place] = definition;
        previousPending[place] = noDefinition;
    }

    // In a full ring the next free slot is the oldest entry's, so that entry must leave its window
    // first; uploaded entries are older than new ones.
    if (waitingCount() == ringSize)
        (upload.count > 0 ? upload : newEntries).dropOldest(1);
    ring[newEntries.position(newEntries.count++)] = entry;
    isNew[definition] = true;
    return isNews;
}

bool AlarmStateBlock::dropPendingEntries(u8 definition)
{
    const u8 before = newEntries.count;
    for (u32 n = 0; n < newEntries.count;) {
        ActiveAlarmEntry& entry = ring[newEntries.position(n)];
        if (entry.event.definition != definition) {
            ++n;
            continue;
        }
        // The last entry fills the gap, so the order changes, and n stays where it is to test the
        // entry moved in.
        entry = ring[newEntries.position(--newEntries.count)];
        pending[definition] = previousPending[definition] = noDefinition;
    }
    return newEntries.count != before;
}

u8 AlarmStateBlock::waitingCount() const
{
    return static_cast<u8>(std::min<u32>(upload.count + newEntries.count, ringSize));
}

void AlarmStateBlock::moveNewEntriesToUpload()
{
    upload.count = waitingCount();
    newEntries.dropOldest(newEntries.count);
    // With the new head at 10, 3 new and 2 uploaded entries, the upload count becomes 5, the new
    // head 13 and the upload head (13 + 250) % 255 = 8.
    upload.head = static_cast<u8>(newEntries.position(ringSize - upload.count));
}

void AlarmStateBlock::acknowledgeUpload()
{
    upload.dropOldest(upload.count);
    std::ranges::copy(pending, previousPending);
    std::ranges::fill(pending, noDefinition);
}

void AlarmStateBlock::clearEntries()
{
    std::ranges::fill(pending, noDefinition);
    std::ranges::fill(previousPending, noDefinition);
    newEntries.count = upload.count = 0;
}

} // namespace qd
