#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The pad controller's registers, for the apps and the web that read its wells and groups:
/// `PadRegister::x.in(slot)`. Well n and group n, from 0, lie `stride * n` further on. A header alone.

namespace qd::PadRegister {

constexpr u16 stride = 100;

constexpr AppRegister padName{0, 0};        ///< text, of the pad itself
constexpr AppRegister wellCount{1, 1};      ///< u8
constexpr AppRegister groupCount{1, 2};     ///< u8
constexpr AppRegister wellName{0, 101};     ///< text, of the first well
constexpr AppRegister groupName{0, 102};    ///< text, of the first group
constexpr AppRegister wellGroup{0, 103};    ///< text, the name of the first well's group
constexpr AppRegister plungerState{1, 118}; ///< u8, of the first well's plunger

} // namespace qd::PadRegister

namespace qd::pad {
/// The values of `PadRegister::plungerState`.
enum class WellStatus : u8 { Disabled, Ready, Open, Neither };
} // namespace qd::pad
