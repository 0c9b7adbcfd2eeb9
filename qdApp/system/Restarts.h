#pragma once

#include "system/SystemBlocks.h"

/// \file
/// What a start makes of the way in which the last run ended. `resetReason` holds bits of `ResetReason`.

namespace qd {

/// The line for the system log; empty when there is nothing to tell.
std::string_view describeRestart(const SystemState& state, u32 resetReason);

/// Counts this start, and clears the sleep flag. `supplyFailed` is the clock chip's word for it.
void countRestart(SystemState& state, u32 resetReason, bool supplyFailed);

} // namespace qd
