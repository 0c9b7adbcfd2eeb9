#pragma once

#include "control/shutdown/ShutdownRegisters.h"
#include "framework/BaseApp.h"

/// \file
/// The settings blocks of "Safety.cfg", whose fields are also registers of arrays 1 to 5, and the records of the point
/// tables and the log, each of which is a file of its own.

namespace qd::shutdown {

enum class ControlMode : u8 { Disabled, Manual, Running };

/// What shut the site down; the same numbers are the types of the log's entries.
enum class Cause : u8 {
    None = 0,  ///< in the log: a start
    Power = 2, ///< of a log entry: index 0 too low, 1 too high
    DigitalInput = 3,
    LowAnalog = 4,
    HighAnalog = 5,
    Remote = 6,
    Boot = 8, ///< the program stopped, or the site started in running mode
    Button = 9,
};
/// Why it started again.
enum class StartCause : u8 { None, Button, Remote, Manual, ManualTimeout, Enabled };

/// What a digital output does with the state.
enum class OutputAction : u8 {
    None,
    OnUnlessShutDown,
    OnWhileShutDown,
    PulseOnShutdown,
    PulseOnStartup,
    OnWhileRunning,
    PulseOnRunning,
};

/// Array 1.
struct ByteBlock {
    Cause tripCause; ///< of the last evaluation
    ControlMode mode;
    u8 clearLog; ///< a command; reads 0
    u8 analogCount, digitalCount, wellCount;
    u8 hasWells;
    u8 manualTimeout; ///< manual mode returns to running when its time is up
    u8 reserved8[5];  ///< registers 1.8 to 1.12 are the schedule's
    u8 logSize;
    u8 outputCount;
    u8 shutdownButtonPolarity; ///< the value of the shutdown button that trips
    u8 powerAlarm;
    SystemState state;
    u8 resetButtonPolarity; ///< the value of the reset button that asks for a start
    u8 keepsRunningAtBoot;  ///< 0: the first running pass after a start of the program shuts the site down
};
static_assert(sizeof(ByteBlock) == 20 && offsetof(ByteBlock, logSize) == 13 &&
              offsetof(ByteBlock, keepsRunningAtBoot) == 19);

/// Array 2.
struct Addresses {
    RegAddr resetButton, powerMonitor, statusOutput, shutdownButton;
};
static_assert(sizeof(Addresses) == 16);

/// Array 3.
struct Flags {
    u8 tripped;       ///< the latch, set while a trip keeps the site shut down
    u8 resetCommand;  ///< a host's request to start; served once
    u8 resetButton;   ///< the button's value
    u8 sourceFailure; ///< an analog source was held this second
    u8 powerLow, powerHigh;
    u8 statusOutput; ///< 1 starting or running, 0 shut down
    u8 shutdownButton;
    u8 remoteShutdown; ///< a host's request to shut down; served once
};
static_assert(sizeof(Flags) == 9);

/// Array 4, in V.
struct Floats {
    float power, powerLow, powerHigh;
};
static_assert(sizeof(Floats) == 12);

/// Array 5, in seconds. Indexes 13 and 14 are the schedule's.
struct Words {
    u32 oldLogTimes[10]; ///< of the log of the first version's files
    u32 restartCountdown, resetLimit;
    u32 lastStartAt; ///< local seconds
    u32 reserved13[2];
    u32 manualCountdown, manualLimit;
};
static_assert(sizeof(Words) == 68 && offsetof(Words, manualLimit) == 64);

/// Not saved: a restart of the program starts the schedule afresh.
struct Schedule {
    u8 on;
    u8 mostOpen;
    u8 open; ///< counted each second
    u8 fromLastReleased;
    u8 lastReleased; ///< from 1; 0 none
    u32 timer;
    u32 openDelay; ///< s between two releases
};

enum class Enable : u8 { Off, On, OffUntilManualTimeout };

struct [[gnu::packed]] AnalogPoint {
    RegAddr source;
    RegText name;
    u8 reserved69[3];
    float value, highLimit, lowLimit;
    u16 timeLimit; ///< passes past a limit before it trips
    u8 highTripped, lowTripped;
    u8 holdOffBits; ///< bit 0: the high test trips during the start-up hold-off; bit 1: the low test
    Enable enable;
    u8 sourceHeld; ///< the value was kept this second
    RegText units;
};
static_assert(sizeof(AnalogPoint) == 156 && offsetof(AnalogPoint, value) == 72 &&
              offsetof(AnalogPoint, timeLimit) == 84 && offsetof(AnalogPoint, units) == 91);

struct [[gnu::packed]] DigitalPoint {
    RegAddr source;
    RegText name;
    u8 value;
    u8 polarity; ///< the value, as a boolean, that trips
    u8 tripped;
    u8 tripsInHoldOff;
    Enable enable;
    u16 timeLimit;
};
static_assert(sizeof(DigitalPoint) == 76 && offsetof(DigitalPoint, timeLimit) == 74);

struct [[gnu::packed]] OutputPoint {
    RegAddr target;
    RegText name;
    u8 value;
    OutputAction action;
    u8 reserved71;
    u32 pulseSeconds;
};
static_assert(sizeof(OutputPoint) == 76 && offsetof(OutputPoint, pulseSeconds) == 72);

/// A plunger well, through the registers of its app.
struct [[gnu::packed]] Well {
    u8 slot; ///< 0 none
    u8 state, openReason;
    u8 toldOfShutdowns; ///< told why it is shut in, and reset at the restart
    u8 scheduled;       ///< takes part in the schedule
    u8 open;            ///< counted as open, or released last
    RegAddr stateSource, openReasonSource, holdTarget, failReasonTarget, resetTarget, failReasonSource;
    u8 failReason; ///< as the well reported it
};
static_assert(sizeof(Well) == 31 && offsetof(Well, failReasonSource) == 26);

/// Newest first.
struct LogEntry {
    Cause type;
    u8 detail; ///< a start's cause, an input's index, or power low 0 and high 1
    u16 reserved;
    u32 time;
};
static_assert(sizeof(LogEntry) == 8);

} // namespace qd::shutdown
