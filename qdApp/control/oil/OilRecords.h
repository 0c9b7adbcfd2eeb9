#pragma once

#include "framework/BaseApp.h"

/// \file
/// The blocks of the oil transfer app, byte for byte as its files and registers hold them. All fields are unaligned
/// and little-endian. A tank's register kind and item are given where they are not the field's place in its kind.

namespace qd::oil {

constexpr u8 mostTanks = 18;
constexpr u32 historyLength = 20;

/// "OilXfer.cfg".
struct [[gnu::packed]] Settings {
    AppName name;
    AppName station;
    u8 stationEnd; ///< the station field is 33 bytes, of which 31 characters are kept
    u8 tankCount;  ///< 1 to 18
};
static_assert(sizeof(Settings) == 66 && offsetof(Settings, tankCount) == 65);

/// How a tank's level is watched: a rise, the bands of a steady level, and the threshold of a transfer.
struct [[gnu::packed]] DetectionProfile {
    float minimumRiseRate;  ///< of the smoothed rate
    float risingBand;       ///< +/- while rising
    float idleBand;         ///< +/- when idle; three times this while settling
    float transferRate;     ///< a transfer runs while the rate is below minus this
    float riseThreshold;    ///< above the reference level
    float samples;          ///< N newest smoothed rates of the stability and rise tests
    float smoothingMinutes; ///< k, the window of the averages and the rate
};
static_assert(sizeof(DetectionProfile) == 28);

enum class TransferState : u8 { Idle, Rising, Transfer, Settling };

/// The bits of a tank's alarm word.
enum class Alarm : u16 {
    TransferStarted = 0x0001, ///< bits 0-1 hold 1 at a transfer's start, 2 at its ticket
    Ticketed = 0x0002,
    StatusInput = 0x0004,
    OffTime = 0x0008,
    High = 0x0010,
    HighHigh = 0x0020,
    LevelDrop = 0x0040,
    Spike = 0x0080,
};
constexpr u16 transferBits = 0x0003;
/// What a published alarm record leaves of the word.
constexpr u16 keptAfterAlarmRecord = 0xff3c;

/// The inputs of a tank, kind 5 items 0-14.
enum Input : u8 {
    Level1,
    Volume1,
    Level2,
    Volume2,
    RoomVolume,
    Temperature,
    ContractHour,
    Bsw,
    Gravity,
    DailyValue,
    StatusA,
    StatusB,
    Run,
    StatusC,
    ErrorCode,
    inputCount,
};

/// The kinds of records that the app publishes, in the order in which it builds them.
enum Kind : u8 { Daily, Periodic, AlarmRecord, Ticket, kindCount };

/// A tank's settings, inputs, state and results: its file.
struct [[gnu::packed]] TankRecord {
    u8 reserved0[3];
    FixedText<65> product;
    // Kind 0, from 68.
    u8 unused68;
    u8 tankNumber; ///< in the tank gauge app, from 1
    u8 enabled;
    u8 linkRequest; ///< 1: point the inputs at the gauge's tank
    TransferState state;
    u8 transferOpen;
    u8 historiesReady;
    u8 statusA, statusB;
    u8 profile; ///< 0-3
    u8 statusC;
    u8 run;
    u8 levelDrop;
    u8 offTime;
    u8 contractHour;
    u8 contractHourState;
    u8 reset;
    u8 fixedGravityTemperature;
    u8 recordFlag[3]; ///< daily, periodic, alarm
    u8 logPulse;
    u8 wasOpen;
    u8 ticketFlag;
    u8 bswValid;
    u8 gravityInRange;
    u8 gravityPresent;
    u8 justTicketed;
    u8 bswPresent;
    u8 spikePending;
    u8 levelInvalid;
    u8 unused99[5];
    // Kind 1, from 104.
    float level1;
    float startLevel1;
    float previousMinuteLevel1;
    float referenceLevel1;
    float riseThreshold;
    float minuteChange;
    float volume1;
    float startVolume1;
    float unused136;
    float level2;
    float startLevel2;
    float referenceLevel2;
    float volume2;
    float startVolume2;
    float unused160;
    float risingRate;
    float transferRate;
    float upperBand, lowerBand;
    float unused180;
    float temperatureSum, bswSum, apiSum;
    float roomVolume;
    float temperature;
    float gravityReading;
    float bswValue;
    float totalCapacity;
    float percentFull;
    float levelDropLimit;
    float dailyValue, previousDailyValue;
    float runPercent;
    float lastHourlyLevel;
    float gravityTemperature; ///< of the observed gravity, deg F
    float highPercent, highHighPercent, alarmResetPercent;
    float levelStatus; ///< -1 for a negative level, the error code, or 0
    float batteryVoltage;
    float risingReference;
    float volumeChange;
    float spikeLimit;
    float spikeLevel;
    float volume1Today, volume2Today;
    float volume1PreviousDay, volume2PreviousDay;
    float dayChange1, dayChange2;
    // Kind 2, from 304.
    u16 temperatureCount, bswCount, apiCount;
    u16 alarmWord;
    u16 errorCode, lastErrorCode;
    u16 ticketsSinceDaily;
    u16 unused318[3];
    // Kind 3, from 324.
    u32 scanTime;
    u32 ticketWord;
    u32 input2, input5, input10, input9, input8; ///< copies of common ticket inputs
    u32 startTime, endTime;
    u32 ticketCount;
    u32 ticketType; ///< copy of common input 4: 2 and 4 hold a transfer open while status A or B is 1
    u32 runMinutes, offMinutes;
    u32 offTimeLimit; ///< minutes
    u32 previousRunMinutes;
    u32 input11;
    u32 logPeriod; ///< minutes
    u32 minuteCounter;
    u32 input12, input6, input3, input7;
    u32 settleMinutes;
    u32 reads, goodReads, errorReads;
    u32 unused428[5];
    // Kind 4, from 448: the ticket.
    float startTemperature, endTemperature, averageTemperature;
    float apiAt60;
    float bsw;
    float ctl;
    float openingLevel1, closingLevel1, level1Drop;
    float netStandardVolume;
    float grossVolume1;
    float grossStandardVolume;
    float volume2Transferred;
    float openingLevel2, closingLevel2, level2Drop;
    float totalGross;
    float unused516;
    RegAddr inputs[inputCount]; ///< kind 5; 0.0.0: none
    RegAddr unusedInputs[6];
    DetectionProfile profiles[4]; ///< kind 12; profile 3 is also the working set
    u32 commonInputs[17];         ///< register 245, in tank 0's record only
    u8 moreBytes[30];             ///< kind 0 items 36-65
    u8 unused814[2];
    float unused816;
    float production1, production2;
    float dayChangeTotal;
    float totalProduction;
    float openingVolume1, openingVolume2;
    float moreFloats[33];   ///< kind 1 items 57-89
    u16 moreWords[30];      ///< kind 2 items 10-39
    u32 moreLongs[30];      ///< kind 3 items 31-60
    float moreResults[30];  ///< kind 4 items 18-47
    RegAddr moreInputs[30]; ///< kind 5 items 21-50
};
static_assert(sizeof(TankRecord) == 1396);
static_assert(offsetof(TankRecord, tankNumber) == 69 && offsetof(TankRecord, levelInvalid) == 98 &&
              offsetof(TankRecord, level1) == 104 && offsetof(TankRecord, riseThreshold) == 120 &&
              offsetof(TankRecord, temperature) == 200 && offsetof(TankRecord, gravityTemperature) == 240 &&
              offsetof(TankRecord, dayChange2) == 300 && offsetof(TankRecord, temperatureCount) == 304 &&
              offsetof(TankRecord, ticketsSinceDaily) == 316 && offsetof(TankRecord, scanTime) == 324 &&
              offsetof(TankRecord, ticketType) == 364 && offsetof(TankRecord, settleMinutes) == 412 &&
              offsetof(TankRecord, startTemperature) == 448 && offsetof(TankRecord, totalGross) == 512 &&
              offsetof(TankRecord, inputs) == 520 && offsetof(TankRecord, profiles) == 604 &&
              offsetof(TankRecord, commonInputs) == 716 && offsetof(TankRecord, moreBytes) == 784 &&
              offsetof(TankRecord, production1) == 820 && offsetof(TankRecord, openingVolume2) == 840 &&
              offsetof(TankRecord, moreWords) == 976 && offsetof(TankRecord, moreLongs) == 1036 &&
              offsetof(TankRecord, moreResults) == 1156 && offsetof(TankRecord, moreInputs) == 1276 &&
              offsetof(TankRecord, moreInputs) == 1276);
constexpr size_t storedTankBytes = sizeof(TankRecord);
/// A tank file of the first version holds less.
constexpr size_t firstVersionTankBytes = 784;

/// The histories of a tank, newest first, shifted once a minute. They are not saved: a restart starts them again
/// from the levels of that time.
struct TankHistories {
    float averagedLevel2[historyLength];
    float averagedLevel1[historyLength];
    float rawLevel1[historyLength];
    float rate[historyLength];
    float smoothedRate[historyLength];
    u32 times[historyLength];
};

struct Tank : TankRecord, TankHistories {
    bool changed = false; ///< the file is to be written
    /// Taken back from the battery store: the histories start again, but the day's opening volumes stand.
    bool dayGoesOn = false;
};

inline void setAlarm(Tank& tank, Alarm bit, bool on)
{
    const auto mask = static_cast<u16>(bit);
    tank.alarmWord = static_cast<u16>(on ? tank.alarmWord | mask : tank.alarmWord & ~mask);
}

/// The flag that tells a tank's record of this kind is due.
inline u8& flagOf(Tank& tank, Kind kind)
{
    return kind == Ticket ? tank.ticketFlag : tank.recordFlag[kind];
}

inline float percentOf(float part, float whole)
{
    return whole != 0 ? part / whole * 100 : 0.0f;
}

/// The common ticket inputs from this one on belong to one transfer, and are cleared when no transfer is open.
constexpr u32 firstTransferInput = 4;
void clearTransferInputs(TankRecord& tank);

/// Where the app publishes its records, registers 251 to 254.
struct [[gnu::packed]] RecordArea {
    u8 ready[kindCount];
    struct [[gnu::packed]] {
        u8 bswValid, gravityInRange, statusA, statusB, run, statusC;
    } alarmFlags;
    struct [[gnu::packed]] {
        u8 bswValid, gravityInRange, run, statusC;
    } periodicFlags;
    struct [[gnu::packed]] {
        u8 bswValid, gravityInRange, errorReads, tickets; ///< each at most 127
    } dailyFlags;
    u8 ticketStatusA, ticketStatusB;
    u8 pending[kindCount];
    u8 unused24[12];
    struct [[gnu::packed]] {
        float level1, volume1, temperature, level2, batteryVoltage, runPercent;
    } alarm;
    u8 unused60[4];
    struct [[gnu::packed]] {
        float level1, volume1, temperature, level2, unused80, dailyValue, previousDailyValue, unused92, batteryVoltage,
            runPercent;
    } periodic;
    struct [[gnu::packed]] {
        float level1, volume1, temperature, level2, previousDailyValue, batteryVoltage, goodReadPercent, volume2,
            volume1PreviousDay;
    } daily;
    struct [[gnu::packed]] {
        float startTemperature, endTemperature, averageTemperature, apiAt60, bsw, openingLevel1, closingLevel1,
            level1Drop, netStandardVolume, grossStandardVolume, grossVolume1, volume2Transferred, gravityTemperature,
            ctl, openingLevel2, closingLevel2, zero204, zero208, level2Drop, totalGross;
    } ticket;
    struct [[gnu::packed]] {
        float volume2PreviousDay, production1, production2, totalProduction;
    } dailyVolumes;
    u8 unused236[84];
    u16 alarmWord, alarmTank, alarmError, unused326;
    u16 periodicTank, unused330, periodicError;
    u16 dailyTank, dailyError, unused338;
    u16 ticketType, ticketTank;
    u16 periodicInterval; ///< minutes
    u16 periodicCounter;
    u16 periodicCode, alarmCode, dailyCode, ticketCode;
    u8 unused356[20];
    struct [[gnu::packed]] {
        u32 startTime, endTime, ticketWord, input2, input5, input9, input10, input8, ticketCount, input11, input12,
            input6, input3, unused428[4], input7;
    } ticketLongs;
    u32 dailyTicketWord;
    u32 alarmTime, periodicTime, dailyTime;
    u8 unused464[40];
};
static_assert(sizeof(RecordArea) == 504);
static_assert(offsetof(RecordArea, pending) == 20 && offsetof(RecordArea, alarm) == 36 &&
              offsetof(RecordArea, periodic) == 64 && offsetof(RecordArea, daily) == 104 &&
              offsetof(RecordArea, ticket) == 140 && offsetof(RecordArea, dailyVolumes) == 220 &&
              offsetof(RecordArea, alarmWord) == 320 && offsetof(RecordArea, periodicTank) == 328 &&
              offsetof(RecordArea, periodicError) == 332 && offsetof(RecordArea, dailyError) == 336 &&
              offsetof(RecordArea, ticketType) == 340 && offsetof(RecordArea, ticketCode) == 354 &&
              offsetof(RecordArea, ticketLongs) == 376 && offsetof(RecordArea, dailyTicketWord) == 448 &&
              offsetof(RecordArea, dailyTime) == 460);

} // namespace qd::oil
