#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// The values that a trend samples. Each is four bytes whose meaning a TrendType gives.

namespace qd {

/// Files may hold other codes: such a value has no size, equals any other and converts to 0.
enum class TrendType : u8 {
    S8 = 0,
    U8 = 1,
    S16 = 2,
    U16 = 3,
    S32 = 4,
    U32 = 5,
    Float = 6,
    Bit = 7, ///< sampled, but not stored in records
    Long = 8,
    Real = 128,
    Time = 240,
};

/// A narrow value lies in the low bytes.
struct TrendValue {
    u32 bits = 0;

    static TrendValue of(float value) { return {std::bit_cast<u32>(value)}; }
    float asFloat() const { return std::bit_cast<float>(bits); }
};

/// Bytes in a record.
u32 trendSize(TrendType type);
/// The type of the register that shows such a value; RegTypeBOOL for one that has no size.
RegType trendRegisterType(TrendType type);
/// Nothing for a register that a trend cannot sample.
std::optional<TrendType> trendTypeOfRegister(RegType type);

/// Integers keep their low bits; a float is cut toward zero first.
TrendValue trendConvert(TrendValue value, TrendType from, TrendType to);
float trendToFloat(TrendValue value, TrendType type);

/// -1, 0 or 1.
int trendCompare(TrendValue a, TrendValue b, TrendType type);
TrendValue trendMin(TrendValue a, TrendValue b, TrendType type);
TrendValue trendMax(TrendValue a, TrendValue b, TrendType type);
/// Of bits: set where the two agree.
TrendValue trendDifference(TrendValue a, TrendValue b, TrendType type);
/// The sum is a float whatever the sample's type, except that bits are added without carry.
TrendValue trendAdd(TrendValue sample, TrendValue sum, TrendType type);

} // namespace qd
