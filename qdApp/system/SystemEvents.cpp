#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Logs.h"
#include "system/SystemApp.h"
#include "system/SystemRegisters.h"

#include <algorithm>

namespace qd {
namespace {

constexpr u16 noInstance = 0xFFFF;

void copyValue(Bytes to, ConstBytes posted, const EventRecord& record)
{
    const size_t size = record.valueType == RegTypeSTRING ? textIn(posted.first(regValueSize - 1)).size()
                                                          : std::min<size_t>(record.valueSize, regValueSize);
    copyBytes(to, posted.first(size));
}

/// The poster's share of the record, and who the poster is. Whatever else it left in the record is dropped.
EventRecord describe(const EventRecord& posted)
{
    EventRecord record{};
    record.text = posted.text.view();
    record.appSlot = posted.appSlot;
    record.eventCode = posted.eventCode;
    record.valueType = posted.valueType;
    record.valueSize = posted.valueSize;
    copyValue(record.oldValue, posted.oldValue, record);
    copyValue(record.newValue, posted.newValue, record);

    const AppType type = getAppType(static_cast<u8>(posted.appSlot));
    const std::vector<u8> peers = type == AppType::None ? std::vector<u8>() : slotsOfType(type);
    const auto poster = std::ranges::find(peers, u16{posted.appSlot});
    record.appType = static_cast<u8>(type);
    record.appInstance = poster == peers.end() ? noInstance : static_cast<u16>(poster - peers.begin());
    record.appName = getAppNameString(posted.appSlot + 1);
    return record;
}

} // namespace

void CsysApp::AppendEventRecord(const EventRecord& posted)
{
    EventRecord record;
    {
        const AppUnlock unlock(*this); // the poster's name is behind the poster's lock
        record = describe(posted);
    }
    record.time = nowSeconds();
    eventLog_.Append(record);
    WriteCfg();
}

bool CsysApp::ResizeEventLog(u16 capacity)
{
    const u16 old = config_.eventLog.capacity;
    if (!eventLog_.Resize(capacity))
        return false;
    if (capacity != old) {
        EventRecord event{
            .text = "System Event Log Size", .appSlot = Slot(), .valueSize = sizeof old, .valueType = RegTypeUINT};
        store(event.oldValue, old);
        store(event.newValue, capacity);
        AppendEventRecord(event);
    }
    return true;
}

std::vector<RegisterArray> CsysApp::LogArrays()
{
    const auto readOne = [](CsysApp& app, u32 sequence, Bytes to) {
        return app.eventLog_.ReadEventRecord(sequence, to);
    };
    const auto post = [](CsysApp& app, ConstBytes from) -> size_t {
        if (from.size() < sizeof(EventRecord))
            return 0;
        app.AppendEventRecord(load<EventRecord>(from));
        return sizeof(EventRecord);
    };
    const auto readAll = [](CsysApp& app, Bytes to) {
        const std::vector<EventRecord> records = app.eventLog_.ReadEventRecords();
        return copyBytes(to, {reinterpret_cast<const u8*>(records.data()), records.size() * sizeof(EventRecord)});
    };
    const auto readLine = [](CsysApp&, u32 age, Bytes to) {
        const std::optional<TextLogRecord> line = readSystemLog(age);
        return line ? store(to, *line) : 0;
    };
    return {
        registerColumn<EventRecord>(
            SystemRegister::eventRecord.array,
            anyReg("Event by sequence number; a write to any index posts one").readsBytes(readOne).writesBytes(post)),
        registerColumn<EventRecord>(allEventsArray, anyReg("All events, newest first").readsBytes(readAll))
            .sizedBy([](CsysApp& app) { return app.eventLog_.ReadEventRecords().size() * sizeof(EventRecord); }),
        registerColumn<TextLogRecord>(33, anyReg("Line of the system log, newest first").readsBytes(readLine)),
    };
}

} // namespace qd
