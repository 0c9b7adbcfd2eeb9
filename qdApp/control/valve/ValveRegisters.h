#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The valve control app's registers, for the apps that take the valve over: `ValveRegister::x.in(slot)`. A header
/// alone: there is nothing to link.

namespace qd::ValveRegister {

constexpr AppRegister features{1, 0};        ///< u16, the feature word: the valve is enabled, and who commands it
constexpr AppRegister mode{1, 2};            ///< u16, the mode word: the command, and where the valve lies
constexpr AppRegister analogPosition{1, 18}; ///< u16, 0.01 %, of an analog valve
constexpr AppRegister flowSetpoint{2, 14};   ///< f32, the rate that the valve controls to

} // namespace qd::ValveRegister
