#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The plunger app's registers, for the apps that shut its well in, hold it and reset it:
/// `PlungerRegister::x.in(slot)`. A header alone: there is nothing to link.

namespace qd::PlungerRegister {

constexpr AppRegister resetController{1, 8}; ///< u8, a command: not 0 resets a failed controller
constexpr AppRegister failReason{1, 15};     ///< u8, why the well was shut in; 1 the plunger failed to arrive
constexpr AppRegister openReason{1, 17};     ///< u8, why the well opens, while it holds
constexpr AppRegister state{1, 18};          ///< u8, 0 failed, 1 closing, 2 closed, 3 and on open
constexpr AppRegister scheduledHold{1, 80};  ///< u8, not 0 keeps the well closed until cleared

} // namespace qd::PlungerRegister
