#pragma once

#include "measurement/TubeOptions.h"
#include "qdCommon/Fields.h"

#include <cmath>
#include <concepts>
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

/// The sums of the static pressure or of the temperature, over the seconds with flow and over all seconds. `float`
/// is the width in which the data file keeps them; the run adds in `double` (`PreciseSampleSums`), since a float sum
/// of an hour's seconds rounds each of them to its own step.
template <class Real>
struct BasicSampleSums {
    Real flowing;
    Real all;
    Real rootFlowing; ///< of `signedRoot`
    Real rootAll;

    template <class Other>
    void addAll(const BasicSampleSums<Other>& other) requires std::same_as<Real, double>
    {
        all += finiteOrZero(Real(other.all));
        rootAll += finiteOrZero(Real(other.rootAll));
    }
    template <class Other>
    void addFlowing(const BasicSampleSums<Other>& other) requires std::same_as<Real, double>
    {
        flowing += finiteOrZero(Real(other.flowing));
        rootFlowing += finiteOrZero(Real(other.rootFlowing));
    }
    /// Over the seconds with flow, or over all when there were none.
    float average(u32 flowSeconds, u32 allSeconds, bool squareRootAverages) const
    {
        return static_cast<float>(flowSeconds ? periodAverage(flowing, rootFlowing, flowSeconds, squareRootAverages)
                                              : periodAverage(all, rootAll, allSeconds, squareRootAverages));
    }
};
using SampleSums = BasicSampleSums<float>;
using PreciseSampleSums = BasicSampleSums<double>;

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

    /// Adds what a shorter period knows of all its seconds' pressure and temperature: extremes, and the seconds of back
    /// flow and beyond the limits. Its sums are in `PeriodSums`.
    template <class Shorter>
    void addAllSeconds(const Shorter& part)
    {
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
};

/// Groups 1 to 3.
using PeriodTotals = BasicPeriodTotals<u16>;
static_assert(sizeof(PeriodTotals) == 120 && offsetof(PeriodTotals, alarms) == 72);
static_assert(offsetof(PeriodTotals, meterLowSeconds) == 90 && offsetof(PeriodTotals, meterSum) == 96);

/// Groups 4 and 5.
using LongPeriodTotals = BasicPeriodTotals<u32>;
static_assert(sizeof(LongPeriodTotals) == 136 && offsetof(LongPeriodTotals, meterHighSeconds) == 104);

/// What a copy of a group sums in floats, in double: the run adds and averages these, and its data file keeps them as
/// the float fields of the group.
struct PeriodSums {
    PreciseSampleSums pressure;
    PreciseSampleSums temperature;
    double extension;

    /// The float fields as the data file keeps them.
    template <class Totals>
    static PeriodSums of(const Totals& totals)
    {
        const auto widen = [](const SampleSums& sums) {
            return PreciseSampleSums{sums.flowing, sums.all, sums.rootFlowing, sums.rootAll};
        };
        return {widen(totals.pressure), widen(totals.temperature), totals.extension};
    }
    template <class Totals>
    void saveTo(Totals& totals) const
    {
        const auto narrow = [](const PreciseSampleSums& sums) {
            return SampleSums{static_cast<float>(sums.flowing), static_cast<float>(sums.all),
                              static_cast<float>(sums.rootFlowing), static_cast<float>(sums.rootAll)};
        };
        totals.pressure = narrow(pressure);
        totals.temperature = narrow(temperature);
        totals.extension = static_cast<float>(extension);
    }
    /// Each of these sums where it is the one that the float field was saved from, and that field where it is not (a
    /// file of a program that summed in float, or one put in place of the data file).
    template <class Totals>
    PeriodSums behind(const Totals& totals) const
    {
        const auto pick = [](double kept, float saved) {
            return static_cast<float>(kept) == saved ? kept : double{saved};
        };
        const auto pickSums = [&](const PreciseSampleSums& kept, const SampleSums& saved) {
            return PreciseSampleSums{pick(kept.flowing, saved.flowing), pick(kept.all, saved.all),
                                     pick(kept.rootFlowing, saved.rootFlowing), pick(kept.rootAll, saved.rootAll)};
        };
        return {pickSums(pressure, totals.pressure), pickSums(temperature, totals.temperature),
                pick(extension, totals.extension)};
    }

    /// Of a shorter period: its pressure and temperature sums over all its seconds, or over its seconds with flow
    /// (without their number).
    void addAllSeconds(const PeriodSums& part)
    {
        pressure.addAll(part.pressure);
        temperature.addAll(part.temperature);
    }
    /// Its pressure and temperature sums over the seconds with flow.
    void addFlowingConditions(const PeriodSums& part)
    {
        pressure.addFlowing(part.pressure);
        temperature.addFlowing(part.temperature);
    }
};
static_assert(sizeof(PeriodSums) == 72);

/// The double sums of every group, both copies: kept beside the data file's block, which holds them as floats.
struct PeriodSumsBlock {
    Rolling<PeriodSums> flowPeriod;
    Rolling<PeriodSums> minute;
    Rolling<PeriodSums> calcPeriod;
    Rolling<PeriodSums> logPeriod;
    Rolling<PeriodSums> day;
};
static_assert(sizeof(PeriodSumsBlock) == 720);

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

} // namespace qd
