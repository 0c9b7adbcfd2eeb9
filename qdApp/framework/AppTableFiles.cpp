#include "framework/AppTableFiles.h"

#include "framework/AppTable.h"
#include "platform/Board.h"
#include "qdCommon/Files.h"

#include <algorithm>

namespace qd {
namespace {

struct TableFilesMutex : Mutex {};

template <class Record>
std::optional<Record> readRecord(std::string_view file, u32 slot)
{
    Record record{};
    if (slot > 0xFF || fileReadFrom(file, writableBytesOf(record), slot * sizeof record) != sizeof record)
        return std::nullopt;
    return record;
}

/// Replaces the whole file, so that a power cut cannot tear a record; the flash is spared when nothing changes.
template <class Edit>
bool editFile(std::string_view file, Edit edit)
{
    const MutexLock lock(board().part<TableFilesMutex>());
    const std::vector<u8> before = fileReadAll(file).value_or(std::vector<u8>());
    std::vector<u8> after = before;
    return edit(after) && (after == before || fileReplace(file, after));
}

} // namespace

std::optional<AppTableRecord> readAppTableRecord(u32 slot)
{
    return readRecord<AppTableRecord>(appTableFile, slot);
}

bool writeAppTableRecord(u32 slot, const AppTableRecord& record)
{
    return editFile(appTableFile, [&](Bytes table) { return store(table, record, slot * sizeof record) > 0; });
}

u32 resizeAppTable(u8 slots)
{
    size_t appended = 0;
    const bool resized = editFile(appTableFile, [&](std::vector<u8>& table) {
        const size_t kept = std::min<size_t>(table.size() / sizeof(AppTableRecord), slots);
        table.resize(slots * sizeof(AppTableRecord));
        for (size_t slot = kept; slot < slots; ++slot)
            appended += store(table, AppTableRecord{}, slot * sizeof(AppTableRecord));
        return true;
    });
    return resized ? appended : 0;
}

std::optional<std::string> getAppTableText(u32 appNumber)
{
    if (appNumber == 0)
        return std::to_string(getAppCount());
    const auto record = readAppTableRecord(appNumber - 1);
    return record ? std::optional<std::string>(record->directoryRecord.view()) : std::nullopt;
}

bool setAppTableText(u32 appNumber, std::string_view directoryRecord)
{
    const MutexLock lock(board().part<TableFilesMutex>());
    const auto record = readAppTableRecord(appNumber - 1);
    return record && writeAppTableRecord(appNumber - 1, {record->type, directoryRecord});
}

std::optional<std::string> readAppOptions(u32 appNumber)
{
    if (appNumber == 0)
        return std::to_string(getAppCount());
    const auto record = readRecord<AppOptionsRecord>(appOptionsFile, appNumber - 1);
    return record ? std::optional<std::string>(record->view()) : std::nullopt;
}

bool writeAppOptions(u32 appNumber, std::string_view options)
{
    const u32 slot = appNumber - 1;
    return slot < getAppCount() && editFile(appOptionsFile, [&](std::vector<u8>& table) {
               table.resize(std::max(table.size(), appNumber * sizeof(AppOptionsRecord)));
               return store(table, AppOptionsRecord(options), slot * sizeof(AppOptionsRecord)) > 0;
           });
}

} // namespace qd
