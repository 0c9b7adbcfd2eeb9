#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// Copies between registers of any type. They call other apps, so no app's lock may be held.

namespace qd::operations {

/// A register's value in its own type.
struct Operand {
    RegType type = RegTypeInvalid;
    RegValueBuffer raw{};

    /// Follows references.
    static Operand read(RegAddr source);
    static Operand of(float value);

    /// 0 for a value that cannot be copied.
    float asFloat() const;
    /// Converted to the target's type. Records and values of 64 bits are not copied, and 0.0.0 is no target.
    void writeTo(RegAddr target) const;
};

constexpr RegAddr offsetBy(RegAddr first, u32 count)
{
    return {first.app, first.array, first.index + count};
}

void CopyRegister(RegAddr source, RegAddr target);
/// The highest index first, so that a block can move up within its array. Nothing without both addresses.
void CopyBlock(RegAddr source, RegAddr target, u16 count);
/// The same, clearing the sources that lie outside the target block.
void MoveBlock(RegAddr source, RegAddr target, u16 count);

} // namespace qd::operations
