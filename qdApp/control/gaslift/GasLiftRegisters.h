#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the gas lift app, for the pages that show them. `GasLiftRegister::x.in(slot)` is the address of the
/// app in that slot. A header alone: there is nothing to link.

namespace qd::GasLiftRegister {

constexpr AppRegister state{0, 5};           ///< text
constexpr AppRegister mode{1, 0};            ///< u32
constexpr AppRegister rateUnits{1, 13};      ///< u32, the unit of the rates below
constexpr AppRegister productionRate{3, 3};  ///< f32
constexpr AppRegister injectionRate{3, 8};   ///< f32
constexpr AppRegister criticalRate{3, 16};   ///< f32
constexpr AppRegister injectionValve{3, 34}; ///< f32, %, the injection valve's position

} // namespace qd::GasLiftRegister
