#pragma once

#include "framework/AppTypes.h"

#include <vector>

/// \file
/// Apps entering and leaving their slots. One such change goes on at a time; callers hold no app's lock.

namespace qd {

class CqdBaseApp;

enum class AppFiles { Keep, Remove };

/// Replaces the slot's app, whose files are removed, by a new one and records it in the app table. Does nothing when
/// the type stays the same. A type without a class leaves the slot spare.
void createAppInSlot(u32 slot, AppType type, std::string_view directoryRecord = {}, std::string_view options = {});

/// Empties the slot, stops the app and deletes it. An app that is still in use after five seconds is deleted later.
void destroyAppInSlot(u32 slot, AppFiles files);

/// App number 0: resizes the stored table to `value` slots, true when it grew. Any other: makes that app one of type
/// `value`, in the slot's directory, true when the slot then holds one (or is spare, for 255). A type that the factory
/// refuses, or a second app of a type that allows one, leaves the slot spare and answers false.
bool reloadAppSlot(u32 appNumber, u8 value);

/// Creates the apps of the stored table. False when there is none.
bool loadAppTable();
/// 254 slots, of which the first four hold the system app and the three communications apps.
void createDefaultAppTable();
/// The stored form of that table, as the file holds it.
std::vector<u8> defaultAppTable();

/// Deletes the apps that were late to leave and are no longer in use. True while some may be left.
bool deleteLateApps();

} // namespace qd
