#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// A transmitter under calibration shows the technician's test pressures, on which no well must be opened or shut.
/// These functions call other apps, so the caller holds no lock.

namespace qd {

class CqdBaseApp;
class PassSources;

/// True while the source is a meter run that holds its inputs, or the analog input that is being calibrated.
bool isInputHeld(RegAddr source);

/// Reads the source into `value`, which stays as it is when the source is held or is 0.0.0. True when it is held.
bool readUnlessHeld(RegAddr source, float& value);

/// The same for an app that holds its own lock, which is dropped for the call; `value` is changed under it again.
bool readUnlessHeld(const CqdBaseApp& app, RegAddr source, float& value);

/// The same for a pass, whose reads of the source and of what tells whether it is held go through `sources`.
bool readUnlessHeld(const CqdBaseApp& app, PassSources& sources, RegAddr source, float& value);

} // namespace qd
