#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of an app's units table, which every app with selectable units has, indexed by row:
/// `UnitsRegister::label.next(row).in(slot)`. A header alone: there is nothing to link.

namespace qd {

namespace UnitsArray {
enum : u8 {
    labels = 11,
    labelAddresses = 12,
    codes = 16,
    prefixOn = 17,
    prefixCode = 18,
    pulsesFirst = 19,
    perPulse = 20,
    timeBaseOn = 21,
    timeBaseCode = 22,
    command = 23,
    table = 26,
};
} // namespace UnitsArray

namespace UnitsRegister {

constexpr AppRegister label{11, 0};        ///< text, of row 0, in its gauge form where the row is a gauge pressure
constexpr AppRegister labelAddress{12, 0}; ///< text, of row 0
constexpr AppRegister code{16, 0};         ///< u8, of row 0

} // namespace UnitsRegister

/// Of the units-conversion app: its channels, each an entry with a value in the unit of its label.
namespace ConversionRegister {
constexpr AppRegister channelCount{255, 255}; ///< u16
constexpr AppRegister entryName{8, 0};        ///< text, of channel 0; the others follow it
constexpr AppRegister entryValue{0, 0};       ///< f32, the same
constexpr AppRegister entryLabel{1, 0};       ///< text, the same
} // namespace ConversionRegister

} // namespace qd
