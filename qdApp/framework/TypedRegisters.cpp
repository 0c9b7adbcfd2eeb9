/*
 * Reads and writes a register as the C++ type the caller asks for, converting to and from the type
 * the register itself holds. A read fetches raw bytes together with their type, follows references
 * until a plain value turns up, and converts that. A write works the other way round: it first
 * walks the references to the final address, then encodes the value for the type found there.
 * Reads hold 64-bit integers at the target's limits, while writes mostly keep the low bits. The
 * explicit instantiations at the end fix the types that other source files can link against.
 */
#include "framework/NumberTypes.h"
#include "framework/Registers.h"
#include "qdCommon/Numbers.h"
#include "qdCommon/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace qd {
namespace {

/// References that lead in a circle are given up after this many.
constexpr int longestReferenceChain = 16;

template <class T>
using Limits = std::numeric_limits<T>;
template <class T>
constexpr bool isText = std::is_same_v<T, RegText>;

/// Signed bytes are read and written as unsigned ones.
RegType handledAs(RegType type)
{
    // The byte 0xFF therefore reads as 255, not as -1.
    return type == RegTypeSCHAR ? RegTypeUCHAR : canonicalType(type);
}

/// Integers keep their low bits. Floating point is first cut to 32 bits, or to 64 for a target that wide.
template <class To, class From>
To narrowed(From value)
{
    // Targets below 32 bits take two steps: 300.0 for a u8 is first cut to the u32 300, whose low
    // byte gives 44. Between the 64-bit types, a u64 above the s64 maximum stops at that maximum
    // instead of turning negative.
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To> && sizeof(To) < sizeof(u32))
        return static_cast<To>(truncateTo<std::conditional_t<std::is_signed_v<To>, s32, u32>>(value));
    else if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>)
        return truncateTo<To>(value);
    else if constexpr (std::is_same_v<From, u64> && std::is_same_v<To, s64>)
        return static_cast<s64>(std::min<u64>(value, Limits<s64>::max()));
    else
        return static_cast<To>(value);
}

/// Readers hold values of 64 bits at their own limits; a negative integer read as unsigned still keeps its low bits.
template <class To, class From>
To readAs(From value)
{
    // Applies when a 64-bit source meets a narrower target. A double bound for a float is clamped
    // to the finite float range before the cast.
    if constexpr (sizeof(From) == sizeof(u64) && sizeof(To) < sizeof(u64)) {
        if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>)
            return truncateTo<To>(value);
        else if constexpr (std::is_floating_point_v<From>)
            return static_cast<To>(std::clamp<From>(value, Limits<To>::lowest(), Limits<To>::max()));
        else if constexpr (std::is_integral_v<To>) {
            // The std::cmp functions compare by mathematical value, whatever the signedness of the
            // two sides. An s64 of 70000 read as u16 gives 65535 here.
            if (std::cmp_greater(value, Limits<To>::max()))
                return Limits<To>::max();
            // Limited to signed targets, so -70000 read as s16 gives -32768, whereas -1 read as
            // u16 passes on to the cast below and gives 65535.
            if (std::is_signed_v<To> && std::cmp_less(value, Limits<To>::min()))
                return Limits<To>::min();
        }
    }
    // Sources of 32 bits or fewer come straight here and wrap: an s32 of 70000 read as u16 gives
    // 4464.
    return narrowed<To>(value);
}

// A u64 needs the unsigned parser for its upper half. A u32 goes through the 64-bit signed parser,
// so that text such as 4000000000 is not limited by a signed 32-bit range.
template <class To>
To parsedAs(std::string_view text)
{
    if constexpr (std::is_floating_point_v<To>)
        return static_cast<To>(parseDouble(text));
    else if constexpr (std::is_same_v<To, u64>)
        return parseUnsigned64(text);
    else if constexpr (std::is_same_v<To, s64> || std::is_same_v<To, u32>)
        return static_cast<To>(parseInt64(text));
    else
        return static_cast<To>(parseInt(text));
}

/// As printf's "%d", "%g" or "%f" would.
template <class From>
RegText formatted(From value, [[maybe_unused]] std::chars_format format)
{
    // Six significant digits in the general format, six decimals in the fixed one: 1234567.0
    // becomes 1.23457e+06 or 1234567.000000.
    constexpr int digits = 6;
    // std::to_chars writes no terminator. The zero fill ends the text, and the last character is
    // kept out of the range it may write to.
    RegText text{};
    char* const last = std::end(text.chars) - 1;
    if constexpr (std::is_floating_point_v<From>)
        std::to_chars(text.chars, last, static_cast<double>(value), format, digits);
    else
        std::to_chars(text.chars, last, value);
    return text;
}

/// A number written into a text register has six decimals, unless it is too large for its digits to mean anything.
template <class From>
RegText writtenAsText(From value)
{
    // Beyond these bounds the general format takes over: a float of 12.5 is written as 12.500000,
    // one of 1500000 as 1.5e+06. Integers reach the same test, but formatted() ignores the format
    // for them.
    constexpr double largestFixed = std::is_same_v<From, float> ? 999999.9 : 99999999999999.9;
    const bool large = std::abs(static_cast<double>(value)) > largestFixed;
    return formatted(value, large ? std::chars_format::general : std::chars_format::fixed);
}

template <class T>
T converted(RegType type, const RegValueBuffer& raw)
{
    // Stays zero or empty when the type is neither text nor a number.
    T result{};
    if (type == RegTypeSTRING) {
        if constexpr (isText<T>)
            result = textIn(raw);
        else
            result = parsedAs<T>(textIn(raw));
    }
    // A status float is read as a plain float, which drops its status.
    withNumberType(type == RegTypeSTATUSFLOAT ? RegTypeFLOAT : handledAs(type), [&]<class From>(From) {
        if constexpr (isText<T>)
            result = formatted(load<From>(raw), std::chars_format::general);
        else
            result = readAs<T>(load<From>(raw));
    });
    return result;
}

/// The value that `first` read, or that of the register that it refers to, and so on. False when there is none.
template <class T>
bool followed(RegType type, RegValueBuffer& raw, T& value)
{
    // The first pass looks at the value already in `raw`, so 16 further registers can be read
    // before the chain is given up. On failure `value` keeps what the caller had in it.
    for (int hop = 0; hop <= longestReferenceChain; ++hop) {
        if (type == RegTypeInvalid)
            break;
        if (type != RegTypeREGISTER) {
            value = converted<T>(type, raw);
            return true;
        }
        // The last pass may only convert. The address is taken out of `raw` before the read fills
        // the same buffer again.
        if (hop < longestReferenceChain)
            type = readRegisterRaw(load<RegAddr>(raw), raw);
    }
    return false;
}

} // namespace

template <class T>
bool readRegisterInto(RegAddr address, T& value)
{
    RegValueBuffer raw;
    return followed(readRegisterRaw(address, raw), raw, value);
}

template <class T>
bool readRegisterInto(ResolvedRegister& resolved, T& value)
{
    RegValueBuffer raw;
    // Only the first read goes through `resolved`; registers that it refers to are read by
    // address.
    return followed(resolved.readRaw(raw), raw, value);
}

StatusFloat readRegisterAsStatusFloat(RegAddr address)
{
    RegValueBuffer raw;
    const RegType type = readRegisterRaw(address, raw);
    if (type == RegTypeInvalid || type == RegTypeSTATUSFLOAT)
        return load<StatusFloat>(raw);
    // A register without a status of its own counts as good. That includes a reference, whose
    // target is read as a bare number.
    return {type == RegTypeREGISTER ? regFloat(load<RegAddr>(raw)) : converted<float>(type, raw), StatusFloat::good};
}

template <class T>
u32 writeRegisterFrom(RegAddr address, T value)
{
    RegType type = getRegisterType(address.app, address.array);
    // Each hop overwrites `address` with the reference stored there, so after the loop it names
    // the register to write. A failed read, a null reference or a chain of more than 16 returns 0
    // before anything is written.
    for (int hop = 0; type == RegTypeREGISTER; ++hop) {
        if (hop == longestReferenceChain || readRegister(address, writableBytesOf(address)) == 0 ||
            isNullRegAddr(address))
            return 0;
        type = getRegisterType(address.app, address.array);
    }

    RegValueBuffer raw{};
    // Numbers are encoded with narrowed(), not readAs(): an s64 of 70000 written to a u16 register
    // stores 4464, although reading such a value as u16 would give 65535.
    const bool isNumber = withNumberType(handledAs(type), [&]<class To>(To) {
        if constexpr (isText<T>)
            store(raw, parsedAs<To>(value));
        else
            store(raw, narrowed<To>(value));
    });
    // Types that are neither numbers nor text are refused with 0, the same result as for a broken
    // reference.
    if (!isNumber && type != RegTypeSTRING)
        return 0;
    if constexpr (isText<T>)
        return writeRegister(address, isNumber ? raw : bytesOf(value));
    else
        return writeRegister(address, isNumber ? raw : bytesOf(writtenAsText(value)));
}

// Converts bytes that the caller has already fetched; the address serves only to look up their
// type.
float registerValueToFloat(RegAddr address, ConstBytes raw)
{
    const RegType type = getRegisterType(address.app, address.array);
    float result = 0;
    withNumberType(type == RegTypeSTATUSFLOAT ? RegTypeFLOAT : type, [&]<class From>(From) {
        // Wider numbers, such as doubles and 64-bit integers, leave the result at 0.
        if constexpr (sizeof(From) <= sizeof(float))
            result = static_cast<float>(load<From>(raw));
    });
    return result;
}

// A type in a declaration cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QD_TYPED_ACCESS(T)                                                                                             \
    template bool readRegisterInto<T>(RegAddr, T&);                                                                    \
    template bool readRegisterInto<T>(ResolvedRegister&, T&);                                                          \
    template u32 writeRegisterFrom<T>(RegAddr, T);
// NOLINTEND(bugprone-macro-parentheses)
QD_TYPED_ACCESS(u8)
QD_TYPED_ACCESS(s16)
QD_TYPED_ACCESS(u16)
QD_TYPED_ACCESS(s32)
QD_TYPED_ACCESS(u32)
QD_TYPED_ACCESS(s64)
QD_TYPED_ACCESS(u64)
QD_TYPED_ACCESS(float)
QD_TYPED_ACCESS(double)
QD_TYPED_ACCESS(RegText)

} // namespace qd
