#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The host interface app's registers, for the web and the pages that use them. A header alone: there is nothing to
/// link.

namespace qd {

namespace HostRegister {

constexpr AppRegister name{0, 0};       ///< text, at most 31 characters; empty is the type's name
constexpr AppRegister station{0, 1};    ///< text, at most 31 characters
constexpr AppRegister partNumber{0, 2}; ///< text, at most 64 characters; the app's own at first

} // namespace HostRegister

} // namespace qd
