#pragma once

#include "measurement/TubeConfig.h"
#include "measurement/TubeRecords.h"
#include "measurement/TubeRegisters.h"

/// \file
/// The records, and the sections of records, through which a host learns of a run and configures it. All are the same
/// in every meter class.

namespace qd {

/// One value for each of the three logs.
template <class T>
struct [[gnu::packed]] PerLog {
    T event;
    T daily;
    T log;
};

struct [[gnu::packed]] TubeArchiveDescriptor {
    char tag;
    u16 version;
    u16 currentDataFormat;
    u16 configurationFormat;
    PerLog<u16> formats;
    u8 spare13[2];
    u32 hostFlags;
    u32 hostFeatures;
    u8 spare23[3];
    FixedText<12> programPartNumber;
    FixedText<11> name;
    FixedText<26> identifier;
    LocalSeconds time;
    u16 length;
    u16 currentDataLength;
    u16 configurationLength;
    PerLog<u16> recordSizes;
    PerLog<u16> sequences;
    PerLog<u16> capacities;
    PerLog<u16> recordsFollowing; ///< in the same reply; the protocol fills them in
    PerLog<u16> largestSequences;
    u16 eventsFree;
    CalcMethod method;
    u8 spare118;
    u16 currentDataExtensionFormat;
    u16 configurationExtensionFormat;
    PerLog<u16> extensionFormats;
    u16 currentDataExtensionSize;
    u16 configurationExtensionSize;
    PerLog<u16> extensionSizes;
    MeterKind meterKind;
    u32 partNumber;
    u8 partRevision;
    u16 options;
    u8 spare147[20];
};
static_assert(sizeof(TubeArchiveDescriptor) == 167 && offsetof(TubeArchiveDescriptor, time) == 75);
static_assert(offsetof(TubeArchiveDescriptor, method) == 117 && offsetof(TubeArchiveDescriptor, meterKind) == 139);

struct [[gnu::packed]] TubeLayoutRecord {
    static constexpr u16 currentVersion = 3;

    struct [[gnu::packed]] Log {
        u8 recordSize;
        u16 capacity;
    };

    char tag;
    u16 version;
    PerLog<Log> logs;
    u8 spare12[18];
    u32 systemWord;
};
static_assert(sizeof(TubeLayoutRecord) == 34);

struct [[gnu::packed]] TubeStatusRecord {
    char tag;
    u16 version;
    LocalSeconds time;
    CalcMethod method;
    AlarmBytes alarms;
};
static_assert(sizeof(TubeStatusRecord) == 11);

struct [[gnu::packed]] TubeRecordFormatDescriptor {
    u8 length = 8;
    u8 array;
    u8 format;
    CalcMethod method;
    u16 recordSize;
    u16 count;
};
static_assert(sizeof(TubeRecordFormatDescriptor) == 8);

struct CalcMethodGroup {
    u8 zero;
    u8 section;
    u8 group; ///< 1 for the methods on AGA Report No. 3 (1992), 2 for those on the 2012 edition
};

/// Parameters 1 and 5 of the I/O point behind an input: the ends of its calibration.
struct [[gnu::packed]] InputRange {
    float low;
    float high;
};

struct [[gnu::packed]] InputRangeArea {
    InputRange pressure;
    InputRange primary;
    InputRange temperature;
    float temperaturePoints[5];
    u8 allow2012Methods;
    u8 condition2012;
    CalcMethod method;
};
static_assert(sizeof(InputRangeArea) == 47);

struct [[gnu::packed]] DensitySection {
    u8 version;
    DensitySource baseSource;
    float userBaseDensity;
    DensitySource flowingSource;
    float userFlowingDensity;
    RegAddr liveInput;
    u8 speedOfSoundEnabled;
    u8 gasFactorsEnabled;
    u8 heatingValueSource;
    FixedText<65> tableName;
};
static_assert(sizeof(DensitySection) == 83);

/// The tail of a current-data record.
struct [[gnu::packed]] MassBlock {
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
    float massRate;
};
static_assert(sizeof(MassBlock) == 48);

/// What a selectable-units run puts in place of a failed pressure or temperature, and when.
struct [[gnu::packed]] SubstitutionSettings {
    u8 fixedPressureOnError;
    u8 fixedTemperatureOnError;
    float fixedPressure;
    float fixedTemperature;
    float errorLimits[4]; ///< pressure high and low, temperature high and low
};
static_assert(sizeof(SubstitutionSettings) == 26);

/// The first eight trip conditions of a contact in a configuration record. A byte other than 0 sets its bit.
struct [[gnu::packed]] ContactRecord {
    u8 trips[6]; ///< low charge to remote, in the order of ContactOption
    u8 setPointMode;
    float volumeSetPoint;
    u8 autoReopen;
};

/// The other four: temperature low and high, rate low and high.
struct ContactRecordExtension {
    u8 trips[4];
};

/// `options` with its twelve trip and mode bits taken from the record.
Flags<ContactOption> contactOptionsFrom(const ContactRecord& record, const ContactRecordExtension& extension,
                                        Flags<ContactOption> options);

/// The periods, the pipe and plate, the base conditions and the factors of a run, as both the configuration record that
/// a host reads and the one that it writes back hold them, in the same order.
struct [[gnu::packed]] TubeCalcTerms {
    u32 logPeriod;
    u16 calcPeriod;
    u8 contractHour;
    float orificeDiameter;
    u8 monelPlate;
    float pipeDiameter;
    u8 upstreamTap;
    float baseTemperature;
    float basePressure;
    float specificHeatRatio;
    float viscosity;
    float dpZeroCutoff;
    float ft;
    float fp;
    float barometricPressure;
    float faux;
    u8 squareRootAverages;
    u8 useY;
    u8 useFpv;
    u8 useFw;
    u8 useFaux;
};
static_assert(sizeof(TubeCalcTerms) == 58);

/// The part of a downloaded configuration record that the differential-pressure meters have in common.
struct [[gnu::packed]] TubeConfigDownload {
    u8 head[3];
    CalcMethod method;
    u8 unitVariant;
    UnitSystem unitSystem;
    FpvMethod fpvMethod;
    TubeCalcTerms terms;
    float pressureLowLimit;
    float pressureHighLimit;
    float dpLowLimit;
    float dpHighLimit;
    u8 rtdInstalled;
    u8 useLiveTemperature;
    float fixedTemperature;
    u8 spare87[4];
    float temperatureLowLimit;
    float temperatureHighLimit;
    float rateLowLimit;
    float rateHighLimit;
    ContactRecord contact1;
    u8 fixedAnalysisOnError;
    float analysis[2 + gasComponentCount]; ///< heating value, relative density, composition
    ContactRecordExtension contact1Extension;
    ContactRecord contact2;
    ContactRecordExtension contact2Extension;
};
static_assert(sizeof(TubeConfigDownload) == 232 && offsetof(TubeConfigDownload, contact1) == 107);

} // namespace qd
