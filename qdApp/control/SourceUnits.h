#pragma once

#include "units/SuBaseApp.h"

/// \file
/// A controller works in the units of its meter run. These functions call that run, so the caller holds no lock.

namespace qd {

struct SourceUnits {
    Unit length, pressure, flowRate, temperature, velocity;

    /// Pipes are then given in metres and millimetres, and otherwise in feet and inches.
    bool hasMetricLengths() const { return length.code == UnitCode::mm || length.code == UnitCode::metre; }
};

/// Nothing for a source in fixed units.
std::optional<SourceUnits> readSourceUnits(u8 slot);

/// The label for 0 pressure, 1 volume, 2 length, 3 flow rate and 4 differential pressure, of at most ten characters.
/// A source in fixed units has empty labels; an empty slot has none.
std::optional<std::string> readSourceUnitsLabel(u8 slot, u32 quantity);

} // namespace qd
