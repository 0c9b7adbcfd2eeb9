#pragma once

#include "platform/Bytes.h"

#include <array>

namespace qd {

constexpr size_t gasComponentCount = 21;

/// What a component is called in analyses and component tables. Up to `Ar` the code is also the component's index in
/// a `GasComposition`.
struct GasComponentCode {
    // clang-format off
    enum : u8 {
        N2, CO2, H2S, H2O, He, C1, C2, C3, nC4, iC4, nC5, iC5, nC6, nC7, nC8, nC9, nC10, O2, CO, H2, Ar,
        HexanesPlus = 22,
        neoC5 = 36,
        nC11 = 56, nC12, nC13, nC14, nC15,
        Unused = 0xFF,
    };
    // clang-format on
};

/// A component's index in the tables of AGA Report No. 8.
struct Aga8Order {
    enum : u8 { C1, N2, CO2, C2, C3, H2O, H2S, H2, CO, O2, iC4, nC4, iC5, nC5, nC6, nC7, nC8, nC9, nC10, He, Ar };
};

/// An analysis in mole percent, indexed by `GasComponentCode`.
using GasComposition = std::array<float, gasComponentCount>;
/// The same in someone else's storage, such as the first items of a longer analysis.
using CompositionView = std::span<const float, gasComponentCount>;

/// Mole fractions, indexed by `Aga8Order`.
template <class Real>
using Aga8Fractions = std::array<Real, gasComponentCount>;

/// The `Aga8Order` index of each entry of a `GasComposition`.
constexpr std::array<u8, gasComponentCount> aga8IndexOf{
    Aga8Order::N2,  Aga8Order::CO2, Aga8Order::H2S,  Aga8Order::H2O, Aga8Order::He,  Aga8Order::C1,  Aga8Order::C2,
    Aga8Order::C3,  Aga8Order::nC4, Aga8Order::iC4,  Aga8Order::nC5, Aga8Order::iC5, Aga8Order::nC6, Aga8Order::nC7,
    Aga8Order::nC8, Aga8Order::nC9, Aga8Order::nC10, Aga8Order::O2,  Aga8Order::CO,  Aga8Order::H2,  Aga8Order::Ar};

template <class Real>
constexpr Aga8Fractions<Real> toAga8Fractions(CompositionView percent)
{
    Aga8Fractions<Real> fractions{};
    for (size_t i = 0; i < gasComponentCount; ++i)
        fractions[aga8IndexOf[i]] = static_cast<Real>(percent[i]) * static_cast<Real>(0.01);
    return fractions;
}

} // namespace qd
