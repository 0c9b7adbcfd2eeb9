#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of a trend app, and of the analysis trend app, for the pages that show them.
/// `TrendRegister::x.in(slot)` is the address of the app in that slot. A header alone: there is nothing to link.

namespace qd::TrendRegister {

constexpr AppRegister trendCount{240, 0};       ///< u8
constexpr AppRegister trendDescription{242, 0}; ///< text, of the first trend; the others follow it
constexpr AppRegister trendItems{243, 0};       ///< u8, values of the first trend
constexpr AppRegister trendCapacity{244, 0};    ///< u32, records that the first trend keeps

} // namespace qd::TrendRegister
