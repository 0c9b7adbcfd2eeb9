#pragma once

#include "measurement/TubeEventCodes.h"
#include "measurement/TubeOptions.h"
#include "platform/Clock.h"
#include "qdCommon/Checksums.h"
#include "qdCommon/Fields.h"

/// \file
/// The records of a run's three legal logs. A meter class may append fields of its own, which the check byte does not
/// cover.

namespace qd {

/// Sets the check byte, which is the record's last.
template <class Record>
void seal(Record& record)
{
    record.check = recordCheckByte(bytesOf(record).first(sizeof record - 1));
}

/// False for a damaged record, and for a slot that was never written.
template <class Record>
bool isIntact(const Record& record)
{
    return record.time != 0 && record.check == recordCheckByte(bytesOf(record).first(sizeof record - 1));
}

/// The low three bytes of an alarm word.
struct AlarmBytes {
    u8 bytes[3];

    static AlarmBytes of(Flags<TubeAlarm> alarms) { return load<AlarmBytes>(bytesOf(alarms)); }
    Flags<TubeAlarm> alarms() const { return load<Flags<TubeAlarm>>(bytes); }
};

/// The most seconds that a log record holds. A longer count, as a log period of a whole day has, is stored as this;
/// the start of the next record tells the length.
constexpr u32 logRecordSecondsLimit = 0xFFFF;

constexpr u16 logRecordSeconds(u32 seconds)
{
    return static_cast<u16>(seconds < logRecordSecondsLimit ? seconds : logRecordSecondsLimit);
}

struct [[gnu::packed]] TubeLogRecord {
    LocalSeconds time; ///< the start of the period
    u16 sequence;
    float meterAverage; ///< differential pressure, or pulses
    float pressure;
    float temperature;
    float meterValue; ///< extension, or uncorrected volume
    float volume;
    float energy;
    u16 flowSeconds;
    u16 periodSeconds;
    AlarmBytes alarms;
    u8 check;
};
static_assert(sizeof(TubeLogRecord) == 38 && offsetof(TubeLogRecord, volume) == 22);

/// A quantity over a contract day.
struct [[gnu::packed]] DailyStatistics {
    float average;
    float min;
    float max;
    float percentLow; ///< of the day's seconds below the low limit
    float percentHigh;
};

struct [[gnu::packed]] TubeDailyRecord {
    LocalSeconds time; ///< the start of the day
    u16 sequence;
    u16 newestEvent;
    u16 firstLog;
    u16 lastLog;
    u8 contractHour;
    float meterValue;
    float volume;
    float energy;
    u32 flowSeconds;
    u32 backFlowSeconds;
    u32 periodSeconds;
    AlarmBytes alarms;
    DailyStatistics pressure;
    DailyStatistics meter;
    DailyStatistics temperature;
    u8 check;
};
static_assert(sizeof(TubeDailyRecord) == 101 && offsetof(TubeDailyRecord, pressure) == 40);

/// Follows a log or daily record when extended records are on.
struct [[gnu::packed]] RecordExtension {
    float volume; ///< unscaled
    float barometricPressure;
    float baseDensity;
    float flowingDensity;
    float pulseRate; ///< linear meters only
};
static_assert(sizeof(RecordExtension) == 20);

/// A record while it is built: the fields of every run, then room for those of the meter class. The run's record size
/// says how much of it counts.
template <class Record>
struct [[gnu::packed]] RecordBuffer {
    static constexpr size_t maxSize = 256;

    Record base;
    u8 tail[maxSize - sizeof(Record)];

    template <Stored Tail>
    Tail tailAs() const
    {
        static_assert(sizeof(Tail) <= sizeof tail);
        return load<Tail>(tail);
    }
    template <Stored Tail>
    void setTail(const Tail& fields)
    {
        static_assert(sizeof(Tail) <= sizeof tail);
        store(tail, fields);
    }
};
using LogRecordBuffer = RecordBuffer<TubeLogRecord>;
using DailyRecordBuffer = RecordBuffer<TubeDailyRecord>;

/// The old or the new value of an event: up to four bytes of any type, and zeros after them.
struct [[gnu::packed]] EventValue {
    u8 bytes[4];

    EventValue() = default;
    template <Stored T>
    EventValue(const T& value) : bytes{}
    {
        static_assert(sizeof(T) <= sizeof bytes);
        store(bytes, value);
    }
    static EventValue of(ConstBytes value) { return load<u32>(value); }

    template <Stored T>
    T as() const
    {
        return load<T>(bytes);
    }
    bool operator==(const EventValue&) const = default;
};

enum class EventFlag : u8 { ClosesLogPeriod = 0x08 };

struct [[gnu::packed]] TubeEventRecord {
    LocalSeconds time;
    Flags<EventFlag> flags;
    u16 sequence;
    TubeEvent code;
    EventValue oldValue;
    EventValue newValue;
    u8 check;
};
static_assert(sizeof(TubeEventRecord) == 18 && offsetof(TubeEventRecord, oldValue) == 9);

/// What register 101.0 of each Enron interface app is given for every event, never under the run's lock.
struct [[gnu::packed]] TubeEventNotice {
    u16 slot; ///< of the run
    TubeEventRecord record;
};

} // namespace qd
