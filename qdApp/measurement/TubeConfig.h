#pragma once

#include "measurement/GasAnalysis.h"
#include "qdCommon/RegAddr.h"

/// \file
/// The settings that every meter run has: the block of Tube.CFG.

namespace qd {

constexpr size_t contactCount = 2;

// In seconds.
constexpr u16 longestCalcPeriod = 3600;
constexpr u32 shortestLogPeriod = 60; ///< unless the test log is on
constexpr u32 defaultHoldTimeout = 3600;

/// The static pressure or the temperature.
struct AnalogInputSettings {
    RegAddr source;
    float fixed;
    float lowLimit;
    float highLimit;
};

struct ContactSettings {
    RegAddr output; ///< none: the contact is not used
    Flags<ContactOption> options;
    float volumeSetPoint;
    u8 reopenDelay;      ///< seconds; 0 means 5
    RegAddr remoteInput; ///< none: the no-flow input trips it
    u8 spare17[3];
};
static_assert(sizeof(ContactSettings) == 20);

/// What a volume calculation copies as one piece.
struct TubeCalcSettings {
    MeterKind meterKind;
    CalcMethod method;
    UnitSystem unitSystem;
    u8 unitVariant; ///< register 0.11, which only the configuration record uses
    FpvMethod fpvMethod;
    Flags<StaticFactor> staticFactors;
    Flags<Factor1985> factors1985;
    Flags<MeterOption> meterOptions;
    Flags<Option1992> options1992;
    Flags<Factor1992> factors1992;
    u8 calculateFb;
    u8 useFixedWaterContent;
    u8 logGaugePressure;
    u8 spare13[3];
    float barometricPressure;
    float fb;
    float baseTemperature;
    float basePressure;
    float faux;
    float orificeDiameter;
    float pipeDiameter;
    float airCompressibility; ///< Zba, at base conditions
    float fixedCd;
    float orificeExpansion; ///< millionths per degree
    float pipeExpansion;
};
static_assert(sizeof(TubeCalcSettings) == 60 && offsetof(TubeCalcSettings, barometricPressure) == 16);

struct [[gnu::packed]] TubeDensitySettings {
    u8 version;
    DensitySource baseSource;
    float userBaseDensity;
    DensitySource flowingSource;
    float userFlowingDensity;
    RegAddr liveInput;
    u8 spare15[68];

    bool needsAga8Detail() const
    {
        return baseSource == DensitySource::Aga8Detail || flowingSource == DensitySource::Aga8Detail;
    }
};
static_assert(sizeof(TubeDensitySettings) == 83);

struct TubeConfig {
    FixedText<32> name;
    FixedText<32> station;
    u8 spare64;
    FixedText<26> identifier;
    u8 spare91;
    AnalogInputSettings pressure;
    AnalogInputSettings temperature;
    float rateLowLimit; ///< per hour
    float rateHighLimit;
    RegAddr noFlowInput;
    Flags<NoFlowAction> noFlowAction;
    u8 spare137[3];
    ContactSettings contacts[contactCount];
    Flags<RateUnitOption> unitOptions;
    Flags<TubeOption> options;
    u8 contractHour;
    u8 spare183;
    u16 analysisPeriod; ///< seconds, like the next two; 0: the averages follow the latest values
    u16 calcPeriod;
    u32 logPeriod;
    u16 dailyCapacity;
    u16 logCapacity;
    u16 eventCapacity;
    u16 spare198;
    float rolloverLimit;            ///< of the accumulated volume, in the records' scale
    float uncorrectedRolloverLimit; ///< in volume units
    u8 analyserId;
    u8 inputFailureDelay; ///< seconds of failing inputs before they are held
    u16 streamWord;
    u16 fixedOnAnalysisError;
    u8 streamNumber;
    u8 spare215;
    u8 componentCount;
    u8 spare217[3];
    GasAnalysis analysis; ///< the fixed one
    Flags<ItemSource> itemSources[AnalysisItem::count];
    u16 itemCounts[AnalysisItem::count]; ///< live values in the running analysis period
    TubeCalcSettings calc;
    u8 analysisSourceSlot;
    u8 countMissedSeconds;
    u8 spare534[2];
    u32 holdTimeout; ///< seconds
    u8 wholeVolumes; ///< a log period reports whole thousands and carries the rest
    u8 allow2012Methods;
    u8 condition2012;
    u8 spare543;
    u8 extendedRecords;
    TubeDensitySettings density;
};
static_assert(sizeof(TubeConfig) == 628);
static_assert(offsetof(TubeConfig, pressure) == 92 && offsetof(TubeConfig, contacts) == 140);
static_assert(offsetof(TubeConfig, logPeriod) == 188 && offsetof(TubeConfig, analysis) == 220);
static_assert(offsetof(TubeConfig, calc) == 472 && offsetof(TubeConfig, density) == 545);

/// The settings of a new run, before its meter class has added its own and the name.
TubeConfig defaultTubeConfig();

} // namespace qd
