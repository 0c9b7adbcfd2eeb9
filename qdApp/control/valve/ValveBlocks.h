#pragma once

#include "control/ValveCommand.h"
#include "framework/BaseApp.h"
#include "qdCommon/Time.h"

/// \file
/// What a valve control app stores. A *drive* is in milliseconds of motor time, or for an analog valve in hundredths of
/// a percent of travel.

namespace qd {

/// Register 1.2.
enum class ValveMode : u16 {
    Command = ValveWords::commandBits,
    ModeBits = 0x000F,       ///< the command without its manual bit
    Automatic = 0x0004,      ///< unless `Manual` is set too
    ShutinOverride = 0x0008, ///< a low DP, or the SP override at the closed position, shuts the well in
    Manual = 0x0010,
    SPOverrideLow = 0x0040,
    SPOverride = 0x0080,
    ReverseSp = 0x0300,
    ShutinInHours = 0x0800,
    Upstream = ValveWords::upstream,
    RestartOnHighSp = 0x2000,
    RestartOnExternalEvent = 0x4000, ///< else the event fails the valve closed
    Latched = ValveWords::latched,
};

/// Register 1.5.
enum class ValveStatus : u16 {
    ModeBits = 0x000F,
    FullOpen = 0x0010,
    FullClosed = 0x0020,
    Alm3 = 0x0040, ///< high DP; with the SP override on, that the override is at work
    Alm4 = 0x0080, ///< low DP; with the SP override on, high DP too
    Fail = 0x0100,
    LowBattery = 0x0200,
    LocalLockout = 0x0400,
    ShutIn = 0x0800,
    Conditions = 0x0FF0, ///< all from FullOpen to ShutIn
    OfMode = 0x700F,     ///< the bits that repeat the latched mode
    Spare = 0x8000,
};

/// Register 1.3.
enum class ValveOption : u16 { FreezeOnLowBattery = 0x0001, TimerOverride = 0x1000, Overrides = 0xF000 };

/// What the control law leaves for the loop to do.
enum class ValveRequest : u8 { ClearVolume = 1, ClearNewNomination = 2, PublishNomination = 4, Spare = 8 };

enum class ValveOutput : u8 { ValveModule = 0, AnalogModule = 1, KeptAddress = 2, Registers = 3 };
enum class TimerPhase : s8 { Idle = -1, Open = 0, Closed = 1 };

/// A volume to be delivered between two times.
struct [[gnu::packed]] NominationPeriod {
    enum class Flag : u8 { StayOpen = 1, AtHighLimit = 2 };

    DateRecord start;
    DateRecord end;
    float volume; ///< MCF
    Flags<Flag> flags;

    bool hasStart() const { return start.month != 0 && start.day != 0; }
};
static_assert(sizeof(NominationPeriod) == 17);

struct [[gnu::packed]] NominationResult {
    u8 atRisk; ///< three days before the end, the open valve did not pass the rate needed
    float volume;
    float percentOfPlan;
};

struct [[gnu::packed]] NominationBlock {
    u8 active;
    NominationPeriod current;
    NominationPeriod next;
    NominationPeriod previous;
    NominationResult result;
    NominationResult previousResult;
};
static_assert(sizeof(NominationBlock) == 70);

/// How a host hands over a nomination.
struct [[gnu::packed]] NominationEntry {
    u8 isNew;
    NominationPeriod current;
    NominationPeriod next;
};
static_assert(sizeof(NominationEntry) == 35);

/// The settings of one controlled quantity.
struct [[gnu::packed]] ValveLoop {
    float highLimit;
    float lowLimit;
    float setpoint;
    float deadBand;
    s16 gain; ///< the drive for an error as wide as the limits
};

struct [[gnu::packed]] ValveSources {
    RegAddr linePressure;
    RegAddr staticPressure;
    RegAddr differentialPressure;
    RegAddr temperature;
    RegAddr flowRate;
    RegAddr meterFactor;
    RegAddr pressureSum;
    RegAddr pressureCount;
    RegAddr accumulator;
    RegAddr inhibit;
};

/// "Valve.cfg"
struct [[gnu::packed]] ValveConfig {
    AppName name;
    AppName station;
    u8 stationEnd;
    u8 ioSlot;
    u8 Tube; ///< the slot of the flow source
    u8 moduleNumber;
    ValveSources sources;
    RegAddr analogOutput; ///< derived
    ValveLoop dp;
    float PipeLength;
    ValveLoop sp;
    float PipeID;
    ValveLoop flow;
    u16 spareWord;
    u16 StepTime;
    float BatteryLowLimit;
    u16 DPLowTime;
    u8 DPShutinPeriod;
    Flags<ValveMode> mode;
    u8 unused187[2];
    float nominatedVolumeSoFar;
    u16 ControlOutput;
    Flags<ValveStatus> status;
    float pressureDifference; ///< the other side of the valve less the static pressure
    u8 ShutinLeft;
    u16 features;
    u16 OpenTime;
    u16 CloseTime;
    u16 OpenTimeRemaining;
    u16 CloseTimeRemaining;
    float SPOverrideLimit;
    float SPRestartLimit;
    u8 unused220[4];
    Flags<ValveOption> options;
    u16 started;
    Flags<ValveOption> secondStatus;
    u8 unused230[2];
    u8 driveCountBase;
    u8 unused233[3];
    s16 AnalogValveEnable;
    s16 AnalogValveIntegrator; ///< the position, 0 to 10000
    float positionPercent;
    u16 clearedByDrive;
    u16 AnalogValveDelay; ///< ms for which any valve settles after a drive
    u16 ValveAction;      ///< 0 direct, else reverse
    u8 fullScaleIndex;
    u8 zeroIndex;
    u8 enabledIndex;
    u8 drivesAnalogValve;
    u8 driveMarker;
    s8 sourceKind; ///< 0 for an orifice, -1 for a linear meter
    u8 input3Use;  ///< 1: the closed switch; else the local lockout
    NominationBlock nomination;
    NominationEntry entry;
    float previousAccumulator;
    float accumulator;
    u8 analogChannel;
    ValveOutput outputType;
    RegAddr input3;
    RegAddr input4;
    RegAddr input1;
    RegAddr input2;
    RegAddr openOutput;
    RegAddr closeOutput;
    RegAddr analogOutputRegister;
    RegText trendFile;

    /// The feature bits by which another app takes the valve and hands it back.
    u16 handover() const { return features & (ValveWords::enabled | ValveWords::controlMethod); }
    bool isAnalog() const { return AnalogValveEnable != 0; }
    bool isReverse() const { return ValveAction != 0; }
    bool input3IsClosedSwitch() const { return input3Use == 1; }
    bool measuresLinePressure() const { return !isNullRegAddr(sources.linePressure); }
};
static_assert(sizeof(ValveConfig) == 465 && offsetof(ValveConfig, dp) == 112 && offsetof(ValveConfig, mode) == 185 &&
              offsetof(ValveConfig, options) == 224 && offsetof(ValveConfig, nomination) == 257 &&
              offsetof(ValveConfig, input3) == 372);

/// "Valve.dat"
struct [[gnu::packed]] ValveState {
    u8 saveRequest;
    u8 inhibit;
    float batteryVoltage;
    float flowRate;
    u8 unused10[8];
    float staticPressure;
    float differentialPressure;
    float temperature;
    float meterFactor;
    float sourceFlowRate;
    float pressureSum;
    u16 pressureCount;
    float flowRateValue;
    u8 unused48[6];
    TimerPhase timerPhase;
    u8 timerMinute;
    u16 fullyClosed;
    u16 fullyOpen;
    Flags<ValveStatus> status;
    Flags<ValveOption> secondStatus;
    u8 shutinMark; ///< the minute or hour that was last counted
    u16 lowDpMinutes;
    Flags<ValveMode> mode; ///< latched, like the next
    Flags<ValveOption> options;
    u16 lastHandover; ///< the feature word's enable and method bits at the last pass
    u16 commandedDrive;
    float linePressure;
    float otherSidePressure;
    DateRecord sampledAt;
    Flags<ValveRequest> requests;
    u8 driveIssued;
    u8 droveLower;
    s8 externalEventLatch;
    u16 driveLength;
    u8 unused95[5];
    NominationBlock nomination; ///< the live one
    u8 nominationTakenOver;
    u8 unused171[34];
    u16 polledIndex;
    u16 readBackIndex;
    u8 zeroAtStart;
    u8 valveModules;
    u8 analogModules;
    u8 spareByte;
};
static_assert(sizeof(ValveState) == 213 && offsetof(ValveState, timerPhase) == 54 &&
              offsetof(ValveState, sampledAt) == 83 && offsetof(ValveState, nomination) == 100);

} // namespace qd
