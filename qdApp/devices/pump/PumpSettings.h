#pragma once

#include "devices/pump/PumpRegisters.h"

/// \file
/// The items of a pump's settings (group 0) and state (group 1) by name, each the item within its array; and the
/// control modes and drive types that the pump logic tells apart.

namespace qd::pump {

/// Settings bytes (array 100, group 0).
namespace Setting {
enum : u8 {
    driveType = static_cast<u8>(PumpRegister::driveType.index),
    controlMode = static_cast<u8>(PumpRegister::controlMode.index),
    addAtmospheric = 3,
    contractHour = 4,
    station = 5, ///< the drive's Modbus station address
    backgroundInterval = 6,
    writeInterval = 7,
    commandInterval = 8,
    groupInterval = 9,
    faultDelay = 10,
    enableLevel = 11, ///< stop cause 1 and start reason 1
    enableSetpoint = 12,
    enableCurrentBand = 13,
    enableFlowBand = 14,
    enableRunTime = 15,
    enableInput3Band = 16,
    externalControl = 17,
    levelErrorHandling = 18,
    forcedStop = 19,
    requestNameCount = 20, ///< the drive type's request names, set by the type
    runSwitch = 21,
    externalRun = 22,
    externalRunEnable = 23,
    enableOffTime = 24,
    enableInput4 = 25, ///< start reason 12
    invertRunOutput = 26,
    enableRestart = 27, ///< the restart and cool-down state
    sendCommands = 28,
    startVariant = 29,
    enableTimeOfDay = 30,
};
} // namespace Setting

/// Settings words (array 102, group 0); minutes and counts of the day are statistics.
namespace SettingWord {
enum : u8 {
    minimumOffTime = 0,
    runMinutesToday = 1,
    runMinutesYesterday = 2,
    stopMinutesToday = 3,
    stopMinutesYesterday = 4,
    startsToday = 5,
    stopsToday = 6,
    startsYesterday = 7,
    stopsYesterday = 8,
    maximumRunTime = 9,
    currentBandHold = 10,
    minimumStopTime = 11,
    saveDelay = 12,
    faultedStopsToday = 13,
    faultedStopsYesterday = 14,
    startHold = 16,
    requestDisableMask = 18,
};
} // namespace SettingWord

/// Settings longs (array 103, group 0): delays in evaluations, windows in seconds of the day.
namespace SettingLong {
enum : u8 {
    levelDelay = 0,
    setpointDelay = 1,
    currentBandDelay = 2,
    flowBandDelay = 3,
    input3BandDelay = 5,
    restartDelay = 7,
    input4Delay = 8,
    coolDownDelay = 9,
    window1Start = 12,
    window1End = 13,
    window2Start = 14,
    window2End = 15,
};
} // namespace SettingLong

/// Settings floats (array 104, group 0).
namespace SettingFloat {
enum : u8 {
    specificGravity = 0,
    levelHigh = 1,
    levelLow = 2,
    atmospheric = 3,
    input3High = 4,
    input3Low = 5,
    input2Setpoint = 6,
    flowHigh = 7,
    flowLow = 8,
    currentHigh = 9,
    currentLow = 10,
    scale1 = 12,
    scale2 = 13,
    scale3 = 14,
    analogGain = 15,
    analogOffset = 16,
    input4Threshold = 17,
    levelPerPsi = 18,
    input5Threshold = 19,
    scale4 = 21,
    scale5 = 22,
};
} // namespace SettingFloat

/// State bytes (array 100, group 1).
namespace StateByte {
enum : u8 {
    command = 0,
    runRequest = 1,
    inputErrors = 2,
    input1Invalid = 3,
    runState = 4,
    faultState = 7,
    lastSent = 8,
    commState = 9,
    restartTrigger = 10,
    level = 11,
    setpoint = 12,
    currentBand = 13,
    flow = 14,
    runTime = 15,
    input3 = 16,
    switchRequest = 17,
    offTime = 18,
    input4 = 19,
    currentResult = 20,
    testRequest = 21,
    newestEvents = 22,
    lastCommand = 27,
    restartPermitted = 28,
    coolDown = 29,
    fixed = 30, ///< reads the same value always
    timeOfDay = 31,
    faultClear = 32,
};
} // namespace StateByte

/// State longs (array 103, group 1).
namespace StateLong {
enum : u8 {
    readsBuilt = 0,
    othersBuilt = 1,
    readFailures = 2,
    writeFailures = 3,
    sinceStart = 4,
    sinceStop = 5,
    minutesSinceStart = 6,
    minutesSinceStop = 7,
    runningToday = 8,
    stoppedToday = 9,
    currentHold = 10,
    lastStart = 11,
    lastStop = 12,
    eventTimes = 13, ///< plus the code, for codes 1 to 9
    newestTimes = 24,
    readsLastMinute = 30,
    othersLastMinute = 31,
    eventTime10 = 32,
    levelTimer = 40,
    setpointTimer = 41,
    currentTimer = 42,
    flowTimer = 43,
    input3Timer = 45,
    restartTimer = 46,
    input4Timer = 48,
    coolDownTimer = 49,
    lastEvaluation = 50,
};
} // namespace StateLong

/// State floats (array 104, group 1).
namespace StateFloat {
enum : u8 {
    input1,
    input2,
    level,
    current,
    flow,
    input3,
    runningInput6,
    input4 = 15,
    input5,
    input6,
    reportedInput6,
    reportedCurrent,
};
} // namespace StateFloat

/// The settings byte `Setting::controlMode`.
namespace ControlMode {
enum : u8 { off = 0, manual = 1, automatic = 2, test = 3 };
} // namespace ControlMode

/// The drive types that the pump logic tells apart; the settings byte `Setting::driveType`.
namespace DriveType {
enum : u8 { type0 = 0, type1 = 1, type2 = 2, type3 = 3, type5 = 5, type6 = 6, type7 = 7, type8 = 8 };
} // namespace DriveType

} // namespace qd::pump
