/*
 * Keeps a run's mass, pressure and density sums by period, and widens the single-precision blocks
 * of older files to the present ones. A roll copies the current sums to the previous ones and
 * leaves them standing, so a reset must follow before the next period adds to them. The month
 * masses lie outside these groups and are left to the run.
 */
#include "sumeters/SuBlocks.h"

#include <algorithm>

namespace qd {
namespace {

// The groups are pairs of two different types, so `act` must be generic. A value outside the enum
// does nothing.
template <class Act>
void withGroup(SuSums& sums, TotalsGroup group, Act act)
{
    switch (group) {
    case TotalsGroup::FlowPeriod: return act(sums.flowPeriod);
    case TotalsGroup::Minute: return act(sums.minute);
    case TotalsGroup::CalcPeriod: return act(sums.calcPeriod);
    case TotalsGroup::LogPeriod: return act(sums.logPeriod);
    case TotalsGroup::Day: return act(sums.day);
    }
}

Rolling<SuTotalsExtension> widen(const Rolling<LegacySuExtension>& legacy)
{
    const auto& [current, previous] = legacy;
    return {{current.firstSum, current.barometricPressure, current.count, 0},
            {previous.firstSum, previous.barometricPressure, previous.count, 0}};
}

Rolling<SuPeriodGroup> widen(const Rolling<LegacySuPeriodGroup>& legacy)
{
    return {WidenLegacyFactorBlock(legacy.current), WidenLegacyFactorBlock(legacy.previous)};
}

} // namespace

void SuSums::reset(TotalsGroup group)
{
    withGroup(*this, group, [](auto& sums) { sums.current = {}; });
}

void SuSums::resetPrevious(TotalsGroup group)
{
    withGroup(*this, group, [](auto& sums) { sums.previous = {}; });
}

void SuSums::roll(TotalsGroup group)
{
    withGroup(*this, group, [](auto& sums) { sums.previous = sums.current; });
}

SuPeriodGroup WidenLegacyFactorBlock(const LegacySuPeriodGroup& legacy)
{
    const auto [mass, barometricPressure, baseDensity, flowingDensity] = legacy.sums;
    // The count enters the union through its first member, so its 32 bits arrive unchanged.
    SuPeriodGroup group{mass, barometricPressure, baseDensity, flowingDensity, {legacy.count}, 0, {}};
    std::ranges::copy(legacy.further, group.further);
    return group;
}

SuTotals widen(const BasicSuTotals<float>& legacy)
{
    // 96 / 8 = 12 values, taken by position: both structs must stay plain rows of one real type in
    // the same order.
    constexpr size_t count = sizeof(SuTotals) / sizeof(double);
    std::array<double, count> wide;
    std::ranges::copy(std::bit_cast<std::array<float, count>>(legacy), wide.begin());
    return std::bit_cast<SuTotals>(wide);
}

SuSums widen(const LegacySuSums& legacy)
{
    // Two floats for the current month, followed by two for the previous one.
    const float* const month = legacy.monthMass;
    return {.flowPeriod = widen(legacy.flowPeriod),
            .minute = widen(legacy.minute),
            .calcPeriod = widen(legacy.calcPeriod),
            .logPeriod = widen(legacy.logPeriod),
            .day = widen(legacy.day),
            .monthMass = {{month[0], month[1]}, {month[2], month[3]}}};
}

SuAccumulators WidenLegacyTotals(const LegacySuAccumulators& legacy)
{
    return {legacy.inputKinds, widen(legacy.totals), widen(legacy.sums)};
}

} // namespace qd
