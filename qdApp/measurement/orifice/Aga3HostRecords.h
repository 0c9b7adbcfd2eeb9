#pragma once

#include "measurement/TubeConfigRecords.h"

/// \file
/// The records through which a host reads and configures a differential-pressure meter. Each class appends its own
/// sections to the common heads. A flag is a byte of 0 or 1.

namespace qd {

/// The head of array 81. All but the live values are those of the last calculation period.
struct [[gnu::packed]] TubeCurrentDataRecord {
    char tag;
    u16 format;
    float dp;
    float pressure;
    float temperature;
    float periodVolume;
    float extension;
    float cPrime;
    float expansionFactor;
    float fpv;
    float fw;
    float faux;
    u32 periodSeconds;
    u32 flowSeconds;
    float volumeRate;
    AlarmBytes alarms;
    float heatingValue;
    float relativeDensity;
    float composition[gasComponentCount];
    float livePressure;
    float liveDp;
    float liveTemperature;
    float liveRate;
    float yesterdayVolume;
    float accumulatedVolume;
    float batteryVoltage;
};
static_assert(sizeof(TubeCurrentDataRecord) == 178 && offsetof(TubeCurrentDataRecord, livePressure) == 150);

/// Fip, Ev, d, D, base density, qm and Cd; or, by the method of 1985, Fb, Fr, Fpb, Ftb, Ftf, Fg and Fa.
struct [[gnu::packed]] LastCalcFactors {
    float values[7];
};

struct [[gnu::packed]] Aga3CurrentDataRecord {
    TubeCurrentDataRecord head;
    LastCalcFactors factors;
    CalcMethodGroup methodGroup;
    MassBlock masses;
};
static_assert(sizeof(Aga3CurrentDataRecord) == 257 && offsetof(Aga3CurrentDataRecord, masses) == 209);

/// Follows the head of a configuration record and of a download alike.
struct [[gnu::packed]] MethodSection1992 {
    float orificeReferenceTemperature;
    float pipeReferenceTemperature;
    float airCompressibility;
    float orificeExpansion;
    float pipeExpansion;
    float fixedCd;
    u8 useCalculatedCd;
};
static_assert(sizeof(MethodSection1992) == 25);

/// A download has no more than this; a configuration record puts the two bytes of `MethodSection1985` before it.
struct [[gnu::packed]] FactorSection1985 {
    float fb;
    u8 useFb;
    u8 useFr;
    u8 useFpb;
    u8 useFtb;
    u8 useFtf;
    u8 useFg;
    u8 useFa;
};

struct [[gnu::packed]] MethodSection1985 {
    u8 factorsWritten;
    u8 pipeTaps;
    FactorSection1985 factors;
};
static_assert(sizeof(MethodSection1985) == 13);

/// `Sections` is what the class and its method add.
template <class Sections>
struct [[gnu::packed]] Aga3ConfigRecord {
    TubeConfigRecord head;
    Sections sections;
    InputRangeArea inputRanges;
    DensitySection densities;
};
static_assert(sizeof(Aga3ConfigRecord<MethodSection1992>) == 448 && sizeof(Aga3ConfigRecord<MethodSection1985>) == 436);

template <class Sections>
struct [[gnu::packed]] Aga3ConfigDownload {
    TubeConfigDownload head;
    Sections sections;
};

} // namespace qd
