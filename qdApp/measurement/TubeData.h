#pragma once

#include "measurement/PeriodTotals.h"
#include "measurement/TubeConfig.h"
#include "measurement/TubeRecords.h"

/// \file
/// The state of a run's measurement that survives a restart: the blocks of Tube.DAT and Tube.VOL.

namespace qd {

enum class RevisionFlag : u8 { Transient = 0x14, LiveAnalysisApplied = 0x08 };

/// The program that wrote the block.
struct RevisionTag {
    char code[2];
    Flags<RevisionFlag> flags;
    u8 spare;
};

/// What a second asks of the end of the running log period.
struct PeriodRequests {
    u8 spare18;
    u8 request19;
    u8 spare20;
    u8 calculationDisabled; ///< stays until it is written
    u8 resetLog;
    u8 spare23;
    u8 request24;
    u8 contractHourChanged;
    u8 resetVolume;
    u8 forceClose; ///< calculate and close the log period in the next second
    u8 spare28;
    u8 request29;
    u8 recalculateFb; ///< stays until the meter class has done it
    u8 spare31;
};

/// Seconds in which the run was not served.
struct MissedSeconds {
    u32 previousUptime;
    u32 running;    ///< in the running calculation period
    u32 lastPeriod; ///< in the last one
    u32 spare72;
    u32 total;
    LocalSeconds lastTime;
};

/// The values that registers 1.0 to 1.4 offer for the selections: bit n for value n.
struct AllowedValueMasks {
    u16 fpvMethods;
    u16 calcMethods;
    u16 unitSystems;
    u16 unitVariants;
    u16 meterKinds;
};

/// The mask that offers these values.
constexpr u16 offering(auto... values)
{
    return static_cast<u16>((... | (1u << static_cast<u8>(values))));
}

/// The masks of a meter of one kind, which works in one unit system and its one variant.
constexpr AllowedValueMasks offeredMasks(u16 fpvMethods, u16 calcMethods, UnitSystem system, MeterKind kind)
{
    return {fpvMethods, calcMethods, offering(system), offering(system), offering(kind)};
}

/// The four forms of NX-19 and the two methods of AGA-8.
constexpr u16 nx19OrAga8 = offering(FpvMethod::Nx19Fixed, FpvMethod::Nx19Auto, FpvMethod::Nx19Gcn, FpvMethod::Nx19Gcnm,
                                    FpvMethod::Aga8Gross, FpvMethod::Aga8Detail);

struct PressureInput {
    Flags<InputStatus> status;
    u16 spare2;
    float asRead;
    float held; ///< follows `value` unless the analog values are held
    float flowPeriodAverage;
    float lastGood; ///< `value` of the last second whose reading its source stood by, before the gauge offset
    float value;    ///< of this second: live or fixed, and absolute
    Flags<InputStatus> heldStatus;
    u8 spare26[6];
};

struct TemperatureInput {
    Flags<InputStatus> status;
    u16 spare2;
    float value; ///< of this second: live or fixed
    float asRead;
    float held; ///< follows `value` unless the analog values are held
    float flowPeriodAverage;
    u8 spare20[6];
    Flags<InputStatus> heldStatus;
    u32 spare28;
};

/// The flow of this second, kept by the meter class. Rates are per hour.
struct FlowOfSecond {
    Flags<InputStatus> status;
    u16 spare2;
    float extension;
    float heldExtension;
    float thousandsPerDay;
    float rate;
    float energyRate;
    float lastMinuteRate;
};

struct ContactState {
    u16 setPointReached;
    u16 reopenCounter;
    u16 condition; ///< trip bits of ContactOption
    u16 previousCondition;
    float volume; ///< toward the set point
    u8 command;   ///< the complement of the state, until an operator writes it
    u8 output;
    u8 spare14[2];
};

/// A corrected volume and, for the linear meters, the uncorrected one.
struct VolumePair {
    double corrected;
    double uncorrected;
};

/// The results of the last volume calculation and the running totals. Accumulated corrected volume and energy are in
/// the records' scale.
struct TubeCalcState {
    Flags<CalcStateBit> status;
    u8 settingsChanged; ///< the gas must be characterised again
    u8 analysisChanged; ///< likewise
    float legacyValue;
    float cPrime;
    u32 spare12;
    double periodVolume;
    float correctedRate;
    u32 spare28;
    double periodPulses;
    float uncorrectedRate;
    u32 spare44;
    double lastRecordVolume; ///< of the last closed daily record, in its scale
    double periodUncorrectedVolume;
    double lastRecordUncorrectedVolume;
    VolumePair closedVolume;      ///< accumulated up to the start of the running log period
    VolumePair accumulatedVolume; ///< with the running log period
    VolumePair todayVolume;
    VolumePair yesterdayVolume;
    double closedEnergy;
    double accumulatedEnergy;
    double todayEnergy;
    double yesterdayEnergy;
};
static_assert(sizeof(TubeCalcState) == 168 && offsetof(TubeCalcState, closedVolume) == 72);
static_assert(offsetof(TubeCalcState, todayVolume) == 104 && offsetof(TubeCalcState, closedEnergy) == 136);

/// Of the differential pressure or the pulses, over a day of that many seconds.
inline DailyStatistics meterStatistics(float average, const LongPeriodTotals& day, u32 seconds)
{
    return {.average = average,
            .min = day.meterRange.lowest(),
            .max = day.meterRange.highest(),
            .percentLow = perSecond(100.0f * static_cast<float>(day.meterLowSeconds), seconds),
            .percentHigh = perSecond(100.0f * static_cast<float>(day.meterHighSeconds), seconds)};
}

struct MonthTotal {
    double sinceReset; ///< a volume reset clears it
    double whole;

    void add(double amount)
    {
        sinceReset += amount;
        whole += amount;
    }
};

/// The linear meters' time with flow.
struct FlowTimes {
    Rolling<float> calcPeriodSeconds;
    Rolling<float> logPeriodMinutes;
    Rolling<float> dayMinutes;
};

/// The masses, and the energy of the last calculation period.
struct TubePeriodBlock {
    float massRate;
    u32 spare4;
    double periodMass;
    double periodEnergy;
    double closedMass; ///< accumulated up to the start of the running log period
    double accumulatedMass;
    double todayMass;
    double yesterdayMass;
    double lastRecordMass;   ///< of the last closed daily record
    double lastRecordEnergy; ///< likewise, in its scale
};
static_assert(sizeof(TubePeriodBlock) == 72);

struct TubeData {
    RevisionTag revision;
    RevisionTag previousRevision;
    u8 status8;
    u8 spare9;
    u8 inputFailureHold;
    Flags<InputFault> inputFaults;
    u8 chargerAlarm;
    SleepHold sleepHold;
    u8 holdEnded; ///< the period that closes now is the sleep, and is discarded
    u8 holdAnalogValues;
    u8 previousHoldAnalogValues;
    u8 extendedCharacterization;
    PeriodRequests requests;
    Flags<TubeAlarm> latchedAlarms;
    Flags<TubeAlarm> alarms;
    u8 inputFailureCounter;
    u8 calcPeriodDone;
    u8 logPeriodDone;
    u8 dayStarted;
    u8 savingInhibited;
    u8 spare45[15];
    MissedSeconds missed;
    u32 spare84;
    LocalSeconds lastCalcEnd;
    u32 spare92;
    LocalSeconds lastAnalysisTaken;
    LocalSeconds lastAnalysisValue;
    LocalSeconds lastMinuteTest;
    LocalSeconds lastCalcTest;
    LocalSeconds lastDayRoll;
    LocalSeconds lastLogTest;
    LocalSeconds lastAnalysisTest;

    u16 logSequence; ///< of the running period
    u16 spare126;
    LocalSeconds logStart;
    TubeLogRecord lastLogRecord;
    u16 firstLogOfDay;
    u16 dailySequence; ///< of the running day
    u16 spare174;
    LocalSeconds dayStart;
    u8 dayContractHour;
    TubeDailyRecord lastDailyRecord;
    u16 eventSequence; ///< of the newest event
    u16 spare284[2];
    u16 eventsWritten;
    u16 collectionMark;
    u8 status292;
    Flags<DebugOption> debug;
    AllowedValueMasks allowed;

    PressureInput pressure;
    TemperatureInput temperature;
    FlowOfSecond flow;
    ContactState contacts[contactCount];
    u32 spare428;
    TubeCalcState calc;

    Rolling<u16> minuteSeconds;
    Rolling<u16> calcSeconds;
    Rolling<u32> logSeconds;
    Rolling<u32> daySeconds;
    Rolling<PeriodTotals> flowPeriod;    ///< group 1, of the linear meters
    Rolling<PeriodTotals> minute;        ///< group 2
    Rolling<PeriodTotals> calcPeriod;    ///< group 3
    Rolling<LongPeriodTotals> logPeriod; ///< group 4
    Rolling<LongPeriodTotals> day;       ///< group 5

    LiveAnalysisBlock live;
    u32 spare2492;
    Rolling<MonthTotal> monthVolume;
    Rolling<MonthTotal> monthEnergy;
    double volumeBeforeReset;
    double minuteVolumeTotal;
    FlowTimes flowTimes;
    TubePeriodBlock masses;
    Rolling<PeriodExtra> flowPeriodExtra;
    Rolling<PeriodExtra> minuteExtra;
    Rolling<PeriodExtra> calcPeriodExtra;
    Rolling<LongPeriodExtra> logPeriodExtra;
    Rolling<LongPeriodExtra> dayExtra;
    Rolling<MonthTotal> monthMass;
    u8 spare2928[176];
};
static_assert(sizeof(TubeData) == 3104);
static_assert(offsetof(TubeData, latchedAlarms) == 32 && offsetof(TubeData, missed) == 60);
static_assert(offsetof(TubeData, logSequence) == 124 && offsetof(TubeData, eventSequence) == 282);
static_assert(offsetof(TubeData, pressure) == 304 && offsetof(TubeData, temperature) == 336);
static_assert(offsetof(TubeData, contacts) == 396 && offsetof(TubeData, calc) == 432);
static_assert(offsetof(TubeData, logPeriod) == 1344 && offsetof(TubeData, live) == 1888);
static_assert(offsetof(TubeData, monthVolume) == 2496 && offsetof(TubeData, masses) == 2600);
static_assert(offsetof(TubeData, logPeriodExtra) == 2768 && offsetof(TubeData, monthMass) == 2896);

/// Handed from one volume calculation to the next.
struct TubeVolumeState {
    u32 spare0;
    float barometricPressure; ///< the contract one
    float liveFlowingDensity;
    float baseDensity;
    float flowingDensity;
    u32 spare20;
};
static_assert(sizeof(TubeVolumeState) == 24);

/// The block of Tube.VOL: the state, and then the double sums of the groups. A reader that knows only the state cuts
/// the rest; a file that holds only the state leaves the sums to the float fields of Tube.DAT.
struct TubeVolumeFile {
    TubeVolumeState state;
    PeriodSumsBlock sums;
};
static_assert(sizeof(TubeVolumeFile) == 744 && offsetof(TubeVolumeFile, sums) == 24);

} // namespace qd
