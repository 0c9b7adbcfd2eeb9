#pragma once

#include "platform/Bytes.h"

/// \file
/// One tick's work of each of the two threads that serve all meter runs.

namespace qd {

class AppGroup;

constexpr u8 flowMeasurementPriority = 170;
constexpr u8 flowFileQuePriority = 240;

void flowMeasurementThread(const AppGroup& runs);
/// Lets the tick's measurement go first, so that its records and contact states go out in the same second.
void flowFileQueThread(const AppGroup& runs);

} // namespace qd
