#pragma once

#include "units/UnitTable.h"

namespace qd {

/// The format of the unit table that this program writes, and the oldest that it reads.
constexpr UnitTabVersion unitTabVersion{2104910, 5};

/// The built-in unit table, as the content of its file.
std::vector<u8> builtInUnitFile();

} // namespace qd
