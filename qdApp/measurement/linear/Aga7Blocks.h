#pragma once

#include "gasprops/Aga8Detail.h"
#include "measurement/GasAnalysis.h"
#include "qdCommon/RegAddr.h"

/// \file
/// The blocks that every linear meter keeps in its own CFG, DAT and VOL files.

namespace qd {

struct Aga7MeterSettings {
    RegAddr pulseSource; ///< holds the pulses of the last second
    u32 spare4;
    float volumeLowLimit; ///< uncorrected, of a whole flow period
    float volumeHighLimit;
    float kFactor;
    u16 flowPeriod; ///< seconds; divides the calculation period
    u16 spare22;
};
static_assert(sizeof(Aga7MeterSettings) == 24 && offsetof(Aga7MeterSettings, kFactor) == 16);

/// A value of the last closed flow period.
template <class T>
struct Closed {
    T measured;
    T used; ///< enters the totals; follows `measured` unless the analog values are held
};

struct Aga7PulseState {
    Closed<Flags<InputStatus>> status;
    Closed<float> pulses;
    Closed<u16> seconds;
    Closed<float> volume; ///< uncorrected, like the open one
    u32 spare24;
    float openPulses;
    float openVolume;
    u8 periodComplete; ///< the last second closed the flow period
    u8 spare37;
    u16 openSeconds;
    u32 spare40;
    float percentLow; ///< of the last contract day's seconds
    float percentHigh;
    u8 spare52[100];
};
static_assert(sizeof(Aga7PulseState) == 152 && offsetof(Aga7PulseState, volume) == 16);
static_assert(offsetof(Aga7PulseState, openSeconds) == 38 && offsetof(Aga7PulseState, percentLow) == 44);

/// The inputs and factors of the last calculation, in the run's units.
struct Aga7WorkBlock {
    float fpvSquared;
    float pressureFactor;
    float temperatureFactor;
    float spare12;
    float staticFactor; ///< the share of C' that does not follow the flow
    float relativeDensity;
    float ft; ///< the adjustment factors of NX-19
    float fp;
    double heatingValue;
    float pressure;
    float temperature;
    double uncorrectedVolume;
    float averagePressure; ///< over the seconds with flow, whether or not the calculation takes them
    float averageTemperature;
    float gaugePressure;
    Aga8DetailState detail;
    u8 spare204[8];
    GasAnalysis analysis;
    u32 componentCount;
    u32 spare360;
    float baseZ;
    float flowingZ;
    u8 spare372[12];
};
static_assert(sizeof(Aga7WorkBlock) == 384 && offsetof(Aga7WorkBlock, detail) == 68);
static_assert(offsetof(Aga7WorkBlock, analysis) == 212 && offsetof(Aga7WorkBlock, baseZ) == 364);

/// In data files before version 3: the same fields up to the compressibilities, all in single precision.
struct Aga7LegacyWorkBlock {
    u8 factors[offsetof(Aga7WorkBlock, heatingValue)];
    float heatingValue;
    float pressure;
    float temperature;
    float uncorrectedVolume;
    u8 rest[offsetof(Aga7WorkBlock, baseZ) - offsetof(Aga7WorkBlock, averagePressure)];
};
static_assert(sizeof(Aga7LegacyWorkBlock) == 356);

} // namespace qd
