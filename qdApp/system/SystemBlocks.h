#pragma once

#include "qdCommon/Fields.h"
#include "qdCommon/Time.h"

/// \file
/// What the system app stores.

namespace qd {

/// Where the event log's ring stands.
struct [[gnu::packed]] EventLogState {
    static constexpr u16 defaultCapacity = 400;

    u16 lastSequence = 0;
    u8 reserved[4] = {};
    u16 recordCount = 0;
    u16 capacity = defaultCapacity;
};

/// The body of "\System.cfg".
struct [[gnu::packed]] SystemConfig {
    static constexpr std::string_view defaultLocation = "Measurement and Control";

    FixedText<11> stationId = "QUENDARIS ";
    FixedText<25> location = defaultLocation;
    FixedText<5> securityCodeLevel1{};
    FixedText<5> securityCodeLevel2{};
    FixedText<65> spareTexts[4] = {};
    u8 reserved1[2] = {};
    float protocolBatteryLimit = 11.9f; ///< volts
    u32 wakeUpTime = 7200;              ///< seconds: after midnight, or after falling asleep
    u8 wakeAtTimeOfDay = 0;
    u8 reserved2 = 0;
    u16 lowBatteryDelay = 120;    ///< checks
    float sleepThreshold = 10.9f; ///< volts
    u8 dateOrder = 0;
    u8 timeSeparator = 0;
    u8 dateSeparator = 0;
    u8 ethernetAutoOff = 0;
    u8 chargerAlarmSuppressed = 0;
    u8 reserved3[3] = {};
    LocalSeconds securityFileTime = 0;
    u8 tcpLocal = 0;
    u8 reserved4 = 0;
    u16 constantWord = 0;
    EventLogState eventLog;
    u8 deployStatus = 0;
    FixedText<65> deployMessage{};
    FixedText<65> deployTime{};
    FixedText<25> locationCopy = defaultLocation;
    u8 reserved5[106] = {};
    u32 spareSetting = 0;
    u8 ftpService = 0;
    u8 telnetService = 0;
    u8 fileService = 1;
    u8 bluetoothService = 1;
    u8 processorMonitor = 0;
    u8 reserved6[3] = {};
};
static_assert(sizeof(SystemConfig) == 624);
static_assert(offsetof(SystemConfig, protocolBatteryLimit) == 308);
static_assert(offsetof(SystemConfig, securityFileTime) == 332);
static_assert(offsetof(SystemConfig, eventLog) == 340);
static_assert(offsetof(SystemConfig, deployStatus) == 350);
static_assert(offsetof(SystemConfig, spareSetting) == 612);

/// The body of "\System.dat". Each restart time is the last second alive before that restart.
struct SystemState {
    LocalSeconds countersResetAt = 0;
    u32 powerFailRestarts = 0;
    u32 watchdogRestarts = 0;
    u32 otherRestarts = 0;
    u32 totalRestarts = 0;
    LocalSeconds lastPowerFailAt = 0;
    LocalSeconds lastWatchdogAt = 0;
    LocalSeconds lastOtherAt = 0;
    LocalSeconds lastAliveAt = 0;
    u32 asleep = 0;
};
static_assert(sizeof(SystemState) == 40);

} // namespace qd
