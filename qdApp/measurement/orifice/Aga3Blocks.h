#pragma once

#include "gasprops/Aga8Detail.h"
#include "measurement/GasAnalysis.h"
#include "measurement/equations/Aga3Coefficient.h"
#include "measurement/equations/Iso5167Coefficient.h"
#include "qdCommon/RegAddr.h"

/// \file
/// The blocks that every differential-pressure meter keeps in its own CFG, DAT and VOL files.

namespace qd {

struct Aga3MeterConfig {
    RegAddr dpSource;
    float fixedDp;
    float dpLowLimit;
    float dpHighLimit;
    float dpZeroCutoff;
    float backFlowDp; ///< a differential below it counts as back flow
    float pipeReferenceTemperature;
    float orificeReferenceTemperature;
};
static_assert(sizeof(Aga3MeterConfig) == 32 && offsetof(Aga3MeterConfig, pipeReferenceTemperature) == 24);

struct Aga3MeterData {
    Flags<InputStatus> dpStatus;
    u16 spare2;
    float dp;
    float heldDp;        ///< follows `dp` unless the analog values are held
    float percentDpHigh; ///< of the last contract day's seconds
    float percentDpLow;
    float lastGoodDp; ///< `dp` of the last second whose reading its source stood by
    u8 spare24[104];
};
static_assert(sizeof(Aga3MeterData) == 128 && offsetof(Aga3MeterData, lastGoodDp) == 20);

/// A copy of the run's totals as the last calculation left them.
template <class Real>
struct Aga3Totals {
    Real periodVolume;
    Real periodEnergy;
    Real accumulatedVolume;
    Real accumulatedEnergy;
    Real todayVolume;
    Real todayEnergy;
};

/// The inputs, factors and results of the last calculation, in the run's units. Where a field has two names, the second
/// is its meaning in the method of 1985.
struct Aga3CalcBlock {
    float expansionFactor;
    // clang-format off
    union { float flowTerm; float ftf; };
    float baseZ;
    float flowingZ;
    float fpv;
    union { float velocityOfApproach; float fr; };
    union { float orificeDiameter; float fa; }; ///< at flowing temperature, like the pipe's
    union { float pipeDiameter; float fpb; };
    union { float baseDensity; float ftb; };
    union { float massRate; float fg; };
    float fw;
    float staticFactor; ///< the share of C' that does not follow the flow
    float specificHeatRatio;
    float viscosity;
    float relativeDensity;
    float ft;
    float fp;
    float heatingValue;
    union { float beta; float reynoldsTerm1985; };
    union { float beta2; float expansionCoefficient1985; };
    union { float beta4; float areaExpansion1985; };
    float pressure; ///< this and the next three are the period's averages
    float dp;
    float temperature;
    union { float extension; float extensionHours; };
    // clang-format on
    float rootRelativeDensity;
    float reynoldsTerm;
    float reynoldsFactor;
    float boreSquared;
    Aga8DetailState detail;
    u8 spare252[8];
    GasAnalysis analysis;
    u32 componentCount;
    u32 spare408;

    // From here on, only the methods since 1992.
    float expansionTerm;
    union {
        Aga3CoefficientTerms aga3Terms;
        Iso5167CoefficientTerms isoTerms;
    };
    float dischargeCoefficient;
    float volumeRate; ///< at base conditions
    float referenceTemperature;
    u32 iterations;
    CalcStatus status;
    u8 settingsChanged; ///< either has the gas characterised again in the next period with flow
    u8 analysisChanged;
    UnitSystem unitSystem;
    FpvMethod fpvMethod;
    CalcMethod method;
    TapType taps;
    Flags<Option1992> options;
    Flags<Factor1992> factors;
    Flags<MeterOption> meterOptions;
    u8 spare465[7];
    u8 useFixedWaterContent;
    u8 spare473[3];
    float cPrime; ///< the flow rate for a unit of extension
    Aga3Totals<double> totals;
    float pipeReferenceTemperature;
    float orificeReferenceTemperature;

    bool gasChanged() const { return settingsChanged || analysisChanged; }
};
static_assert(sizeof(Aga3CalcBlock) == 536);
static_assert(offsetof(Aga3CalcBlock, pressure) == 84 && offsetof(Aga3CalcBlock, detail) == 116);
static_assert(offsetof(Aga3CalcBlock, analysis) == 260 && offsetof(Aga3CalcBlock, expansionTerm) == 412);
static_assert(offsetof(Aga3CalcBlock, status) == 452 && offsetof(Aga3CalcBlock, cPrime) == 476);

/// The calculation block in data files before version 3: the same fields, but totals in single precision.
struct LegacyAga3CalcBlock {
    u8 common[offsetof(Aga3CalcBlock, expansionTerm)];
    u8 since1992[offsetof(Aga3CalcBlock, totals) - sizeof common];
    Aga3Totals<float> totals;
};
static_assert(sizeof(LegacyAga3CalcBlock) == 504);

} // namespace qd
