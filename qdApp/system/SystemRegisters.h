#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the system app that others name.

namespace qd::SystemRegister {

constexpr u8 slot = 0;
constexpr u32 texts = 0;
/// Read and set as month/day/year hour:minute:second.
constexpr RegAddr dateTimeText{slot, texts, 3};

} // namespace qd::SystemRegister
