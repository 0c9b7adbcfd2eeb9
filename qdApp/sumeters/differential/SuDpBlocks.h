#pragma once

#include "measurement/TubeDescriptors.h"
#include "measurement/equations/Iso5167Coefficient.h"
#include "measurement/orifice/Aga3HostRecords.h"
#include "sumeters/SuBlocks.h"

/// \file
/// What the differential-pressure runs in selectable units have in common in their files and host records.

namespace qd {

/// The start of the second block of the CFG file.
struct SuDpSettings {
    float fixedReynoldsNumber; ///< above 0, the coefficient of ISO 5167-2 is evaluated at it and not iterated
    ErrorLimits pressureErrorLimits;
    ErrorLimits temperatureErrorLimits;
    ErrorLimits dpErrorLimits;
    u8 heatingValueByMass;
    TapType taps;
    u8 spare30[2];
    float pipeReferenceTemperature;
    float orificeReferenceTemperature;
    SuHostSettings host;
};
static_assert(sizeof(SuDpSettings) == 44 && offsetof(SuDpSettings, heatingValueByMass) == 28);

/// The start of the second block of the VOL file: what the last calculation used and found, besides `Aga3CalcBlock`.
struct SuDpResults {
    u8 spare0;
    u8 heatingValueByMass;
    u8 spare2[2];
    float pipeReferenceTemperature;
    float orificeReferenceTemperature;
    float baseTemperature;
    float basePressure;
    float flowingDensity;
    float reynoldsNumber;
    u32 spare28;
    double periodMass;
    u8 spare40[16];
    u8 unitFactors[312]; ///< room only: the factors are worked out at every start
};
static_assert(sizeof(SuDpResults) == 368 && offsetof(SuDpResults, periodMass) == 32);

/// A stored block of which the class adds the end.
template <class Common, class Own>
struct ExtendedBlock {
    Common common;
    Own own;
};

/// In the current-data record, after the factors.
struct [[gnu::packed]] SuCurrentValues {
    float periodMass;
    float accumulatedMass;
    float yesterdayMass;
    float periodEnergy;
    float accumulatedEnergy;
    float yesterdayEnergy;
    float baseDensity;
    float flowingDensity;
    float baseZ;
    float flowingZ;
    float barometricPressure;
};

/// The start of array 81.
struct [[gnu::packed]] SuDpCurrentData {
    TubeCurrentDataRecord head;
    LastCalcFactors factors;
    SuCurrentValues values;
};
static_assert(sizeof(SuDpCurrentData) == 250);

/// Array 81 of the runs that add nothing of their own to it.
struct [[gnu::packed]] SuDpCurrentDataRecord {
    SuDpCurrentData common;
    CalcMethodGroup methodGroup;
};
static_assert(sizeof(SuDpCurrentDataRecord) == 253);

/// In a configuration record and in a download.
struct [[gnu::packed]] SuDpSection {
    u8 heatingValueByMass;
    SubstitutionSettings substitution;
    u8 fixedDpOnError;
    float fixedDp;
    float dpHighErrorLimit;
    float dpLowErrorLimit;
};
static_assert(sizeof(SuDpSection) == 40);

/// Precedes that section under the method of ISO 5167-2.
struct [[gnu::packed]] TapSection {
    TapType taps;
    float values[3]; ///< for the host alone
};

/// A configuration record, unlike a download, puts a length before it.
struct [[gnu::packed]] DescribedTapSection {
    u16 length = sizeof(TapSection) + 1; ///< with the heating-value basis behind it
    TapSection section;
};
static_assert(sizeof(DescribedTapSection) == 15);

/// What the method of ISO 5167-2 adds to the heads, in a configuration record (`DescribedTapSection`) or in a
/// download (`TapSection`).
template <class Taps>
struct [[gnu::packed]] IsoSections {
    MethodSection1992 method;
    Taps taps;
    SuDpSection inputs;
};
using IsoRecordSections = IsoSections<DescribedTapSection>;
using IsoDownloadSections = IsoSections<TapSection>;

} // namespace qd
