#pragma once

#include "measurement/TubeData.h"

/// \file
/// What the runs in selectable units keep beside the base's groups and totals. Each class places these in the blocks
/// of its own files.

namespace qd {

/// Beside each of the groups 1 to 3.
struct SuTotalsExtension {
    double firstSum;
    double barometricPressure; ///< summed over all seconds
    u32 count;
    u32 zero;
};
static_assert(sizeof(SuTotalsExtension) == 24);

/// Beside the log period and the day.
struct SuPeriodGroup {
    double mass;
    double barometricPressure; ///< summed over all seconds
    double baseDensity;        ///< summed over the seconds with flow, like the next
    double flowingDensity;
    union {
        u32 count;
        float meterSum; ///< for a class that averages a factor of its own
    };
    u32 zero;
    double further[5];
};
static_assert(sizeof(SuPeriodGroup) == 80 && offsetof(SuPeriodGroup, further) == 40);

struct SuSums {
    Rolling<SuTotalsExtension> flowPeriod;
    Rolling<SuTotalsExtension> minute;
    Rolling<SuTotalsExtension> calcPeriod;
    Rolling<SuPeriodGroup> logPeriod;
    Rolling<SuPeriodGroup> day;
    Rolling<MonthTotal> monthMass;

    void reset(TotalsGroup group);
    void resetPrevious(TotalsGroup group);
    void roll(TotalsGroup group);
};
static_assert(sizeof(SuSums) == 496 && offsetof(SuSums, logPeriod) == 144);

template <class Real>
struct BasicSuTotals {
    Real periodMass;
    Real lastDayEnergy; ///< of the last closed daily record, like the next
    Real lastDayMass;
    Real closedMass; ///< accumulated up to the start of the running log period
    Real accumulatedMass;
    Real todayMass;
    Real yesterdayMass;

    // As the running day's record last showed them.
    Real dayMeterValue;
    Real dayMass;
    Real dayBaseDensity;
    Real dayFlowingDensity;
    Real dayBarometricPressure;
};
using SuTotals = BasicSuTotals<double>;
static_assert(sizeof(SuTotals) == 96);

/// The totals from the last daily record's energy to yesterday's mass, as a run's own file keeps them in a row.
struct SuKeptTotals {
    double lastDayEnergy;
    double lastDayMass;
    double closedMass;
    double accumulatedMass;
    double todayMass;
    double yesterdayMass;

    static SuKeptTotals of(const SuTotals& totals)
    {
        return {totals.lastDayEnergy,   totals.lastDayMass, totals.closedMass,
                totals.accumulatedMass, totals.todayMass,   totals.yesterdayMass};
    }
    void into(SuTotals& totals) const
    {
        totals.lastDayEnergy = lastDayEnergy;
        totals.lastDayMass = lastDayMass;
        totals.closedMass = closedMass;
        totals.accumulatedMass = accumulatedMass;
        totals.todayMass = todayMass;
        totals.yesterdayMass = yesterdayMass;
    }
};
static_assert(sizeof(SuKeptTotals) == 48);

/// What kind of source each input has, by `TubeInput`.
struct SuInputKinds {
    u8 onboardAnalog[3];
    u8 transmitter[3];
    u8 spare6[2];
};

/// The second block of a DAT file.
struct SuAccumulators {
    SuInputKinds inputKinds;
    SuTotals totals;
    SuSums sums;
};
static_assert(sizeof(SuAccumulators) == 600 && offsetof(SuAccumulators, sums) == 104);

/// A value outside them is replaced by the fixed one, where that option is on.
struct ErrorLimits {
    float high;
    float low;
};

/// Two settings that no register writes and the archive descriptor reports.
struct SuHostSettings {
    u8 code;
    u8 spare;
    u16 word;
};

// Files before version 3 hold the same in single precision.

struct LegacySuExtension {
    float firstSum;
    float barometricPressure;
    u32 count;
};

struct LegacySuPeriodGroup {
    float sums[4];
    u32 count;
    float further[5];
};

struct LegacySuSums {
    Rolling<LegacySuExtension> flowPeriod;
    Rolling<LegacySuExtension> minute;
    Rolling<LegacySuExtension> calcPeriod;
    Rolling<LegacySuPeriodGroup> logPeriod;
    Rolling<LegacySuPeriodGroup> day;
    float monthMass[4];
};

struct LegacySuAccumulators {
    SuInputKinds inputKinds;
    BasicSuTotals<float> totals;
    LegacySuSums sums;
};
static_assert(sizeof(LegacySuAccumulators) == 304 && offsetof(LegacySuAccumulators, sums) == 56);

SuPeriodGroup WidenLegacyFactorBlock(const LegacySuPeriodGroup& legacy);
SuTotals widen(const BasicSuTotals<float>& legacy);
SuSums widen(const LegacySuSums& legacy);
SuAccumulators WidenLegacyTotals(const LegacySuAccumulators& legacy);

} // namespace qd
