#pragma once

#include "measurement/HostRecordParts.h"
#include "measurement/TubeRegisters.h"

/// \file
/// The records through which a host reads and configures a linear meter. Each class appends its own sections to the
/// common heads. A flag is a byte of 0 or 1.

namespace qd {

/// The head of array 81. All but the live values are those of the last calculation period or of the last day.
struct [[gnu::packed]] Aga7CurrentDataHead {
    char tag;
    u16 format;
    float pressure;
    float temperature;
    float periodVolume;
    float periodUncorrectedVolume;
    float cPrime;
    float fpvSquared;
    float pressureFactor;
    float temperatureFactor;
    float faux;
    u32 periodSeconds;
    u32 flowSeconds;
    float periodRate;
    AlarmBytes alarms;
    float heatingValue;
    float relativeDensity;
    float composition[gasComponentCount];
    float livePressure;
    float liveTemperature;
    float periodPulses;
    float liveRate;
    float liveUncorrectedRate;
    float yesterdayVolume;
    float yesterdayUncorrectedVolume;
    float percentLow;
    float percentHigh;
    float accumulatedVolume;
    float accumulatedUncorrectedVolume;
    float batteryVoltage;
};
static_assert(sizeof(Aga7CurrentDataHead) == 194 && offsetof(Aga7CurrentDataHead, livePressure) == 146);

/// Of `CalcMethodGroup`, in a linear meter's current data.
constexpr u8 aga7MethodSection = 254;

struct [[gnu::packed]] Aga7CurrentDataRecord {
    Aga7CurrentDataHead head;
    CalcMethodGroup methodGroup;
    MassBlock masses;
    float pulseRate;
    float kFactors[2];
};
static_assert(sizeof(Aga7CurrentDataRecord) == 257 && offsetof(Aga7CurrentDataRecord, pulseRate) == 245);

// Stretches that the configuration record and the download have alike.

/// The three fields of register 0.42.
struct Aga7RecordUnits {
    u8 timeBase;
    u8 corrected;
    u8 uncorrected;
};

struct [[gnu::packed]] Aga7RecordSettings {
    u32 logPeriod;
    u16 calcPeriod;
    u16 flowPeriod;
    u8 contractHour;
    float baseTemperature;
    float basePressure;
    float specificHeatRatio; ///< this and the next are not downloaded
    float viscosity;
    float ft;
    float fp;
    float barometricPressure;
    float faux;
    u8 useFpc;
    u8 useFtc;
    u8 useFs;
    u8 useFaux;
};

struct [[gnu::packed]] Aga7RecordInputs {
    u8 useLivePressure;
    float fixedPressure;
    float kFactor;
    u8 rtdInstalled;
    u8 useLiveTemperature;
    float fixedTemperature;
    float temperatureBias; ///< not downloaded
    float temperatureLowLimit;
    float temperatureHighLimit;
};

struct [[gnu::packed]] Aga7RecordLimits {
    float rateLow;
    float rateHigh;
    float volumeLow;
    float volumeHigh;
};

struct [[gnu::packed]] Aga7RecordGas {
    float heatingValue;
    float relativeDensity;
    float composition[gasComponentCount];
};

/// The record of a linear meter's first contact has the pressure's two trips before the meter's. Works both ways.
ContactRecord withTripsExchanged(ContactRecord record);

/// The head of array 82.
struct [[gnu::packed]] Aga7ConfigHead {
    char tag;
    u16 format;
    u8 spare3[3];
    u8 securitySwitch;
    Selection<MeterKind> meterKind;
    Selection<CalcMethod> method;
    Selection<u8> unitVariant;
    Selection<UnitSystem> unitSystem;
    Selection<FpvMethod> fpvMethod;
    Aga7RecordUnits units;
    Aga7RecordSettings settings;
    PressureInputRecord pressure;
    Aga7RecordInputs inputs;
    Aga7RecordLimits limits;
    ContactRecord contact1;
    u8 attachedToStream;
    StreamIdentifier stream;
    u8 fixedAnalysisOnError;
    u8 analysisFlags;
    Aga7RecordGas gas;
    ContactRecordExtension contact1Extension;
    ContactRecord contact2;
    ContactRecordExtension contact2Extension;
};
static_assert(sizeof(Aga7ConfigHead) == 272 && offsetof(Aga7ConfigHead, pressure) == 70);
static_assert(offsetof(Aga7ConfigHead, limits) == 125 && offsetof(Aga7ConfigHead, gas) == 160);

struct [[gnu::packed]] Aga7ConfigRecord {
    Aga7ConfigHead head;
    InputRangeArea inputRanges;
    DensitySection densities;
};
static_assert(sizeof(Aga7ConfigRecord) == 402);

/// Array 90.
struct [[gnu::packed]] Aga7ConfigDownload {
    u8 head[3];
    CalcMethod method;
    u8 unitVariant;
    UnitSystem unitSystem;
    FpvMethod fpvMethod;
    Aga7RecordUnits units;
    Aga7RecordSettings settings;
    float pressureLowLimit;
    float pressureHighLimit;
    Aga7RecordInputs inputs;
    Aga7RecordLimits limits;
    ContactRecord contact1;
    u8 fixedAnalysisOnError;
    Aga7RecordGas gas;
    ContactRecordExtension contact1Extension;
    ContactRecord contact2;
    ContactRecordExtension contact2Extension;
};
static_assert(sizeof(Aga7ConfigDownload) == 231 && offsetof(Aga7ConfigDownload, pressureLowLimit) == 55);
static_assert(offsetof(Aga7ConfigDownload, limits) == 90 && offsetof(Aga7ConfigDownload, gas) == 119);

/// The registers that a linear meter writes itself.
namespace LinearRegister {

constexpr OwnRegister kFactor{7, 3};
constexpr OwnRegister flowPeriod{7, 4};
constexpr OwnRegister basePressure{7, 15};
constexpr OwnRegister baseTemperature{7, 16};
constexpr OwnRegister faux{7, 17};

} // namespace LinearRegister

} // namespace qd
