#pragma once

#include "measurement/TubeOptions.h"
#include "qdCommon/Fields.h"

#include <cmath>
#include <limits>

/// \file
/// The accumulation groups: what the seconds of a flow period, a minute, a calculation period, a log period and a
/// contract day add up to.

namespace qd {

/// Nothing that is not finite may enter a total.
template <class Real>
Real finiteOrZero(Real value)
{
    return std::isfinite(value) ? value : 0;
}

/// What may enter a total.
inline bool isQuantity(double value)
{
    return std::isfinite(value) && value >= 0;
}

inline float signedRoot(float value)
{
    return value < 0 ? -std::sqrt(-value) : std::sqrt(value);
}

template <class Real>
constexpr Real signedSquare(Real value)
{
    return value < 0 ? -value * value : value * value;
}

/// `sum` over `seconds`, and 0 for a period without a second.
template <class Real>
constexpr Real perSecond(Real sum, u32 seconds)
{
    return seconds ? sum / static_cast<Real>(seconds) : 0;
}

/// The linear mean, or the square of the mean root.
template <class Real>
constexpr Real periodAverage(Real sum, Real rootSum, u32 seconds, bool squareRootAverages)
{
    return squareRootAverages ? signedSquare(perSecond(rootSum, seconds)) : perSecond(sum, seconds);
}

/// The smallest and the largest sample of a period.
struct Extremes {
    static constexpr float noMinimum = std::numeric_limits<float>::max();
    static constexpr float noMaximum = std::numeric_limits<float>::min(); ///< just above 0: a mark, not a bound

    float min;
    float max;

    static constexpr Extremes none() { return {noMinimum, noMaximum}; }

    constexpr void include(float sample) { include({sample, sample}); }
    constexpr void include(Extremes other)
    {
        if (other.min < min)
            min = other.min;
        if (other.max != noMaximum && (max == noMaximum || other.max > max))
            max = other.max;
    }
    /// For a record: 0 when there was no sample.
    constexpr float lowest() const { return min == noMinimum ? 0 : min; }
    constexpr float highest() const { return max == noMaximum ? 0 : max; }
};

/// The sums of the static pressure or of the temperature, over the seconds with flow and over all seconds.
struct SampleSums {
    float flowing;
    float all;
    float rootFlowing; ///< of `signedRoot`
    float rootAll;

    void addAll(const SampleSums& other)
    {
        all += finiteOrZero(other.all);
        rootAll += finiteOrZero(other.rootAll);
    }
    void addFlowing(const SampleSums& other)
    {
        flowing += finiteOrZero(other.flowing);
        rootFlowing += finiteOrZero(other.rootFlowing);
    }
    /// Over the seconds with flow, or over all when there were none.
    float average(u32 flowSeconds, u32 allSeconds, bool squareRootAverages) const
    {
        return flowSeconds ? periodAverage(flowing, rootFlowing, flowSeconds, squareRootAverages)
                           : periodAverage(all, rootAll, allSeconds, squareRootAverages);
    }
};

/// One copy of a group. "Meter" is the primary quantity: differential pressure, or pulses. The two forms differ in
/// the width of their second counters.
template <class Count>
struct BasicPeriodTotals {
    template <bool present, int>
    struct Spare {
        u32 unused;
    };
    template <int n>
    struct Spare<false, n> {
    };

    SampleSums pressure;
    SampleSums temperature;
    float extension; ///< the sum of the orifice meters' extension
    u32 spare36;
    double volume;
    double energy;
    Extremes pressureRange;
    Extremes temperatureRange;
    Flags<TubeAlarm> alarms;
    Count flowSeconds;
    Count backFlowSeconds;
    Count pressureHighSeconds;
    Count pressureLowSeconds;
    Count temperatureHighSeconds;
    Count temperatureLowSeconds;
    [[no_unique_address]] Spare<sizeof(Count) == 4, 0> spare100;
    Count meterHighSeconds;
    Count meterLowSeconds;
    [[no_unique_address]] Spare<sizeof(Count) == 2, 1> spare92;
    double meterSum;     ///< while flowing: differential pressure; linear meters: uncorrected volume
    double meterRootSum; ///< while flowing: its signed root; linear meters: pulses
    Extremes meterRange;

    /// Adds what a shorter period knows of all its seconds' pressure and temperature: sums, extremes, and the seconds
    /// of back flow and beyond the limits.
    template <class Shorter>
    void addAllSeconds(const Shorter& part)
    {
        pressure.addAll(part.pressure);
        temperature.addAll(part.temperature);
        pressureRange.include(part.pressureRange);
        temperatureRange.include(part.temperatureRange);
        backFlowSeconds += part.backFlowSeconds;
        pressureHighSeconds += part.pressureHighSeconds;
        pressureLowSeconds += part.pressureLowSeconds;
        temperatureHighSeconds += part.temperatureHighSeconds;
        temperatureLowSeconds += part.temperatureLowSeconds;
    }
    /// Adds the meter quantity's extremes and its seconds beyond the limits.
    template <class Shorter>
    void addMeterLimits(const Shorter& part)
    {
        meterRange.include(part.meterRange);
        meterHighSeconds += part.meterHighSeconds;
        meterLowSeconds += part.meterLowSeconds;
    }
    /// Adds the pressure and temperature sums of the seconds with flow, but not their number.
    template <class Shorter>
    void addFlowingConditions(const Shorter& part)
    {
        pressure.addFlowing(part.pressure);
        temperature.addFlowing(part.temperature);
    }
};

/// Groups 1 to 3.
using PeriodTotals = BasicPeriodTotals<u16>;
static_assert(sizeof(PeriodTotals) == 120 && offsetof(PeriodTotals, alarms) == 72);
static_assert(offsetof(PeriodTotals, meterLowSeconds) == 90 && offsetof(PeriodTotals, meterSum) == 96);

/// Groups 4 and 5.
using LongPeriodTotals = BasicPeriodTotals<u32>;
static_assert(sizeof(LongPeriodTotals) == 136 && offsetof(LongPeriodTotals, meterHighSeconds) == 104);

/// Kept beside each of the groups 1 to 3: sums over all seconds.
struct PeriodExtra {
    double liveDensity;
    double barometricPressure;
};

/// Kept beside the groups 4 and 5. All but the mass are sums over seconds.
struct LongPeriodExtra {
    double mass;
    double baseDensity;
    double flowingDensity;
    double barometricPressure;
};

/// What a calculation period amounts to.
struct PeriodAmounts {
    double volume;
    double mass;
    double energy;
};

enum class TotalsGroup : u8 { FlowPeriod = 1, Minute, CalcPeriod, LogPeriod, Day };
constexpr TotalsGroup allTotalsGroups[] = {TotalsGroup::FlowPeriod, TotalsGroup::Minute, TotalsGroup::CalcPeriod,
                                           TotalsGroup::LogPeriod, TotalsGroup::Day};

/// A value of the running period and of the one before it.
template <class T>
struct Rolling {
    T current;
    T previous;

    /// Ends the period: the next one starts from zero.
    void restart()
    {
        previous = current;
        current = {};
    }
};

} // namespace qd
