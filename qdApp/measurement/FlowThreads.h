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
/// The same for a thread that measures the seconds that the pass only sampled: each is measured in the tick that
/// sampled it, so that a cut costs such a run no more than the second in progress, as it costs any other run.
bool awaitSampledSeconds();
void flowFileQueThread(const AppGroup& runs);

} // namespace qd
