#pragma once

#include "framework/BaseApp.h"
#include "framework/RegisterTypes.h"
#include "qdCommon/Fields.h"

/// \file
/// The settings block of "GasLift.cfg", which is also most of the registers, and the log record of "GasLog.cfg".
/// Little-endian, as they are stored; every number lies on its natural boundary, so no packing is needed.

namespace qd::gaslift {

enum class Mode : u32 { Off, Manual, Critical, Plunger, Intermittent, StepRateTest, Idle };

enum class State : u32 {
    Closed,
    Open,
    Assist,
    Cleanup,
    Afterflow,
    Manual,
    Critical,
    Wait,
    Slow,
    Hold,
    Shutdown,
    Reset,
    CleanupClose, ///< for one pass, when the plunger is told to close
};

/// What the plunger app reports as its state; `Unlinked` when there is none.
enum class PlungerState : u32 {
    Failed,
    ClosingValve,
    ValveClosed,
    Arriving,
    BlowValve,
    Arrived,
    AfterFlow,
    Unlinked = 9,
};

enum class Arrival : u32 { Normal, Drop, Fast, Slow, Late, Hung, Min };

/// 3.0 to 3.38, in the units of the linked apps.
struct Values {
    float productionPressure, productionDp, productionTemperature; ///< deg F
    float productionRate;                                          ///< in the production run's rate units
    float productionVolume, basePressure, productionToday, productionYesterday;
    float injectionRate; ///< in the same units as the production rate
    float injectionVolume, injectionToday, injectionYesterday;
    float casingPressure, tubingPressure, tubingLength, tubingDiameter; ///< in
    float criticalRate, multipliedCriticalRate;
    float tubingArea;       ///< ft2
    float criticalVelocity; ///< ft/s
    float kept20;
    float criticalMultiplier; ///< %
    float tuningStep, tuningMinimum, tuningMaximum;
    float gasDensity, liquidDensity; ///< lbm/ft3
    float gasGravity, kept28, kept29, compressibility;
    float densityConstant, velocityConstant, rateConstant;
    float valvePosition; ///< %
    float setPoint;
    float afterflowMultiplier; ///< %
    float arrivalSetPoint, afterflowMaxRate;
};
static_assert(sizeof(Values) == 39 * 4);

/// 2.0 to 2.18.
struct Sources {
    RegAddr pressure, dp, flowRate, temperature, basePressure, volume, compressibility, contractTime, volumeToday,
        volumeYesterday;
    RegAddr injectionRate, injectionVolume, injectionToday, injectionYesterday;
    RegAddr tubingPressure, casingPressure;
    RegAddr valveMode, valveFeatures, valveSetPoint;
};
static_assert(sizeof(Sources) == 19 * 4);

constexpr size_t stepCount = 10;
using StepFloats = std::array<float, stepCount>;
using StepWords = std::array<u32, stepCount>;

struct Config {
    AppName name, station;
    u32 reserved64;
    Values value;
    Sources source;
    Mode mode;
    u32 tuningEnable, kept2, logSize, cleanupLimit, reserved320, afterflowLimit, reserved328, evaluationLimit,
        reserved336, kept10, reserved344;
    u32 productionSlot, productionUnits, contractTime, injectionSlot, injectionUnits;
    u32 plungerSlot, plungerType;
    PlungerState plungerState;
    u32 plungerValve, valveSlot, kept21;
    u32 shutdownStatus; ///< 1 running, 0 shut down
    u32 arrivalAssist, afterflowAssist;
    u32 now;            ///< seconds since 1970
    u32 setPointPasses; ///< the output is renewed every this many passes
    u32 reserved412;
    Arrival arrivalStatus;
    State state;
    u32 enable;
    RegText productionText, injectionText, trendFile;
    u8 reserved623;
    float netToday, netYesterday, netRate;
    float injectionCredit; ///< %, of the injection rate counted back into the production rate
    float kept43, kept45, kept44;
    u32 plungerTimer, plungerMaxTimer, hold;
    float slowSetPoint;
    u32 slowLimit, slowAssist, shutdownSlot;
    RegAddr slowLimitSource;
    u32 fullCritical;
    RegAddr injectionPressureSource;
    float injectionPressure, injectionDifferential;
    u32 turnerMode;
    float kept50, prechargeLow, prechargeHigh, prechargeRate, kept54;
    float intermittentRate, cycleProduction, cycleNet;
    float percentOfCritical; ///< of the last on period
    StepFloats stepRate, stepProduction, stepNet, stepPercent;
    u32 kept41, kept42, onTime, offTime, cycles, stepsUsed, stepTestRun, endOfTestTime;
    StepWords stepOnTime, stepOffTime, stepActive;
    float kept59;
    StepFloats stepInjection;
    Mode endOfTestMode;
    float endOfTestRate;
    u32 intermittentRun;
    float cycleInjection;
};
static_assert(sizeof(Config) == 1112);
static_assert(offsetof(Config, mode) == 300 && offsetof(Config, enable) == 424);
static_assert(offsetof(Config, productionText) == 428 && offsetof(Config, netToday) == 624);
static_assert(offsetof(Config, plungerTimer) == 652 && offsetof(Config, turnerMode) == 700);
static_assert(offsetof(Config, stepRate) == 740 && offsetof(Config, kept41) == 900);
static_assert(offsetof(Config, stepOnTime) == 932 && offsetof(Config, kept59) == 1052);
static_assert(offsetof(Config, endOfTestMode) == 1096);

/// One entry of the log, newest first from entry 1 on.
struct LogRecord {
    u32 time;
    State state;
    PlungerState plungerState;
    float productionRate, injectionRate, multipliedCriticalRate, setPoint;
    Mode mode;
};
static_assert(sizeof(LogRecord) == 32);

/// The most entries that the log registers can address.
constexpr u32 maxLogSize = 999;

} // namespace qd::gaslift
