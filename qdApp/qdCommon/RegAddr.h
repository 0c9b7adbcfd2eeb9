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

/// A register that every app of a kind has, wherever it is: its array and index. `in(slot)` makes the address.
///
/// An app publishes the registers that others use in a header of its own folder, `<App>Registers.h`, which needs
/// no more than this file. Each is one line, its type in the comment, so that the register documents and the pages
/// can be given the same names:
///
///     constexpr AppRegister holdAnalogValues{0, 3}; ///< u8
///     constexpr RegAddr stationId{0, 0, 4};         ///< text, of the system app, which is always in slot 0
struct AppRegister {
    u8 array;
    u16 index;

    constexpr RegAddr in(unsigned slot) const { return {slot, array, index}; }
    /// The register `offset` places further on, of a run of like ones.
    constexpr AppRegister next(unsigned offset) const { return {array, static_cast<u16>(index + offset)}; }
    constexpr bool operator==(const AppRegister&) const = default;
};

constexpr bool isNullRegAddr(RegAddr address)
{
    return address == RegAddr{};
}

} // namespace qd
