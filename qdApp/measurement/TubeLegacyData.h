#pragma once

#include "measurement/TubeData.h"

namespace qd {

/// The block of Tube.DAT before version 3: the same fields in the same order, with floats for all the doubles.
using LegacyTubeData = std::array<u8, 2208>;

/// What the older block lacks keeps its value.
void importLegacyTubeData(const LegacyTubeData& legacy, TubeData& data);

} // namespace qd
