#pragma once

#include "platform/Bytes.h"

/// \file
/// One tick's work of each of the two threads that serve all meter runs.

namespace qd {

class AppGroup;

constexpr u8 flowMeasurementPriority = 170;
constexpr u8 flowFileQuePriority = 240;

void flowMeasurementThread(const AppGroup& runs);
/// Paces "Flow File Que": it waits for the end of the next measurement pass, so that the pass's records and contact
/// states go out in the same second. False when the thread is to end.
bool awaitMeasurementPass();
void flowFileQueThread(const AppGroup& runs);

} // namespace qd
