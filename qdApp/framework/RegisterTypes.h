#pragma once

#include "qdCommon/Fields.h"
#include "qdCommon/RegAddr.h"

#include <array>
#include <optional>
#include <string>

namespace qd {

/// The data type of a register array. The codes go into event records and over the wire.
enum RegType : int {
    RegTypeInvalid = -1,
    RegTypeBOOL = 0,
    RegTypeSCHAR = 1,
    RegTypeUCHAR = 2,
    RegTypeSINT = 3,
    RegTypeUINT = 4,
    RegTypeSLONG = 5,
    RegTypeULONG = 6,
    RegTypeFLOAT = 7,
    RegTypeSTRING = 8,
    RegTypeRECORD = 9,
    RegTypeREGISTER = 10, ///< the address of another register, which typed readers and writers follow
    RegTypeSTATUSFLOAT = 16,
    RegTypeSINT64 = 17,
    RegTypeUINT64 = 18,
    RegTypeDOUBLE = 19,
    RegTypeLONGTIME = 253,
    RegTypeBLOCK = 255, ///< a handle that only its app can make sense of
};

constexpr size_t regValueSize = 65;

/// Room for the value of any register that is not a record.
using RegValueBuffer = std::array<u8, regValueSize>;
using RegText = FixedText<regValueSize>;

/// A measured value with the status word of its source.
struct [[gnu::packed]] StatusFloat {
    static constexpr u16 good = 0x0001;

    float value;
    u16 status;

    constexpr bool isGood() const { return (status & good) != 0; }
};
static_assert(sizeof(StatusFloat) == 6);

/// The unit in which an app reports one quantity: a row of its units table, in memory and in its files.
struct [[gnu::packed]] UnitsRow {
    u8 row;
    u8 unitClass;
    u8 unitCode;
    u16 flags;
    u16 reserved;
};
static_assert(sizeof(UnitsRow) == 7);

/// The type code of a C++ type; a record for what is neither number, text nor address.
template <class T>
constexpr RegType regTypeOf()
{
    if constexpr (std::is_enum_v<T>)
        return regTypeOf<std::underlying_type_t<T>>();
    else if constexpr (requires { typename T::Word; })
        return regTypeOf<typename T::Word>();
    else if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == sizeof(float) ? RegTypeFLOAT : RegTypeDOUBLE;
    else if constexpr (std::is_integral_v<T>) {
        constexpr RegType bySize[][2] = {{RegTypeUCHAR, RegTypeSCHAR},
                                         {RegTypeUINT, RegTypeSINT},
                                         {RegTypeULONG, RegTypeSLONG},
                                         {RegTypeUINT64, RegTypeSINT64}};
        return bySize[std::bit_width(sizeof(T)) - 1][std::is_signed_v<T>];
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return RegTypeSTRING;
    else if constexpr (std::is_same_v<T, RegAddr>)
        return RegTypeREGISTER;
    else if constexpr (std::is_same_v<T, StatusFloat>)
        return RegTypeSTATUSFLOAT;
    else
        return RegTypeRECORD;
}

/// The type that a code is handled as: BOOL and the spare codes 11 to 15 stand for others.
RegType canonicalType(RegType type);

/// Bytes in a value of the type; 0 for records and for codes without a meaning.
u32 regTypeWidth(RegType type);

/// "RegTypeFLOAT" and so on; empty for a code that has no name.
std::string_view regTypeName(RegType type);

/// "10.7.19". Nothing unless the text begins with three numbers in range, joined by dots.
std::optional<RegAddr> parseDottedAddress(std::string_view text);
std::string formatDottedAddress(RegAddr address);

/// A request that refers to memory, such as an upload into a reply buffer. It travels by `requestRegister`, typed and
/// within the process, never as bytes; the app that serves it asks for its class with dynamic_cast.
struct RegisterRequest {
    virtual ~RegisterRequest() = default;
};

} // namespace qd
