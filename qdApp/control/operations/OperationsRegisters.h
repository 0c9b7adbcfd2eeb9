#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the operations app, for the pages that show them. `OperationsRegister::x.in(slot)` is the address
/// of the app in that slot. A header alone: there is nothing to link.

namespace qd::OperationsRegister {

constexpr AppRegister mathCount{255, 1};      ///< u16
constexpr AppRegister mathDescription{24, 0}; ///< text, of the first math operation; the others follow it
constexpr AppRegister mathResult{7, 0};       ///< f32, the same

} // namespace qd::OperationsRegister
