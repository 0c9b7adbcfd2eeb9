#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The Coriolis run's registers, for the web and the pages that use them. A header alone: there is nothing to link.

namespace qd {

namespace CoriolisRunRegister {

constexpr AppRegister flowRegister{35, 0}; ///< address, the interface register of the mass of a second
constexpr AppRegister massSource{6, 15};   ///< u8, `MassSource`

} // namespace CoriolisRunRegister

/// Where a Coriolis run's mass of a second comes from. Only an interface app whose device has its serial link on
/// gives mass; otherwise the run counts the pulses of 4.3, and reads 0 without them.
enum class MassSource : u8 { Pulses = 0, Interface = 1, NoInterface = 2, SerialLinkOff = 3 };

} // namespace qd
