#pragma once

#include "control/Turner.h"
#include "control/ValveCommand.h"
#include "control/plunger/PlungerCodes.h"
#include "platform/Clock.h"

/// \file
/// The five records of "Plunger.cfg", which are also register arrays 1 to 5: a field's position is its index. Settings,
/// statuses and timers lie side by side, so a well resumes its cycle after a restart.

namespace qd::plunger {

constexpr size_t closeInputCount = 2;

/// A condition that can be switched on, and met on either side of its limit.
struct Trigger {
    u8 on;
    Side side;
};

struct CloseInput {
    u8 on;
    Side side;
    u8 tripped;
};

/// Array 1.
struct Switches {
    Mode mode;
    u8 tunesLimits;
    CycleStart cycleStart;
    u8 safetyResetAction;
    Detection detection;
    FlowUnits flowUnits;
    u8 packerWell; ///< the casing is sealed off from the tubing, so its pressure tells nothing
    u8 commands[4];

    u8 inputHeld, arrived, recovering, dayEnded;
    FailReason failReason;
    HoldReason holdReason;
    Reason openReason;
    State state, previousState;
    Startup startup;
    CycleStatus cycleStatus;
    ArrivalStatus arrivalStatus;

    u8 meterSeesLine; ///< 1 when the valve lies between well and meter
    u8 usesValveApp;
    u8 mainOpen, mainWasOpen;
    ValveType mainType;
    u8 mainFailPosition;
    u8 mainOpenOutput, openManually, openButton;
    u8 mainCloseOutput, closeManually, closeButton;
    u8 blowOpen, blowWasOpen;
    ValveType blowType;
    u8 blowFailPosition;
    u8 blowCloseRequest, blowCloseOutput, blowOpenRequest, blowOpenOutput;
    u8 catcherReleased;
    ValveType catcherType;
    u8 releaseRequest, releaseOutput, catchRequest, catchOutput;
    u8 verifiesClosing, flowsWhenClosed;

    u8 openOnTimer;
    Trigger openOnCasing, openOnTubing, openOnStatic, openOnInput1, openOnInput2;
    u8 openOnTubeLine, openOnCaseLine;
    Trigger openOnCaseTube;
    u8 openOnCaseTubeAndTubeLine, openOnCaseLineAndTubeLine, openOnLoadRatio;

    u8 holdOnExternal, externalInput, externalHoldLevel;
    u8 holdForDrop;
    Trigger holdOnPressure;
    u8 holdCaught;
    u8 closeOnHighLine, highLineTripped, openAfterHighLine;
    u8 holdBySchedule, scheduleHolds;
    HoldLength holdOnce;
    u8 openAfterHoldOnce;
    TotalCycle totalCycle;

    u8 closeOnFlowTimer, closeOnAfterFlowTimer, closeOnCasing;
    Trigger closeOnTubing, closeOnStatic;
    u8 closeOnDp, closeOnTurner;
    TurnerPressure turnerPressure;
    u8 turnerEvaluating;
    u8 closeOnFlowRate, closeOnTubeLine, closeOnCaseTube, closeOnLoadRatio;
    CloseInput closeInput[closeInputCount];
    HoldLength recovery;
    u8 swabAfterFlow, swabNow;

    u8 blowOnMissed, blowCushion, blowOnCasing, blowOnDp, blowOnFlowRate, blowOnTime;
    u8 curtailsBlow, curtailStartHour, curtailEndHour, curtailed;

    u8 holdOnTimeOfDay, timeOfDayHolds;
    CloseInputHold closeInputHold[closeInputCount];
    u8 blowInUse, spare123;
    u8 openOnFossGaul;
    u8 recoveryInUse, totalCycleInUse, holdOnceInUse;
    u8 casingWindow, closeOnCasingRise, closeOnCasingSlope;
    Side closeInputOpenSide[closeInputCount];
    u8 flowSource, shutdownStatus, spare135, tubingSize;
    u8 openRemotely, closeRemotely;
};
static_assert(sizeof(Switches) == 139 && offsetof(Switches, openOnTimer) == 51 && offsetof(Switches, closeInput) == 99);

/// Array 2.
struct Counts {
    u16 cycleLogSize;
    u16 pulseSeconds;
    ValveCommand openMethod;
    u16 valveFeatures, valveMode;
    u16 firstRunLimit, firstRuns;
    u16 missedLimit;
    u16 fast, slow, normal, late, missed;
    u16 normalInARow;
    u16 swabCount, swabsWanted, swabsDone;
    u16 maintenanceCycles;
    u16 blows;
    u16 eventLogSize;
    u16 tooFastLimit, tooFastInARow, missedInARow, tooFast;

    void endStreaks() { normalInARow = tooFastInARow = missedInARow = 0; }
    /// A streak that begins ends the others.
    void extendStreak(u16& streak)
    {
        if (streak == 0)
            endStreaks();
        ++streak;
    }
};
static_assert(sizeof(Counts) == 48 && offsetof(Counts, eventLogSize) == 2 * 19);

struct ValveOutputs {
    RegAddr open, close;
};

/// Array 3: the registers of other apps that the well is wired to.
struct Wiring {
    RegAddr arrival;
    RegAddr absolutePressure, dp, flowRate, temperature, externalPressure, casing, barometer, accumulatedVolume;
    RegAddr holdPressure, openInput1, openInput2, closeInput[closeInputCount];
    RegAddr powerMonitor, compressibility, contractHour;
    ValveOutputs main, blow, catcher;
    ValveWordRegisters valveApp;
    RegAddr fullyClosed, externalHold, resetButton, openButton, closeButton;
    RegAddr volumeToday, volumeYesterday;
};
static_assert(sizeof(Wiring) == 128 && offsetof(Wiring, valveApp) == 4 * 23);

struct Timer {
    u32 limit, elapsed;

    /// Once a second: measures for how long the condition has held without a break.
    void runWhile(bool condition) { elapsed = condition ? elapsed + 1 : 0; }
    bool expired() const { return elapsed > limit; }
};

template <class... Timers>
void restart(Timers&... timers)
{
    ((timers.elapsed = 0), ...);
}

/// In seconds after midnight.
struct Window {
    u32 start, end;
};

/// Array 4, in seconds.
struct Times {
    u32 holdOnceElapsed;
    Timer shown;
    Timer fall, verify;
    u32 holdOnceLimit;
    Timer closed, openStatic;
    u32 recoveryLimit, spare13;
    Timer openLoadRatio, openTubing, openInput1, openInput2, totalCycle;
    u32 arrival, arrivalMax, arrivalSlow, arrivalFast, arrivalMin;
    Timer flow, afterFlow;
    Timer closeLoadRatio, closeStatic, closeDp, closeTubing, closeFlowRate;
    u32 highLineCheckAt, highLineHold;
    Timer openCasing;
    Timer closeInput[closeInputCount]; ///< toward closing while the well flows, toward opening while it is shut
    Timer turnerDelay, turnerLow;
    Timer cushion, blowLowFlow, blow;
    u32 blowAfter;
    Timer shownCopy;
    u32 casingDelay;
    Timer casingSlope;
    u32 dropHold, closeInputHold[closeInputCount];
    LocalSeconds failedAt, contractHourSeen;
    u32 arrivalInput;
    LocalSeconds now, contractHour;
    u32 secondsToday;
    u32 loopTop, missedTicks, loopPrevious, spare79, loopMin, loopMax;
    Window holdWindow[4];
    Timer fossGaul, casingRise;
};
static_assert(sizeof(Times) == 376 && offsetof(Times, closeInput) == 4 * 47 && offsetof(Times, now) == 4 * 73);

/// A limit that tuning moves, by `tune` at a time.
struct Tuned {
    float limit, tune, minimum;
};

/// Array 5, in the units of the flow source.
struct Values {
    float absolutePressure, dp, temperature, flowRate, staticPressure, casing, tubing, line;
    float closeInput[closeInputCount], openInput1, openInput2, holdPressure;
    float accumulatedVolume, compressibility, barometer, powerLevel;
    float loadRatio, caseTube, tubeLine, caseLine;
    float volumeReference; ///< the accumulated volume up to which `runVolume` has counted
    float slugHeight, liquidGradient, liftVelocity, runVolume, tubingLength, tubingDiameter;
    float failFactor, verifyFlowLimit;

    Tuned openCasing, openTubing, openStatic, openCaseTube, openCaseLine;
    float openLoadRatioLimit, openLoadRatioTrip, openLoadRatioTune, openLoadRatioMin, openLoadRatioMax, lastLoadRatio;
    Tuned lineMultiplier; ///< opening on load ratio also needs the casing at this multiple of the line
    float lineMultiplierMax;
    Tuned openTubeLine;
    float openInput1Limit, openInput2Limit, holdPressureLimit;
    float blowCasingLimit, blowDpLimit, blowFlowRateLimit;

    Tuned closeDp, closeFlowRate, closeTubing;
    float highLineLimit;
    Tuned closeStatic, closeCasing, closeCaseTube, closeTubeLine, closeLoadRatio;
    float closeLoadRatioMax, closeInputLimit[closeInputCount];

    float turnerRate, turnerRateMultiplied, turnerArea, turnerVelocity, turnerCaseLineLimit;
    Tuned turnerMultiplier;
    float turnerMultiplierMax;
    float casingSlopeLimit, casingSlope, previousCasingAverage, casingSlopeTune, casingSlopeMin, casingSlopeMax;
    float fossGaulMaxCasing, fossGaulThreshold;
    Tuned fossGaulMultiplier;
    float fossGaulMultiplierMax, plungerPressure, pressurePerBarrel, frictionPerBarrel, gasFrictionLength;
    float casingRiseLimit, lowestCasingAverage, casingAverage;
    float closeInputOpenLimit[closeInputCount];
    float casingRiseTune, casingRiseMin, casingRiseMax, casingRise;
    float gasDensity, liquidDensity, gasGravity, referencePressure, referenceTemperature, referenceZ;
    float densityConstant, velocityConstant, rateConstant;
    float volumeToday, volumeYesterday;

    float openCasingMax, openStaticMax, openTubingMax, openCaseLineMax, openCaseTubeMax, openTubeLineMax;
    float closeDpMax, closeFlowRateMax, closeTubingMax, closeStaticMax, closeCasingMax, closeCaseTubeMax;
    float closeTubeLineMax;

    float travelMiles, slugVolume, fossGaulMinCasing, tubingArea, annulusArea, casingDiameter, tubingOuterDiameter;
};
static_assert(sizeof(Values) == 628 && offsetof(Values, closeDp) == 4 * 64 && offsetof(Values, gasDensity) == 4 * 126);

} // namespace qd::plunger
