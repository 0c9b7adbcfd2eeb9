#pragma once

#include "measurement/linear/Aga7HostRecords.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/SuRecords.h"

/// \file
/// What the Coriolis run adds to the files and the records of the linear run that it stands on.

namespace qd {

/// What the run keeps in its CFG file beside the linear meter's 24 bytes of settings.
struct SuCoriolisSettings {
    u8 heatingValueByMass;
    u8 hostCode; ///< this and the next are only reported, in the archive descriptor
    u16 hostWord;
    u8 storedBytes[4]; ///< registers 6.9 to 6.12, which nothing else uses
    u8 spare8[460];
    MultiKFactorTable kFactors;
    u32 spare676;
    ErrorLimits pressureErrorLimits;
    ErrorLimits temperatureErrorLimits;
    RegAddr flowRegister; ///< read each second; its slot is also that of the interface app
    u8 device;            ///< within the interface app, 0 to 7
    u8 spare701[3];
};
static_assert(sizeof(SuCoriolisSettings) == 704 && offsetof(SuCoriolisSettings, kFactors) == 468);
static_assert(offsetof(SuCoriolisSettings, pressureErrorLimits) == 680);
static_assert(offsetof(SuCoriolisSettings, flowRegister) == 696);

/// The whole of the CFG file after its head: one block with its length.
struct SuCoriolisConfigFile {
    Aga7MeterSettings meter;
    SuCoriolisSettings own;
};
static_assert(sizeof(SuCoriolisConfigFile) == 728 && offsetof(SuCoriolisConfigFile, own.kFactors) == 492);
static_assert(offsetof(SuCoriolisConfigFile, own.flowRegister) == 720);

/// A word of the interface app's, ORed together over a log period and over a day.
template <class T>
struct Latched {
    T logPeriod;
    T day;
};

/// What the run measures beside the linear meter's blocks. Masses are those that the transmitter measured, before the
/// correction for pressure. The first files with lengths held this as the third block of the DAT file, after the
/// linear meter's and the selectable units' blocks; today's files place each field in the run's own data area.
struct SuCoriolisData {
    u8 statusByte; ///< register 6.8; only an older file sets it
    u8 spare1[3];
    float flowValue; ///< of the flow register in the last second
    Latched<u32> interfaceStatus;
    Latched<u16> deviceAlarms;
    Latched<u16> diagnostics;
    float flowPeriodRate; ///< kg an hour, over the last closed flow period
    float massRate;       ///< corrected, of the last calculation period, units row 11 an hour
    float uncorrectedMassRate;
    float periodUncorrectedMass; ///< of the last calculation period, units row 11
    double periodUncorrectedMassDouble;
    double accumulatedUncorrectedMass; ///< units row 13, like the next two
    double todayUncorrectedMass;
    double yesterdayUncorrectedMass;
    Rolling<double> logUncorrectedMass; ///< units row 12
    double closedUncorrectedMass;       ///< log period by log period, units row 13
    double dayUncorrectedMass;          ///< the log periods of the running day, units row 12
    double recordDayUncorrectedMass;    ///< as the running day's record last showed it
    u8 spare112[16];
};
static_assert(sizeof(SuCoriolisData) == 128 && offsetof(SuCoriolisData, periodUncorrectedMassDouble) == 40);

/// The results of the last calculation and the totals of mass. The first files with lengths held this as the second
/// block of the VOL file, after the linear meter's work block.
struct SuCoriolisResults {
    u8 heatingValueByMass; ///< of the last calculation period
    u8 spare1[7];
    double periodVolume;       ///< units row 16
    double periodEnergy;       ///< units row 26
    double periodMass;         ///< corrected, units row 11
    float pressureEffect;      ///< percent per psi, as the last calculation took them
    float calibrationPressure; ///< psig
    SuTotals totals;
};
static_assert(sizeof(SuCoriolisResults) == 136 && offsetof(SuCoriolisResults, totals) == 40);

struct [[gnu::packed]] SuCoriolisLogTail {
    SuRecordValues values;
    u32 interfaceStatus;
    u16 deviceAlarms;
    u16 diagnostics;
    float uncorrectedMass; ///< units row 12
};

struct [[gnu::packed]] SuCoriolisDailyTail {
    SuRecordValues values;
    u32 interfaceStatus;
    u8 zero[8];
    u16 deviceAlarms;
    u16 diagnostics;
    float uncorrectedMass;
};

constexpr u16 suCoriolisLogRecordSize = sizeof(TubeLogRecord) + sizeof(SuCoriolisLogTail);
constexpr u16 suCoriolisDailyRecordSize = sizeof(TubeDailyRecord) + sizeof(SuCoriolisDailyTail);
static_assert(suCoriolisLogRecordSize == 70 && suCoriolisDailyRecordSize == 141);

/// The interface app's device words that the current-data record shows, in its order.
struct [[gnu::packed]] CoriolisDeviceWords {
    u32 status;
    u16 serialLink;
    u16 spare1;
    u16 flowDirection;
    u16 engineeringUnits;
};

/// The part of array 81 beyond the linear head.
struct [[gnu::packed]] SuCoriolisCurrentData {
    float periodMass;
    float calibrationPressure;
    float pressureEffect;
    float periodEnergy;
    float baseDensity;
    float flowingDensity;
    float accumulatedMass;
    float accumulatedEnergy;
    float kFactor;
    float barometricPressure;
    float interfaceValue3;
    float meterFactor;
    CoriolisDeviceWords words;
    float yesterdayMass;
    float yesterdayEnergy;
    float baseZ;
    float flowingZ;
    float interfaceValue4;
    u32 counters[4];
    u16 spareWords[2];
    float flowValue;
    float tableKFactor;
    float measuredDensity;
    u16 deviceAlarms;
    u16 diagnostics;
    float dampingPeriod;
    u8 zero314[4];
    float calibrationFactor;
    float calibration10To20[11];
    float calibration22;
    float calibration21;
    float calibration23To27[5];
    float rawPerFlowingSecond;
    float legacyValue;
    float fixedMassFlowRate;
    u16 fixedOnError;
    u16 errorLimit;
    u16 errorLimitMet;
    CalcMethodGroup methodGroup;
};

struct [[gnu::packed]] SuCoriolisCurrentDataRecord {
    Aga7CurrentDataHead head;
    SuCoriolisCurrentData tail;
};
static_assert(sizeof(SuCoriolisCurrentDataRecord) == 415 && offsetof(SuCoriolisCurrentDataRecord, tail.words) == 242);
static_assert(offsetof(SuCoriolisCurrentDataRecord, tail.flowValue) == 294);
static_assert(offsetof(SuCoriolisCurrentDataRecord, tail.rawPerFlowingSecond) == 394);

/// The interface app's settings of the run's device, as the configuration record and the download carry them.
struct [[gnu::packed]] CoriolisInterfaceSection {
    u16 serialLink;
    float calibrationPressure;
    float pressureEffect;
    float interfaceValue4;
    u16 engineeringUnits;
    u16 spareWords[2];
    u16 fixedOnError;
    u16 errorLimit;
    float fixedMassFlowRate;
};
static_assert(sizeof(CoriolisInterfaceSection) == 28);

/// Follows the linear head of a configuration record and of a download alike.
struct [[gnu::packed]] SuCoriolisSections {
    u8 heatingValueByMass;
    CoriolisInterfaceSection interface;
    KFactorSection kFactors;
    SubstitutionSettings substitution;
};

struct [[gnu::packed]] SuCoriolisConfigRecord {
    Aga7ConfigHead head;
    SuCoriolisSections sections;
    InputRangeArea inputRanges;
};
static_assert(sizeof(SuCoriolisConfigRecord) == 465 && offsetof(SuCoriolisConfigRecord, sections.kFactors) == 301);
static_assert(offsetof(SuCoriolisConfigRecord, inputRanges) == 418);

constexpr u16 suCoriolisDownloadSize = sizeof(Aga7ConfigDownload) + sizeof(SuCoriolisSections);
static_assert(suCoriolisDownloadSize == 377);

} // namespace qd
