/*
 * Converts, compares and combines sampled values according to their type codes, without any state
 * of its own. A table with a row for every possible code gives form, width and register type.
 * Integer work passes through `s64`: `widened` reads the value with its sign and `narrowed` cuts
 * the result back to the type's width, while floats are handled apart.
 */
#include "measurement/TrendValues.h"

#include "qdCommon/Numbers.h"

namespace qd {
namespace {

enum class Form : u8 { Unknown, Signed, Unsigned, Float };

struct TypeFacts {
    Form form = Form::Unknown;
    u8 width = 0;
    RegType registerType = RegTypeBOOL;
};

// Has 256 rows so that any byte read from a file can index it. Codes not set here keep the
// defaults, whose width of 0 makes their value 0.
constexpr auto factsByCode = [] {
    std::array<TypeFacts, 256> facts;
    const auto row = [&facts](TrendType type) -> TypeFacts& { return facts[static_cast<u8>(type)]; };
    row(TrendType::S8) = {Form::Signed, 1, RegTypeSCHAR};
    row(TrendType::U8) = {Form::Unsigned, 1, RegTypeUCHAR};
    row(TrendType::S16) = {Form::Signed, 2, RegTypeSINT};
    row(TrendType::U16) = {Form::Unsigned, 2, RegTypeUINT};
    row(TrendType::S32) = {Form::Signed, 4, RegTypeSLONG};
    row(TrendType::U32) = row(TrendType::Long) = row(TrendType::Time) = {Form::Unsigned, 4, RegTypeULONG};
    row(TrendType::Float) = row(TrendType::Real) = {Form::Float, 4, RegTypeFLOAT};
    // The width of 1 serves the arithmetic only; `trendSize` answers 0 for this type.
    row(TrendType::Bit) = {Form::Signed, 1, RegTypeBOOL};
    return facts;
}();

const TypeFacts& factsOf(TrendType type)
{
    return factsByCode[static_cast<u8>(type)];
}

bool isFloat(TrendType type)
{
    return factsOf(type).form == Form::Float;
}

TrendValue narrowed(s64 integer, TrendType type)
{
    // -2 as S16 becomes 65534. The mask is formed in `s64` because a width of 4 shifts by 32, and
    // a width of 0 gives an empty mask.
    return {static_cast<u32>(integer & ((s64{1} << 8 * factsOf(type).width) - 1))};
}

/// Of a type that is not a float.
s64 widened(TrendValue value, TrendType type)
{
    const TypeFacts& facts = factsOf(type);
    const s64 low = narrowed(value.bits, type).bits;
    const s64 range = s64{1} << 8 * facts.width;
    // The upper half of the range stands for negative numbers: an S8 of 254 is 254 - 256 = -2.
    return facts.form == Form::Signed && low >= range / 2 ? low - range : low;
}

template <class T>
int order(T a, T b)
{
    // A NaN is neither above nor below anything, so it compares as 0, like an equal value.
    return (a > b) - (a < b);
}

} // namespace

u32 trendSize(TrendType type)
{
    return type == TrendType::Bit ? 0 : factsOf(type).width;
}

RegType trendRegisterType(TrendType type)
{
    return factsOf(type).registerType;
}

std::optional<TrendType> trendTypeOfRegister(RegType type)
{
    const RegType plain = type == RegTypeSTATUSFLOAT ? RegTypeFLOAT : canonicalType(type);
    using enum TrendType;
    // Several types share a register type. Those listed here win, so a float register gives
    // `Float` and not `Real`, and an unsigned long `U32` and not `Long` or `Time`.
    for (const TrendType candidate : {Float, U8, U16, U32, S8, S16, S32})
        if (trendRegisterType(candidate) == plain)
            return candidate;
    return std::nullopt;
}

float trendToFloat(TrendValue value, TrendType type)
{
    // Integers beyond 24 bits are rounded: 16777217 becomes 16777216.
    return isFloat(type) ? value.asFloat() : static_cast<float>(widened(value, type));
}

TrendValue trendConvert(TrendValue value, TrendType from, TrendType to)
{
    if (isFloat(to))
        return TrendValue::of(trendToFloat(value, from));
    // Any value but 0 sets the bit. This must come before the integer paths, which would cut 0.5
    // to 0.
    if (to == TrendType::Bit && from != to)
        return {trendToFloat(value, from) != 0};
    if (!isFloat(from))
        return narrowed(widened(value, from), to);
    if (factsOf(to).form == Form::Signed)
        return narrowed(truncateTo<s32>(value.asFloat()), to);
    // Goes through `u32` because 3000000000 would not fit `s32`.
    return narrowed(truncateTo<u32>(value.asFloat()), to);
}

int trendCompare(TrendValue a, TrendValue b, TrendType type)
{
    return isFloat(type) ? order(a.asFloat(), b.asFloat()) : order(widened(a, type), widened(b, type));
}

TrendValue trendMin(TrendValue a, TrendValue b, TrendType type)
{
    // Keeps `a` on a tie, as `trendMax` does, and so also when either float is a NaN.
    return trendCompare(a, b, type) <= 0 ? a : b;
}

TrendValue trendMax(TrendValue a, TrendValue b, TrendType type)
{
    return trendCompare(a, b, type) >= 0 ? a : b;
}

TrendValue trendDifference(TrendValue a, TrendValue b, TrendType type)
{
    if (isFloat(type))
        return TrendValue::of(a.asFloat() - b.asFloat());
    // Integers wrap within their width: 3 - 5 is 254 as U8, and the same bits read as -2 in S8.
    return narrowed(type == TrendType::Bit ? ~b.bits ^ a.bits : a.bits - b.bits, type);
}

// `sum` must be 0 or an earlier result, not a sample: its bits are read as a float. All bits 0 is
// a valid start for both branches, being 0.0 as well.
TrendValue trendAdd(TrendValue sample, TrendValue sum, TrendType type)
{
    if (type == TrendType::Bit)
        return {sample.bits ^ sum.bits};
    return TrendValue::of(trendToFloat(sample, type) + sum.asFloat());
}

} // namespace qd
