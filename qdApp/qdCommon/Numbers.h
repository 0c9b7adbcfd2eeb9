#pragma once

#include <concepts>
#include <limits>

namespace qd {

/// The one conversion from floating point to integer: toward zero, held at the integer's limits, and 0 for NaN.
template <std::integral Integer, std::floating_point Real>
constexpr Integer truncateTo(Real value)
{
    using Limits = std::numeric_limits<Integer>;
    if (value != value)
        return 0;
    if (value <= static_cast<Real>(Limits::min()))
        return Limits::min();
    if (value >= static_cast<Real>(Limits::max()))
        return Limits::max();
    return static_cast<Integer>(value);
}

} // namespace qd
