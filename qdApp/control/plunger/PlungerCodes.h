#pragma once

#include "control/plunger/PlungerRegisters.h"
#include "platform/Bytes.h"

/// \file
/// The codes of a plunger lift's registers and logs. A register holds whatever was written to it, so a field may have
/// a value that is not named here.

namespace qd::plunger {

enum class Mode : u8 { Off, Manual, Automatic };

/// Where a reset puts the cycle.
enum class Startup : u8 { Closing, AfterFlow, PreviousState };

/// When the cycle log moves on to a new entry.
enum class CycleStart : u8 { AtClose, AtOpen };

/// An intermitter has no plunger, and takes the arrival for granted.
enum class Detection : u8 { ArrivalSensor, Intermitter };

enum class CycleStatus : u8 { Normal, MaintenanceDue, CatchHold, Off, Curtailed, Manual };

enum class ArrivalStatus : u8 { Normal, Dropped, Fast, Slow, Late, MissedTooOften, TooFast };

/// From `PowerLow` on they are shutdowns, which others impose and only they can lift.
enum class FailReason : u8 { None, NoArrival, PowerLow, DigitalInput, AnalogLow, AnalogHigh, Remote, Disabled, Reset };

enum class HoldReason : u8 {
    None,
    DropTimer,
    HoldOnce,
    CloseRecovery,
    ExternalInput,
    HoldPressure,
    HighLine,
    TimeOfDay,
    TotalCycle,
    Catch,
    Schedule,
    CloseInput1,
    CloseInput2,
};

/// Why the well was opened or closed.
enum class Reason : u8 {
    None = 0,
    Timer = 1,
    DifferentialPressure = 2,
    FlowRate = 3,
    TubeLine = 4,
    CaseTube = 5,
    Casing = 6,
    Turner = 7,
    SwabOrFirstRun = 8,
    StaticPressure = 9,
    Tubing = 10,
    OpenInput1 = 11,
    OpenInput2 = 12,
    LoadRatio = 13,
    Now = 14,
    CaseTubeAndTubeLine = 15,
    LoadRatioOverTime = 16,
    HighLine = 17,
    AfterFlow = 18,
    CaseLine = 19,
    CaseLineAndTubeLine = 20,
    NoArrival = 22,
    CasingSlope = 23,
    FossGaul = 24,
    CloseInput1 = 25,
    CloseInput2 = 26,
    CasingRise = 27,
    Reset = 28,
};

enum class BlowReason : u16 { None, ArrivalTime, LowDp, LowFlowRate, LowCasing, MissedArrivals };

/// Of the app's own event log.
enum class EventCode : u32 {
    FailedToArrive = 1,
    Shutdown,
    Boot,
    LocalReset,
    RemoteReset,
    LocalClose,
    RemoteClose,
    LocalOpen,
    RemoteOpen,
    ModeManual,
    ModeAutomatic,
    ModeOff,
};

enum class ValveType : u8 { PulseTwoOutputs, LatchOneOutput, LatchTwoOutputs, NoOutputs };

/// The length of a hold: one to three cycles, or the time that was entered.
enum class HoldLength : u8 { Off, OneCycle, TwoCycles, ThreeCycles, FixedTime };

enum class TotalCycle : u8 { Off, Fixed, Automatic };

/// What follows when a close input has shut the well.
enum class CloseInputHold : u8 { None, Delay, DelayThenOpen, UntilValueReturns };

/// The side of its limit on which a value meets a condition.
enum class Side : u8 { Below, Above };

constexpr bool isBeyond(float value, Side side, float limit)
{
    return side == Side::Below ? value < limit : side == Side::Above && value > limit;
}

} // namespace qd::plunger
