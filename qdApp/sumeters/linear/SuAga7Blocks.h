#pragma once

#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/SuBlocks.h"

/// \file
/// What the linear gas run adds to the files and the host records of its base.

namespace qd {

/// The second block of the CFG file.
struct SuAga7Settings {
    u32 spare0;
    u8 heatingValueByMass;
    u8 spare5[11];
    SuHostSettings host;
    MultiKFactorTable kFactors;
    u8 spare228[20];
    ErrorLimits pressureErrorLimits;
    ErrorLimits temperatureErrorLimits;
};
static_assert(sizeof(SuAga7Settings) == 264 && offsetof(SuAga7Settings, kFactors) == 20);

/// Of the last calculation.
template <class Real>
struct SuAga7Amounts {
    Real uncorrectedVolume;
    Real volume;
    Real energy;
    Real mass;
};

/// The second block of the VOL file.
struct SuAga7CalcState {
    float baseZ;
    float flowingZ;
    u8 heatingValueByMass;
    u8 spare9[7];
    SuAga7Amounts<double> amounts;
    u32 spare48;
    float baseDensity;
    float flowingDensity;
    u32 spare60;
    u8 unitFactors[248]; ///< never read: they follow from the units table at every start
    SuTotals totals;
};
static_assert(sizeof(SuAga7CalcState) == 408 && offsetof(SuAga7CalcState, baseDensity) == 52);
static_assert(offsetof(SuAga7CalcState, totals) == 312);

/// The same in DAT files before version 3.
struct LegacySuAga7CalcState {
    u8 head[12];
    SuAga7Amounts<float> amounts;
    u32 spare28;
    float baseDensity;
    float flowingDensity;
    u32 spare40;
    u8 unitFactors[244];
    BasicSuTotals<float> totals;
};
static_assert(sizeof(LegacySuAga7CalcState) == 336);

struct [[gnu::packed]] SuAga7CurrentDataRecord {
    Aga7CurrentDataHead head;
    float periodMass;
    float periodEnergy;
    float pulseRate;
    float baseDensity;
    float flowingDensity;
    float baseZ;
    float flowingZ;
    float tableKFactor;
    float accumulatedMass;
    float accumulatedEnergy;
    float yesterdayMass;
    float yesterdayEnergy;
    float kFactor;
    float barometricPressure;
    CalcMethodGroup methodGroup;
};
static_assert(sizeof(SuAga7CurrentDataRecord) == 253);

/// Follows the head of a configuration record and of a download alike.
struct [[gnu::packed]] SuAga7Sections {
    u8 heatingValueByMass;
    KFactorSection kFactors;
    SubstitutionSettings substitution;
};

struct [[gnu::packed]] SuAga7ConfigRecord {
    Aga7ConfigHead head;
    SuAga7Sections sections;
    InputRangeArea inputRanges;
    DensitySection densities;
};
static_assert(sizeof(SuAga7ConfigRecord) == 520 && offsetof(SuAga7ConfigRecord, inputRanges) == 390);

constexpr u16 suAga7DownloadSize = sizeof(Aga7ConfigDownload) + sizeof(SuAga7Sections);
static_assert(suAga7DownloadSize == 349);

} // namespace qd
