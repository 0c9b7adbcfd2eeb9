#pragma once

#include "qdCommon/Fields.h"

#include <cstddef>

namespace qd {

/// "\CorCfg.cfg", without a header.
struct CorDataBlock {
    u16 deviceCount;
    FixedText<65> text; ///< "None" unless a host sets it; nothing reads it
    u8 reserved67;
    /// Register 100.2, which nothing reads either. A host reads it back, so it is kept across a restart; files
    /// written before it was kept hold 0 here, as a first start gives.
    u16 spareWord;
    u8 reserved70[98];
};
static_assert(sizeof(CorDataBlock) == 168 && offsetof(CorDataBlock, text) == 2 &&
              offsetof(CorDataBlock, spareWord) == 68);

/// Counters of one device's completed requests.
struct CorPollCounters {
    u32 good;
    u32 failed;
    u32 late;
    u32 polls;
    u32 errors;
    u32 errorsAgain; ///< a second count of errors and polls, which a host may clear apart
    u32 pollsAgain;
    u32 consecutiveFailures;
    u32 expectedTickMs; ///< of the next completion, in whole seconds
};
static_assert(sizeof(CorPollCounters) == 36);

/// The calibration parameters of the meter, as it reports them, and what the app keeps beside them.
struct CorMeterParameters {
    float massFlowDamping;
    float lowFlowCutoff;
    float flowCalibrationFactor;
    float flowTemperatureCoefficient;
    float mechanicalZero;
    float densityDamping;
    float lowDensityCutoff;
    float slugDuration;
    float slugHighLimit;
    float slugLowLimit;
    float densityMeterFactor;
    float flowingDensityConstant;
    float densityTemperatureCoefficient;
    float d1;
    float d2;
    float k1;
    float k2;
    float temperatureDamping;
    float temperatureSlope;
    float temperatureOffset;
    float externalTemperature;
    float k3;
    float k4;
    float d3;
    float d4;
    float ftg;
    float ffq;
    float dtg;
    float dfq1;
    float dfq2;
    float pressureEffect;
    float calibrationPressure;
    float fixedMassFlowRate; ///< used on communication errors
};
static_assert(sizeof(CorMeterParameters) == 132);

/// "\CorDev1.CFG", without a header: the whole record, run-time values and counters with it.
struct CorDeviceRecord {
    static constexpr u32 limitMetBit = 0x10000;
    static constexpr u16 triggerWords = 50;

    FixedText<65> tag; ///< "CORDEV 1"
    FixedText<65> name;
    u8 reserved130;
    u8 address;
    u8 scanEnabled;
    u8 reserved133;
    u16 flowDirection; ///< 0 forward, 1 reverse
    u16 spareWord3;
    u16 massUnitCode;    ///< written to the meter's register 39
    u16 densityUnitCode; ///< and 40
    u8 reserved142[2];
    u32 statusWord; ///< `limitMetBit` while the error limit is met
    u8 reserved148[4];
    u32 lastPeriodicTrigger; ///< local seconds
    u16 periodicDue;
    u8 reserved158[6];
    float meterStatus;
    u8 reserved168[4];
    u16 statusHigh;
    u16 statusLow;
    u16 useSerialLink;
    u8 forwardRun; ///< slots of meter runs, 255 none
    u8 reverseRun;
    u16 usUnits;
    u8 reserved182[2];
    CorMeterParameters meter;
    u16 fixedOnError; ///< 1 the fixed rate, else the last good one
    u8 reserved318[2];
    float meterFactor;
    float spareFloat6;
    u16 triggers[triggerWords]; ///< of the requests; word 17 is the configuration read command, 23 a spare
    u16 massUnitCheck;
    u16 densityUnitCheck;
    float massFlowRate; ///< as read, signed, in the meter's unit
    float density;
    float forwardKgPerS;
    float reverseKgPerS;
    u16 periodicTrigger;
    u16 trigger1;
    u16 commStatus;
    u16 limitMet;
    CorPollCounters counters;
    u32 lastCompletion; ///< local seconds
    u32 previousCompletion;
    u16 spareWord1;
    u16 spareWord2;
    float spareFloat4;
    float spareFloat3;
    u16 errorLimit;
    u8 saveWanted;
    u8 reserved515[101];
};
static_assert(sizeof(CorDeviceRecord) == 616);
static_assert(offsetof(CorDeviceRecord, address) == 131 && offsetof(CorDeviceRecord, flowDirection) == 134);
static_assert(offsetof(CorDeviceRecord, lastPeriodicTrigger) == 152 && offsetof(CorDeviceRecord, meterStatus) == 164);
static_assert(offsetof(CorDeviceRecord, useSerialLink) == 176 && offsetof(CorDeviceRecord, usUnits) == 180);
static_assert(offsetof(CorDeviceRecord, meter) == 184 && offsetof(CorDeviceRecord, fixedOnError) == 316);
static_assert(offsetof(CorDeviceRecord, meterFactor) == 320 && offsetof(CorDeviceRecord, triggers) == 328);
static_assert(offsetof(CorDeviceRecord, massFlowRate) == 432 && offsetof(CorDeviceRecord, periodicTrigger) == 448);
static_assert(offsetof(CorDeviceRecord, counters) == 456 && offsetof(CorDeviceRecord, lastCompletion) == 492);
static_assert(offsetof(CorDeviceRecord, errorLimit) == 512 && offsetof(CorDeviceRecord, saveWanted) == 514);

} // namespace qd
