#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the oil transfer app, for the pages that show them. Levels and volumes are in the units of its tank
/// gauge. `OilTransferRegister::x.in(slot)` is the address of the app in that slot. A header alone: there is nothing to
/// link.

namespace qd::OilTransferRegister {

constexpr AppRegister transferState{0, 4};     ///< u8, of the first tank
constexpr AppRegister level{1, 0};             ///< f32, of the first tank
constexpr AppRegister volume{1, 6};            ///< f32, the same
constexpr AppRegister percentFull{1, 28};      ///< f32, %, the same
constexpr AppRegister transferredToday{1, 44}; ///< f32, the same
constexpr AppRegister tickets{3, 9};           ///< u32, the same
constexpr AppRegister tankCount{255, 0};       ///< u8, 1 to 18

} // namespace qd::OilTransferRegister
