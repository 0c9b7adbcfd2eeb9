#include "framework/RegisterTypes.h"

#include "qdCommon/Text.h"

#include <charconv>
#include <fmt/core.h>

namespace qd {
namespace {

struct TypeFacts {
    RegType handledAs;
    u32 width;
    std::string_view name;
};

/// By code.
constexpr TypeFacts typeFacts[] = {
    {RegTypeUCHAR, 1, "RegTypeBOOL"},
    {RegTypeSCHAR, 1, "RegTypeSCHAR"},
    {RegTypeUCHAR, 1, "RegTypeUCHAR"},
    {RegTypeSINT, 2, "RegTypeSINT"},
    {RegTypeUINT, 2, "RegTypeUINT"},
    {RegTypeSLONG, 4, "RegTypeSLONG"},
    {RegTypeULONG, 4, "RegTypeULONG"},
    {RegTypeFLOAT, 4, "RegTypeFLOAT"},
    {RegTypeSTRING, regValueSize, "RegTypeSTRING"},
    {RegTypeRECORD, 0, ""},
    {RegTypeREGISTER, sizeof(RegAddr), "RegTypeREGISTER"},
    {RegTypeFLOAT, 4, ""},
    {RegTypeFLOAT, 4, ""},
    {RegTypeULONG, 4, ""},
    {RegTypeUCHAR, 1, ""},
    {RegTypeUCHAR, 1, ""},
    {RegTypeSTATUSFLOAT, sizeof(StatusFloat), ""},
    {RegTypeSINT64, 8, "RegTypeSINT64"},
    {RegTypeUINT64, 8, "RegTypeUINT64"},
    {RegTypeDOUBLE, 8, "RegTypeDOUBLE"},
};

TypeFacts factsOf(RegType type)
{
    if (type >= 0 && type < std::ssize(typeFacts))
        return typeFacts[type];
    if (type == RegTypeBLOCK)
        return {type, sizeof(u32), ""};
    return {type, 0, type == RegTypeInvalid ? "RegTypeInvalid" : type == RegTypeLONGTIME ? "RegTypeLONGTIME" : ""};
}

} // namespace

RegType canonicalType(RegType type)
{
    return factsOf(type).handledAs;
}

u32 regTypeWidth(RegType type)
{
    return factsOf(type).width;
}

std::string_view regTypeName(RegType type)
{
    return factsOf(type).name;
}

std::optional<RegAddr> parseDottedAddress(std::string_view text)
{
    // Digits only: no sign, no space, nothing after the index, so that a mistyped address never reads another.
    constexpr unsigned largest[] = {0xFF, 0xFF, 0xFFFF};
    unsigned numbers[std::size(largest)];
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (size_t i = 0; i < std::size(largest); ++i) {
        if (i > 0 && (at == end || *at++ != '.'))
            return std::nullopt;
        if (at == end || *at < '0' || *at > '9')
            return std::nullopt;
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || numbers[i] > largest[i])
            return std::nullopt;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return RegAddr(numbers[0], numbers[1], numbers[2]);
}

std::string formatDottedAddress(RegAddr address)
{
    return fmt::format("{}.{}.{}", address.app, address.array, +address.index);
}

} // namespace qd
