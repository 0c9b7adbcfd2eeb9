#pragma once

#include <cstdint>

namespace qd {

/// Outcome of a property calculation: a word of bits, of which one call may set several.
enum class Nist14Status : uint32_t {
    Ok = 0,

    // The call ended and wrote no result.
    OutOfRange = 0x001,   ///< temperature or pressure outside the limits, or a component would freeze out of the
                          ///< feed or out of a liquid that condenses from it
    NoComponents = 0x002, ///< no supported component has a positive fraction
    NoPhaseState = 0x020, ///< the equilibrium ratios fit neither one phase nor two

    // Warnings: the results were written from the values reached.
    EquivalentStateNotFound = 0x004, ///< the mapping onto the reference fluid did not settle on a physical state
    FlashNotConverged = 0x010,
    LiquidFractionNotConverged = 0x040, ///< a Rachford-Rice solution ran out of steps
    DensityNotConverged = 0x080,
    SaturationSingular = 0x100,
};

constexpr Nist14Status& operator|=(Nist14Status& status, Nist14Status bits)
{
    return status = static_cast<Nist14Status>(static_cast<uint32_t>(status) | static_cast<uint32_t>(bits));
}

/// True when any of the bits is set.
constexpr bool has(Nist14Status status, Nist14Status bits)
{
    return (static_cast<uint32_t>(status) & static_cast<uint32_t>(bits)) != 0;
}

/// True when the call that returned this status wrote its results, with or without warnings.
constexpr bool hasResults(Nist14Status status)
{
    using enum Nist14Status;
    return !has(status, OutOfRange) && !has(status, NoComponents) && !has(status, NoPhaseState);
}

} // namespace qd
