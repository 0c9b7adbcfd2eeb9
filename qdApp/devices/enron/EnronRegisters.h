#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the Enron Modbus interface, for the pages that show them. `EnronRegister::x.in(slot)` is the
/// address of the app in that slot. A header alone: there is nothing to link.

namespace qd::EnronRegister {

constexpr AppRegister deviceCount{100, 0}; ///< u8, the meter runs that it serves

} // namespace qd::EnronRegister
