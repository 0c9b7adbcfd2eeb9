#pragma once

#include "framework/RegisterTypes.h"

namespace qd {

/// Calls `use` with a zero of the C++ type that holds a number of that register type. False for any other type.
template <class Use>
bool withNumberType(RegType type, Use&& use)
{
    switch (canonicalType(type)) {
    case RegTypeSCHAR: use(s8{}); return true;
    case RegTypeUCHAR: use(u8{}); return true;
    case RegTypeSINT: use(s16{}); return true;
    case RegTypeUINT: use(u16{}); return true;
    case RegTypeSLONG: use(s32{}); return true;
    case RegTypeULONG: use(u32{}); return true;
    case RegTypeSINT64: use(s64{}); return true;
    case RegTypeUINT64: use(u64{}); return true;
    case RegTypeFLOAT: use(float{}); return true;
    case RegTypeDOUBLE: use(double{}); return true;
    default: return false;
    }
}

} // namespace qd
