#pragma once

#include "framework/AppTypes.h"
#include "framework/RegisterTypes.h"

/// \file
/// The app table as it is stored: a record a slot in "\appTable.cfg", and its start options in "\appOptions.cfg".

namespace qd {

constexpr std::string_view appTableFile = "\\appTable.cfg";
constexpr std::string_view appOptionsFile = "\\appOptions.cfg";

struct AppTableRecord {
    AppType type = AppType::None;
    RegText directoryRecord{}; ///< "Dir = \Comm-1"
};
using AppOptionsRecord = RegText;
static_assert(sizeof(AppTableRecord) == 66 && sizeof(AppOptionsRecord) == 65);

/// Nothing, or false, for a slot beyond the end of the file.
std::optional<AppTableRecord> readAppTableRecord(u32 slot);
bool writeAppTableRecord(u32 slot, const AppTableRecord& record);

/// Changes the file only; the running table keeps its size until the next start. Returns the bytes appended.
u32 resizeAppTable(u8 slots);

// By app number, which is the slot plus 1. Reading number 0 gives the number of slots.
std::optional<std::string> getAppTableText(u32 appNumber);
bool setAppTableText(u32 appNumber, std::string_view directoryRecord);
std::optional<std::string> readAppOptions(u32 appNumber);
bool writeAppOptions(u32 appNumber, std::string_view options);

inline bool saveAppOptions(std::string_view options, u32 slot)
{
    return writeAppOptions(slot + 1, options);
}

} // namespace qd
