#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the pulse accumulator, for the pages that show them. Volumes are in the units that its K factor
/// gives. `PulseRegister::x.in(slot)` is the address of the app in that slot. A header alone: there is nothing to link.

namespace qd::PulseRegister {

constexpr AppRegister pulsesLastSecond{2, 2}; ///< u32
constexpr AppRegister volumeYesterday{3, 2};  ///< f32, of the previous contract day
constexpr AppRegister total{3, 3};            ///< f32, long-term
constexpr AppRegister volumeToday{3, 4};      ///< f32
constexpr AppRegister rate{3, 8};             ///< f32, per hour, of the last window

} // namespace qd::PulseRegister
