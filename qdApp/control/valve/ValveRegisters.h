#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The valve control app's registers, for the apps that take the valve over: `ValveRegister::x.in(slot)`. A header
/// alone: there is nothing to link.

namespace qd::ValveRegister {

constexpr AppRegister command{0, 7};         ///< u8, 0 to 12, which the valve app maps to a `ValveCommand`; 255 another
constexpr AppRegister meterRun{0, 8};        ///< u8, the slot of the meter run whose values the valve follows
constexpr AppRegister features{1, 0};        ///< u16, the feature word: the valve is enabled, and who commands it
constexpr AppRegister mode{1, 2};            ///< u16, the mode word: the command, and where the valve lies
constexpr AppRegister analogPosition{1, 18}; ///< u16, 0.01 %, of an analog valve
constexpr AppRegister flowSetpoint{2, 14};   ///< f32, the rate that the valve controls to
/// The meter run's values as the valve last read them, in the run's units.
constexpr AppRegister staticPressure{2, 18};       ///< f32
constexpr AppRegister differentialPressure{2, 19}; ///< f32
constexpr AppRegister flowRate{2, 33};             ///< f32

} // namespace qd::ValveRegister
