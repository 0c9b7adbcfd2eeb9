#pragma once

#include "platform/Bytes.h"

namespace qd {

/// A register's address, written "app.array.index". 0.0.0 means no register.
struct [[gnu::packed]] RegAddr {
    u8 app;
    u8 array;
    u16 index;

    RegAddr() = default;
    constexpr RegAddr(unsigned slot, unsigned arrayNumber, unsigned element)
        : app(static_cast<u8>(slot)), array(static_cast<u8>(arrayNumber)), index(static_cast<u16>(element))
    {
    }
    constexpr bool operator==(const RegAddr&) const = default;
};
static_assert(sizeof(RegAddr) == 4);

constexpr bool isNullRegAddr(RegAddr address)
{
    return address == RegAddr{};
}

} // namespace qd
