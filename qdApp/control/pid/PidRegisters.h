#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the PID control app, for the pages that show them. `PidRegister::x.in(slot)` is the address of the
/// app in that slot. A header alone: there is nothing to link.

namespace qd::PidRegister {

constexpr AppRegister inControl{250, 0};     ///< u8, 0 the primary loop, 1 the override
constexpr AppRegister control{250, 2};       ///< u8, 0 manual, 1 automatic
constexpr AppRegister setpoint{252, 0};      ///< f32, of the primary loop, in `processUnits`
constexpr AppRegister processValue{252, 19}; ///< f32, the same
constexpr AppRegister output{252, 23};       ///< f32, in `outputUnits`
constexpr AppRegister processUnits{253, 1};  ///< text
constexpr AppRegister outputUnits{253, 3};   ///< text

} // namespace qd::PidRegister

namespace qd {
/// The values of `PidRegister::control`.
enum class PidControl : u8 { Manual, Auto };
} // namespace qd
