#pragma once

#include "framework/BaseApp.h"
#include "system/alarms/AlarmRecords.h"

namespace qd {

constexpr u32 maxAlarmDefinitions = 255;

/// The body of "Alarms.cfg".
struct AlarmConfigBlock {
    AppName name;
    AppName station;
    u8 reserved64[2004];
    float userValues[16];
    u8 definitionCount;
    u8 callOutRetryLimit;
    u8 reserved2134[3];
    u8 acknowledgeOnUpload;
    u8 callOutSetting1; ///< for the protocol that calls out, as is the second
    AlarmReportMode reportMode;
    u8 reserved2140[12];
    u32 logSize; ///< records
    u8 enabled;
    u8 reserved2157[3];
    u32 suspensionSeconds;
    u8 reserved2164[7186];
    u8 callOutSetting2;
    RegText callOutPort;
    u32 startupDelay; ///< s
};
static_assert(sizeof(AlarmConfigBlock) == 9420 && offsetof(AlarmConfigBlock, logSize) == 2152 &&
              offsetof(AlarmConfigBlock, callOutPort) == 9351);

/// The body of "Alarms.dat".
///
/// Recorded alarms wait in a ring for the host. They enter the window of new entries, move to the upload window, which
/// lies just before it, when the host reads them, and leave that when the host acknowledges.
struct AlarmStateBlock {
    static constexpr u32 ringSize = 255;
    static constexpr u8 noDefinition = 255;

    struct Window {
        u8 head;
        u8 count;

        u32 position(u32 n) const { return (head + n) % ringSize; }
        void dropOldest(u32 entries);
    };

    u32 nextLogSequence;
    u8 reserved4;
    u8 uploadSequence;
    ActiveAlarmEntry ring[ringSize];
    u8 pending[maxAlarmDefinitions];         ///< definitions recorded since the last acknowledgement
    u8 previousPending[maxAlarmDefinitions]; ///< those that it covered
    Window newEntries;
    Window upload;
    u16 activeHigh;
    u16 activeMid;
    u8 isNew[maxAlarmDefinitions]; ///< by definition: not yet acknowledged by an operator
    u8 reserved7409[3];

    /// A full ring loses its oldest entry. True when the alarm is news, for which the host must be called.
    bool addEntry(const ActiveAlarmEntry& entry, AlarmReportMode mode);
    /// Withdraws a definition's new entries. False when there were none.
    bool dropPendingEntries(u8 definition);
    u8 waitingCount() const;
    void moveNewEntriesToUpload();
    void acknowledgeUpload();
    void clearEntries();
};
static_assert(sizeof(AlarmStateBlock) == 7412 && offsetof(AlarmStateBlock, newEntries) == 7146);

} // namespace qd
