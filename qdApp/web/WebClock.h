#pragma once

#include "platform/Bytes.h"

/// \file
/// The time by which the web guards against people: session time-outs and the login throttle. It is real time, not
/// the device's, for a person is neither quicker when the board runs fast nor older when its clock is set. Any thread.

namespace qd {

/// Milliseconds of real time from an arbitrary start.
u64 webRealMs();

/// For a test, which must not sleep: as if that much more real time had passed.
void passWebRealTime(u64 milliseconds);

} // namespace qd
