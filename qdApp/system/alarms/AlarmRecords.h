#pragma once

#include "system/alarms/AlarmDefinition.h"

/// \file
/// The forms in which an alarm is kept and handed out.

namespace qd {

/// How each of them begins.
struct [[gnu::packed]] AlarmEvent {
    u8 definition;
    u16 id;
    u8 valueType; ///< `alarmValueTypeCode` of operand 1
    u32 value;    ///< raw
};

/// The first characters of a text; a long one leaves no zero.
template <size_t N>
struct [[gnu::packed]] AlarmLabel {
    char chars[N];

    static AlarmLabel of(std::string_view text)
    {
        AlarmLabel label{};
        text.copy(label.chars, N);
        return label;
    }
};
using AlarmIdentifier = AlarmLabel<11>;

/// An alarm that waits for the host's call.
struct [[gnu::packed]] ActiveAlarmEntry {
    AlarmEvent event;
    AlarmRegister source;
    u32 secondsSince1980;
    AlarmIdentifier identifier; ///< of the meter run or the station

    /// The top bit of the identifier's tenth character tells a return to normal.
    void markCleared() { identifier.chars[9] |= '\x80'; }
};
static_assert(sizeof(ActiveAlarmEntry) == 26);

/// An active, new or logged alarm, for hosts and the web pages.
struct [[gnu::packed]] AlarmReportRecord {
    AlarmEvent event;
    AlarmRegister source;
    LocalSeconds time;
    AlarmIdentifier identifier;
    RegText text;
    u32 sequence; ///< only from the log
    u8 priority;
    u8 state;
};
static_assert(sizeof(AlarmReportRecord) == 97 && offsetof(AlarmReportRecord, sequence) == 91);

/// Stands before the reports in arrays 105, 127 and 134.
struct [[gnu::packed]] AlarmListHead {
    AlarmLabel<25> location;
    u8 uploadSequence;
    u16 count;
};
static_assert(sizeof(AlarmListHead) == 28);

/// Stands before the entries in array 104.
struct [[gnu::packed]] PendingAlarmsHead {
    FixedText<25> location;
    u8 uploadSequence;
    u8 count;
};
static_assert(sizeof(PendingAlarmsHead) == 27);

struct [[gnu::packed]] AlarmLogRecord {
    AlarmEvent event;
    u32 reserved8;
    AlarmRegister source;
    u8 reserved15;
    LocalSeconds time; ///< 0 in a slot that was never written
    FixedText<32> appName;
    RegText text;
    u32 sequence;
    u8 priority;
    u8 state;

    /// The report's identifier stands, byte for byte, at the start of the name.
    static AlarmLogRecord of(const AlarmReportRecord& r)
    {
        AlarmLogRecord record{r.event, 0, r.source, 0, r.time, {}, r.text, r.sequence, r.priority, r.state};
        copyBytes(writableBytesOf(record.appName), bytesOf(r.identifier));
        return record;
    }
    /// The first bytes of the name stand for the identifier.
    AlarmReportRecord report() const
    {
        AlarmReportRecord report{event, source, time, {}, text, sequence, priority, state};
        copyBytes(writableBytesOf(report.identifier), bytesOf(appName).first(sizeof report.identifier));
        return report;
    }
};
static_assert(sizeof(AlarmLogRecord) == 123 && offsetof(AlarmLogRecord, sequence) == 117);

/// Stands before the records of an upload of the log.
struct [[gnu::packed]] AlarmUploadHeader {
    u16 length;
    u8 reserved2;
    u16 recordKind;
    u16 recordLength;
    u8 reserved7;
    u16 count;
    u32 oldest;
    u32 newest;
    u8 slot;
    FixedText<32> appName;
    FixedText<11> station;
};
static_assert(sizeof(AlarmUploadHeader) == 62 && offsetof(AlarmUploadHeader, station) == 51);

} // namespace qd
