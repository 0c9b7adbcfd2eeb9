/*
 * Lets the tests write a gas as a few slot and percentage pairs, run it through the engine, and
 * compare results as plain numbers.
 */
#pragma once

#include "gasprops/nist14/Nist14.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>

namespace qd::test {

// The values are array positions, in the analysis and in the components of the results alike, so
// their order is fixed.
enum Slot { N2, CO2, H2S, H2O, He, C1, C2, C3, nC4, iC4, nC5, iC5, C6, C7, C8, C9, C10, O2, CO, H2, Ar, Spare };

using Analysis = std::array<double, nist14InputSlots>;

constexpr Analysis analysisOf(std::initializer_list<std::pair<Slot, double>> percentages)
{
    Analysis analysis{};
    for (const auto& [slot, percent] : percentages)
        analysis[slot] = percent;
    return analysis;
}

/// The results of a call that has to succeed.
inline Nist14Results propertiesOf(const Analysis& analysis, double kelvin, double bar)
{
    Nist14Results results{};
    EXPECT_EQ(computeNist14Properties(kelvin, bar, analysis, results), Nist14Status::Ok)
        << kelvin << " K, " << bar << " bar";
    return results;
}

using ResultValues = std::array<double, sizeof(Nist14Results) / sizeof(double)>;

inline ResultValues valuesOf(const Nist14Results& results)
{
    return std::bit_cast<ResultValues>(results);
}

inline testing::AssertionResult withinPercent(double actual, double expected, double percent)
{
    // Relative to the expected value, which must not be 0. A NaN fails, because its comparison is
    // false.
    const double deviation = 100 * (actual / expected - 1);
    if (std::abs(deviation) <= percent)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is " << deviation << " % from " << expected;
}

} // namespace qd::test
