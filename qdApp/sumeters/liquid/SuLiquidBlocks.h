#pragma once

#include "measurement/TubeRecords.h"
#include "measurement/equations/LiquidCorrection.h"
#include "qdCommon/RegAddr.h"
#include "qdCommon/Statistics.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/SuBlocks.h"
#include "units/Units.h"

#include <array>

/// \file
/// The blocks that the liquid meter run keeps in its CFG, DAT and VOL files, and the tails of its records.

namespace qd {

/// How a density is entered: 0 kg/m3, 1 g/cc, 99 lbm/ft3, 100 relative density, 101 API gravity; 2 to 11 are unit
/// codes of the input density row themselves.
constexpr bool isDensityEntry(u8 code)
{
    return code <= 11 || code == 99 || code == 100 || code == 101;
}

/// The unit code of the input density row for a way of entering; kg/m3 for one that is none.
constexpr u8 inputDensityCodeOf(u8 enteredAs)
{
    switch (enteredAs) {
    case 0: return UnitCode::kgPerM3;
    case 1: return UnitCode::gPerCm3;
    case 99: return UnitCode::lbmPerFt3;
    case 100: return UnitCode::relativeDensity;
    case 101: return UnitCode::apiGravity;
    default: return enteredAs <= 11 ? enteredAs : UnitCode::kgPerM3;
    }
}

/// The way of entering that the input density row's unit code stands for: the inverse of `inputDensityCodeOf`, by
/// the named ways where there is one.
constexpr u8 densityEntryOf(u8 code)
{
    switch (code) {
    case UnitCode::gPerCm3: return 1;
    case UnitCode::lbmPerFt3: return 99;
    case UnitCode::relativeDensity: return 100;
    case UnitCode::apiGravity: return 101;
    default: return code;
    }
}

/// The liquid settings after the K-factor table; byte-packed, as the file holds them.
struct [[gnu::packed]] LiquidOptions {
    u32 spare228;
    ErrorLimits pressureErrorLimits;
    ErrorLimits temperatureErrorLimits;
    u8 heatingValueByMass;
    u8 liquidType; ///< a `LiquidProduct`
    float equilibriumVaporPressure;
    u8 densityType; ///< 0 measured, 1 entered
    RegAddr densityInput;
    u8 userDensityType; ///< 0 at base conditions, 1 at flowing conditions
    u8 densityEnteredAs;
    float userDensity; ///< in the units of row 70
    float userDensityConverted;
    u8 alpha60Type; ///< 0 entered, 1 calculated
    float userAlpha60;
    u8 reported274; ///< kept and reported, never used
    float userSwPercent;
    u8 reported279;
    u32 ticketNumber;
    u8 ctlType; ///< 0 entered, 1 calculated, like the next
    float userCtl;
    u8 cplType;
    float userCpl;
    float userMeterCorrectionFactor;
    u8 useCtl;
    u8 useCpl;
    u32 spare300;
    u8 flowInputType; ///< a `LiquidFlowInput`
    float pipeDiameter;
    RegAddr volumeFlowRateInput; ///< in the units of row 24
    RegAddr massFlowRateInput;   ///< in the units of row 14
    float grossFlowRateHighLimit;
    float grossFlowRateLowLimit;
    float periodMassHighLimit;
    float periodMassLowLimit;
    u8 basePressureSelect;
    u8 baseTemperatureSelect;
    char meterBodySerialNumber[24];
    char meterInternalsSerialNumber[24];
    u8 swType; ///< 0 measured, 1 entered
    RegAddr swInput;
    u8 spare388[164];
    float densityInputScale;
    u8 spare556;
    u8 keepOutOfRange;
    u8 latches[25]; ///< of the limit checks, from settings byte 558 on
    float totalizer1Rollover;
    float totalizer2Rollover;
    u8 spare591;
};
static_assert(sizeof(LiquidOptions) == 364 && offsetof(LiquidOptions, liquidType) == 249 - 228);
static_assert(offsetof(LiquidOptions, flowInputType) == 304 - 228 && offsetof(LiquidOptions, swInput) == 384 - 228);
static_assert(offsetof(LiquidOptions, densityInputScale) == 552 - 228);
static_assert(offsetof(LiquidOptions, latches) == 558 - 228 &&
              offsetof(LiquidOptions, totalizer1Rollover) == 583 - 228);

/// The second block of SUAPILIQ.CFG.
struct LiquidSettings {
    u8 spare0[16];
    SuHostSettings host;
    MultiKFactorTable kFactors;
    LiquidOptions liquid;
};
static_assert(sizeof(LiquidSettings) == 592 && offsetof(LiquidSettings, liquid) == 228);

/// Eight sums beside a group: 0 the indicated volume, 1 to 4 the indicated standard, gross standard, net standard
/// and S&W volumes, 5 the S&W factor, 6 CTL and 7 CPL.
struct LiquidSecondExtension {
    double sums[8];
};
static_assert(sizeof(LiquidSecondExtension) == 64);

namespace LiquidSum {
constexpr size_t indicated = 0, indicatedStandard = 1, grossStandard = 2, netStandard = 3, sw = 4, swFactor = 5,
                 ctl = 6, cpl = 7;
} // namespace LiquidSum

struct LiquidSecondSums {
    Rolling<LiquidSecondExtension> flowPeriod;
    Rolling<LiquidSecondExtension> minute;
    Rolling<LiquidSecondExtension> calcPeriod;
    Rolling<LiquidSecondExtension> logPeriod;
    Rolling<LiquidSecondExtension> day;

    LiquidSecondExtension* of(TotalsGroup group, bool previous);
};
static_assert(sizeof(LiquidSecondSums) == 640);

/// The working values of the NGL method in its last calculation, kept for the host.
struct StoredNglState {
    double rd60;
    double rdObserved;
    double refRd60Low, refRd60High;
    double refRhocLow, refRhocHigh;
    double refTcLow, refTcHigh;
    double refZcLow, refZcHigh;
    double refKLow[4];
    double refKHigh[4];
    double reducedTemperature[12];
    double rdAtTemperature[12];
    double iterRd60High, iterRd60Low, iterRdTHigh, iterRdTLow;
    double iterRdTMid, iterRd60Mid, iterRdTNew, iterRd60New;
    double rd60Result;
    double temperatureK;
    double compressA, compressB;
};
static_assert(sizeof(StoredNglState) == 432 && offsetof(StoredNglState, reducedTemperature) == 1552 - 1408);
static_assert(offsetof(StoredNglState, iterRdTMid) == 1776 - 1408 &&
              offsetof(StoredNglState, compressA) == 1824 - 1408);

/// The correction of the last calculation period and what it keeps for the next.
struct LiquidCorrectionState {
    double ctl;
    double cpl;
    double fp;
    double ctpl;
    double alpha60;
    float measuredDensityRaw;
    float staticPsia; ///< the NGL compressibility's pressures
    float vaporPressurePsi;
    u8 status;
    u8 densityIteration; ///< 1: not converged
    u8 volCorrErrorCode; ///< a `VolumeCorrectionError`
    u8 spare55;
    double baseDensity;    ///< kg/m3 during a calculation, in the units of row 71 between them
    double flowingDensity; ///< the same
    double restored;       ///< only what a file brought
    u8 spare80[24];
    double k0, k1, k2;
    float basePressure;    ///< psia
    float baseTemperature; ///< deg F
    float vaporPressureCopy;
    float meterCorrectionFactor;
    float pipeDiameterCopy;
    float swPercent;
    double periodIndicatedVolume; ///< for the rates of a mass input
    StoredNglState ngl;
    double pressure; ///< psi above the vapour or atmospheric pressure
    double temperature90;
    double temperature68;
    double densityUsed; ///< kg/m3
    double pressureUsed;
    double temperatureUsed;
};
static_assert(sizeof(LiquidCorrectionState) == 640 && offsetof(LiquidCorrectionState, baseDensity) == 1304 - 1248);
static_assert(offsetof(LiquidCorrectionState, k0) == 1352 - 1248);
static_assert(offsetof(LiquidCorrectionState, vaporPressureCopy) == 1384 - 1248);
static_assert(offsetof(LiquidCorrectionState, periodIndicatedVolume) == 1400 - 1248);
static_assert(offsetof(LiquidCorrectionState, ngl) == 1408 - 1248);
static_assert(offsetof(LiquidCorrectionState, pressure) == 1840 - 1248);

/// The second block of SUAPILIQ.DAT.
struct LiquidCalcState {
    SuAccumulators accumulators;
    LiquidSecondSums second;
    u8 spare1240[8];
    LiquidCorrectionState correction;
};
static_assert(sizeof(LiquidCalcState) == 1888 && offsetof(LiquidCalcState, correction) == 1248);

/// Mass, indicated, indicated standard, gross standard, net standard and S&W volume.
struct LiquidAmounts {
    double mass;
    double indicated;
    double indicatedStandard;
    double grossStandard;
    double netStandard;
    double sw;
};

/// The results of the last calculation period and the totals, in the units of their rows.
struct LiquidResultBlock {
    float recalcFactor;
    float fpvSquared;
    u8 heatingValueByMass; ///< of the last calculation
    u8 spare9[7];
    double periodQuantity;
    double periodStandardVolume;
    double energy;
    double mass;
    u8 spare48[4];
    float baseDensityOut; ///< in the units of row 71, like the next
    float flowingDensityOut;
    u8 unitFactors[60]; ///< never read: they follow from the units table at every start
    double volumes[5];  ///< indicated, indicated standard, gross standard, net standard, S&W
    double swFactor;
    double rates[5];      ///< of the last flow period, in the same order
    u8 moreFactors[240];  ///< never read, like `unitFactors`
    double lastDayEnergy; ///< of the last closed day
    double lastDayMass;
    double dayAverages[4]; ///< energy per second, base and flowing density, barometric pressure
    double lastSwFactor;   ///< a copy of the last period's, kept for the files like the next
    LiquidAmounts lastPeriod;
    LiquidAmounts sinceReset; ///< of the closed log periods since the volume was last reset
    LiquidAmounts accumulated;
    LiquidAmounts today;
    LiquidAmounts yesterday;
};
static_assert(sizeof(LiquidResultBlock) == 744 && offsetof(LiquidResultBlock, volumes) == 120);
static_assert(offsetof(LiquidResultBlock, rates) == 168 && offsetof(LiquidResultBlock, lastDayEnergy) == 448);
static_assert(offsetof(LiquidResultBlock, sinceReset) == 552 && offsetof(LiquidResultBlock, accumulated) == 600);
static_assert(offsetof(LiquidResultBlock, today) == 648 && offsetof(LiquidResultBlock, yesterday) == 696);

/// The averages of a log period or a day, each weighted by the period's quantity.
struct LiquidAverageSet {
    enum Item : u8 {
        BarometricPressure,
        Pressure,    ///< psi
        Temperature, ///< deg F
        BaseDensity,
        FlowingDensity,
        CalcPeriodAverage,
        Ctl,
        Cpl,
        SwFactor,
        DensityUsed, ///< kg/m3
        PressureUsed,
        TemperatureUsed,
        MeterFactor,
    };
    static constexpr size_t count = 13;

    WeightedAverage items[count];

    void reset() { *this = {}; }
    void addAll(double weight);
    void merge(const LiquidAverageSet& later);
    /// Each item's last value becomes its average.
    void finalize();
    float value(Item item) const { return static_cast<float>(items[item].last); }
};
static_assert(sizeof(LiquidAverageSet) == 312);

/// The head of an average set in the VOL file.
struct AverageSetHead {
    u32 mark;
    u32 version;
    u32 spare;
    u32 size;
    u32 itemSize;

    static constexpr AverageSetHead current()
    {
        return {40257, 1, 1, sizeof(LiquidAverageSet), sizeof(WeightedAverage)};
    }
};

/// A meter's index: it runs on from the totals, and starts again from its excess at its rollover value.
struct RolloverTotalizer {
    double value;
    double marks[3]; ///< 0 at the start of the log period, 1 of the day

    /// True when it rolled over.
    bool add(double amount, float rollover);
};
static_assert(sizeof(RolloverTotalizer) == 32);

/// The VOL file's blocks after the results.
struct LiquidVolumeBlocks {
    LiquidAverageSet logSet;
    LiquidAverageSet daySet;
    RolloverTotalizer indicatedTotalizer;
};

/// What the log record adds to the base's 38 bytes, and the daily record to its 101 bytes.
struct [[gnu::packed]] LiquidRecordTail {
    float mass;
    float barometricPressure;
    float baseDensity; ///< kg/m3, like the next
    float flowingDensity;
    float calcPeriodAverage;
    float indicated;
    float indicatedStandard;
    float grossStandard;
    float netStandard;
    float swFactor;
    float sw;
    u32 lastCalculation;
    float totalizerStart; ///< at the start of the log period, or of the day
    float totalizer;
    float ctl;
    float cpl;
    u32 ticketNumber;
    float densityUsed; ///< in the units of row 70
    float pressureUsed;
    float temperatureUsed;
    float meterFactor;
};
constexpr u16 liquidLogRecordSize = sizeof(TubeLogRecord) + sizeof(LiquidRecordTail);
constexpr u16 liquidDailyRecordSize = sizeof(TubeDailyRecord) + sizeof(LiquidRecordTail);
static_assert(liquidLogRecordSize == 122 && liquidDailyRecordSize == 185);
static_assert(offsetof(LiquidRecordTail, lastCalculation) == 82 - 38 && offsetof(LiquidRecordTail, ticketNumber) == 64);

} // namespace qd
