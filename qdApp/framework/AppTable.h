#pragma once

#include "framework/AppRef.h"

/// \file
/// The slots in which the apps live. Slots count from 0. Hosts count *app numbers* from 1 and use 0 for the number of
/// slots. Lookups take no lock and may come from any thread.

namespace qd {

/// The number of slots, occupied or not.
u32 getAppCount();
AppRef getApp(u32 slot);
/// None unless the slot holds an `App`.
template <class App>
AppRefTo<App> getAppAs(u32 slot)
{
    return AppRefTo<App>(getApp(slot));
}
AppType getAppType(u32 slot);
/// The type's code; for app number 0, the number of slots.
u8 getAppTypeByNumber(u32 appNumber);

/// Moves on whenever an app enters or leaves a slot, or the number of slots changes: what was counted or found in the
/// slots still holds while it reads the same.
u64 appTableGeneration();
u32 countApps();
u32 countAppsOfType(AppType type);
u32 countAppsIn(AppCategory category);
/// In slot order.
std::vector<u8> slotsOfType(AppType type);
std::vector<u8> slotsIn(AppCategory category);

// The slot of the n-th such app, counted from 0. When there is none, the number of slots, which is never a valid slot.
u32 findAppOfType(AppType type, u32 n = 0);
u32 findAppIn(AppCategory category, u32 n);
/// The first app of the type whose register reads as the first bytes of `key`.
u32 findAppOfTypeByKey(AppType type, u32 array, u32 index, ConstBytes key);

/// The app whose directory, in the data root or in cold storage, holds the path; 0, the system app, when none does.
u32 findAppByPath(std::string_view path);
bool isAppDirFree(std::string_view directory);

void writeRegisterOnMeasurementApps(u32 array, u32 index, ConstBytes value);
void writeRegisterOnType41Apps(u32 array, u32 index, ConstBytes value);

// Texts by app number. Number 0 gives the number of slots, and an empty slot gives nothing.
std::optional<std::string> getAppNameText(u32 appNumber);
std::optional<std::string> getAppText2(u32 appNumber); ///< the station
std::string getAppNameString(u32 appNumber);
std::string getAppPartNumberText(u32 appNumber);
bool setAppName(u32 appNumber, std::string_view name);
bool setAppText2(u32 appNumber, std::string_view station);

struct PartNumber {
    u32 number;
    u32 revision;
};
std::optional<PartNumber> parseAppPartNumber(u32 appNumber);

// The types by their row, counted from 1. Row 0 gives the number of rows.
std::optional<u8> getAppTypeCodeByIndex(u32 row);
std::optional<std::string> getAppTypeNameByIndex(u32 row);
std::optional<std::string> getAppTypePartNumberByIndex(u32 row);

/// `WriteCfg` and then `SaveToCold` of one app, or of all for number 0. False when there is no such app.
bool saveConfig(u32 appNumber);

} // namespace qd
