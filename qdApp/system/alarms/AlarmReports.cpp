/*
 * Turns the alarm log, the active alarms and the unacknowledged ones into reports and stores them
 * behind a list head in the reader's buffer. The methods release the app's lock while they read
 * registers, so outside text is fetched before definitions or counters are looked at. Log, active
 * and pending reads share one upload sequence number, which advances after the data has been
 * stored. A host's upload request goes another way: it takes a log reader and hands it to
 * uploadAlarmLog.
 */
#include "framework/Registers.h"
#include "native/Requests.h"
#include "system/SystemRegisters.h"
#include "system/alarms/AlarmApp.h"
#include "system/alarms/AlarmRegisters.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u32 listSize(size_t reports)
{
    // With a 28-byte head and 97-byte reports, 10 reports need 28 + 970 = 998 bytes.
    return sizeof(AlarmListHead) + reports * sizeof(AlarmReportRecord);
}

/// All or nothing. The head counts the reports unless told another count.
u32 storeList(Bytes to, std::string_view location, u8 uploadSequence, const std::vector<AlarmReportRecord>& reports,
              std::optional<u16> count = std::nullopt)
{
    // The check uses the real number of reports, not the count that the head may be told to show.
    if (to.size() < listSize(reports.size()))
        return 0;
    const AlarmListHead head{AlarmLabel<25>::of(location), uploadSequence, count.value_or(u16(reports.size()))};
    size_t size = store(to, head);
    for (const AlarmReportRecord& report : reports)
        size += store(to, report, size);
    return size;
}

} // namespace

// The log's size is that of a full log, while the other two are counted now. If such a list grows
// before it is read, the buffer is too short and the read returns 0.
u32 CramsApp::ListSize(u32 array)
{
    if (array == AlarmAppRegister::logReports.array)
        return listSize(config_.logSize);
    return listSize(array == AlarmAppRegister::activeReports.array ? CountActive({0, UINT8_MAX}) : CountNewAlarms());
}

u32 CramsApp::ServeRequest(u32 array, u32, RegisterRequest& request)
{
    auto* const upload = dynamic_cast<AlarmUpload*>(&request);
    if (array != uploadArray || !upload)
        return 0;
    const AlarmUploadHeader header{
        .slot = Slot(), .appName = AppName(GetName()), .station = {ReadSystemText(SystemRegister::stationId)}};
    auto [log, sequence] = [this] {
        // Reader and next sequence number are taken under one lock, so that they describe the same
        // state of the log.
        const AppLock lock(*this);
        return std::pair(log_.reader(), AlarmSequence{config_.logSize, state_.nextLogSequence});
    }();
    return uploadAlarmLog(std::move(log), sequence, header, upload->request, upload->reply) ? sizeof header : 0;
}

// The lock is released during the read, so the app's state may differ afterwards. Callers must not
// hold references into it across this call.
std::string CramsApp::ReadSystemText(RegAddr address) const
{
    const AppUnlock unlock(*this);
    return regString(address);
}

/// Nothing is acknowledged unless the reader had room for it.
u32 CramsApp::ReadPendingAlarms(Bytes to, bool withHead)
{
    const std::string location = ReadSystemText(SystemRegister::location);
    PrepareUpload();
    const u8 count = state_.upload.count;
    size_t size = withHead ? sizeof(PendingAlarmsHead) : 0;
    if (to.size() < size + count * sizeof(ActiveAlarmEntry))
        return 0;
    if (withHead)
        store(to, PendingAlarmsHead{{location}, state_.uploadSequence, count});
    for (u32 n = 0; n < count; ++n)
        size += store(to, state_.ring[state_.upload.position(n)], size);

    // A buffer that is too short returned earlier, so the failed read keeps its number and the
    // next try carries the same one.
    ++state_.uploadSequence;
    if (config_.acknowledgeOnUpload)
        Acknowledge(rearmAll);
    return size;
}

// The common end of the log and active lists. The sequence number moves on only if the list
// fitted, and a log size of 0 makes both lists return nothing.
u32 CramsApp::SendUpload(std::string_view location, const std::vector<AlarmReportRecord>& reports, Bytes to,
                         std::optional<u16> count)
{
    const u32 size = config_.logSize > 0 ? storeList(to, location, state_.uploadSequence, reports, count) : 0;
    if (size > 0) {
        ++state_.uploadSequence;
        stateChanged_ = true;
    }
    return size;
}

/// Oldest first, with the slots that were never written. The head gives the log's size in one byte, as hosts expect.
u32 CramsApp::ReadLogReports(Bytes to)
{
    const std::string location = ReadSystemText(SystemRegister::location);
    AlarmLogReader log = log_.reader();
    std::vector<AlarmReportRecord> reports;
    for (u32 n = 0; n < config_.logSize; ++n)
        if (const auto record = log.read(state_.nextLogSequence % config_.logSize + n))
            reports.push_back(record->report());
    return SendUpload(location, reports, to, static_cast<u8>(config_.logSize));
}

// The slot is the position in the log, not the age of the record. A slot past the log's size gives
// 0 bytes.
u32 CramsApp::ReadLogReport(u32 slot, Bytes to)
{
    const auto record = slot < config_.logSize ? log_.reader().read(slot) : std::nullopt;
    return record ? store(to, record->report()) : 0;
}

u32 CramsApp::ReadActiveReports(Bytes to)
{
    const std::string location = ReadSystemText(SystemRegister::location);
    return SendUpload(location, BuildReports([this](u32 index) { return definitions_[index].state != 0; }), to);
}

u32 CramsApp::ReadNewReports(Bytes to)
{
    // This list leaves the shared upload sequence alone, so reading it does not disturb the
    // numbering of the others.
    constexpr u8 fixedSequence = 1;
    const std::string location = ReadSystemText(SystemRegister::location);
    const auto reports = BuildReports([this](u32 index) { return state_.isNew[index] != 0; });
    // Without definitions the answer is 0 bytes; with definitions but nothing new it is a head
    // with a count of 0.
    return definitions_.empty() ? 0 : storeList(to, location, fixedSequence, reports);
}

u32 CramsApp::ReadNewReport(u32 index, Bytes to)
{
    const auto reports = BuildReports([&](u32 some) { return some == index && state_.isNew[some] != 0; });
    // An index that is not new or not defined gives a blank report, so the reader still gets a
    // whole record.
    return store(to, reports.empty() ? AlarmReportRecord{} : reports.front());
}

// Works in two passes: the first copies what it needs from the definitions under the lock, the
// second releases it and completes the copies from registers. The second pass must not touch
// definitions_, which may change meanwhile.
std::vector<AlarmReportRecord> CramsApp::BuildReports(const std::function<bool(u32)>& wanted)
{
    std::vector<AlarmReportRecord> reports;
    // A u8 index needs at most 255 definitions; with more it would wrap to 0 before reaching the
    // size.
    for (u8 index = 0; index < definitions_.size(); ++index) {
        const AlarmDefinition& definition = definitions_[index];
        if (wanted(index))
            reports.push_back({.event = {.definition = index, .id = definition.head.id, .value = definition.lastValue},
                               .source = definition.head.operand1,
                               .time = definition.lastReportTime,
                               .text = definition.text.view(),
                               .priority = definition.priority,
                               .state = definition.state});
    }

    const AppUnlock unlock(*this);
    const auto station = AlarmIdentifier::of(regString(SystemRegister::stationId));
    for (AlarmReportRecord& report : reports) {
        report.event.valueType = alarmValueTypeCode(getRegisterType(report.source.app, report.source.array));
        report.identifier = station;
    }
    return reports;
}

u16 CramsApp::CountActive(PriorityClass priorities) const
{
    return std::ranges::count_if(definitions_, [&](const AlarmDefinition& one) { return priorities.hasActive(one); });
}

u8 CramsApp::CountNewAlarms() const
{
    // The span ends at the last definition, so flags behind it are not counted.
    return std::ranges::count_if(std::span(state_.isNew, definitions_.size()), std::identity());
}

void CramsApp::UpdatePriorityCounts()
{
    // Both counts are taken afresh from the definitions rather than adjusted as alarms come and
    // go, so they cannot drift.
    state_.activeHigh = CountActive(highPriority);
    state_.activeMid = CountActive(midPriority);
    Reserved2();
}

// Returns -1 if no alarm of the class is active. Equal times keep the lower index: with times 50,
// 80 and 80 the newest is index 1 and the oldest index 0.
s16 CramsApp::FindActive(PriorityClass priorities, bool newest) const
{
    s16 found = -1;
    LocalSeconds foundTime = 0;
    for (u8 index = 0; index < definitions_.size(); ++index) {
        const LocalSeconds time = definitions_[index].lastReportTime;
        if (priorities.hasActive(definitions_[index]) &&
            (found < 0 || (newest ? time > foundTime : time < foundTime))) {
            found = index;
            foundTime = time;
        }
    }
    return found;
}

} // namespace qd
