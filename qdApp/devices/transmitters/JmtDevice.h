#pragma once

#include "comm/modbus/PollRequest.h"
#include "devices/transmitters/JmtPollStats.h"
#include "devices/transmitters/JmtRegisters.h"
#include "io/Calibration.h"

namespace qd {

/// What a transmitter measures. Each is a channel of its calibration, too.
enum JmtQuantity : u8 { JmtDp, JmtSp, JmtTemperature };
constexpr u32 jmtQuantityCount = 3;

using JmtUnitCodes = std::array<u8, jmtQuantityCount>;

/// The start of "\JMT1.CFG". The display items follow.
struct JmtDeviceHeader {
    static constexpr u16 usualValueRegister = 21;
    static constexpr u16 valueRegisterIn16BitMap = 401;
    /// What `modeWord` can be set to, and what takes its place when the device did not follow.
    enum Mode : u16 { Differs = 1, Unreachable = 2, First = 2456, Second = 2457 };

    u8 reserved0[3] = {};
    FixedText<65> name{};
    u8 address = 0;
    u8 reserved69 = 0;
    u16 valueRegister = usualValueRegister;
    u8 gaugePressure = 0;
    u8 usUnits = 0; ///< it reports inH2O, psi and deg F, not mbar, bar and deg C
    u8 pollEnabled = 0;
    u8 displayEnabled = 0;
    u8 itemCount = 0;
    u8 reserved77[3] = {};
    float rangeLimit[jmtQuantityCount] = {5000, 5000, 500};
    u8 rangeCheckEnabled = 0;
    u8 reserved93 = 0;
    u16 modeWord = Second;
    u16 modeReadBack = 0;
    u16 modeWriteDue = 0;
    u16 modeReadDue = 0;
    u16 modeReadStatus = 0;
    u16 modeWriteStatus = 0;
    u8 modelCode = 0;
    u8 addressChangeTarget = 1;
    u8 baudCode = 4; ///< in the device's numbering
    u8 setting504 = 10;
    JmtUnitCodes unitCodes{}; ///< the same
    u8 currentBaudCode = 0;
    u8 reserved114[2] = {};
};
static_assert(sizeof(JmtDeviceHeader) == 116 && offsetof(JmtDeviceHeader, rangeLimit) == 80);
static_assert(offsetof(JmtDeviceHeader, modeWord) == 94 && offsetof(JmtDeviceHeader, modelCode) == 106);

/// How the four models differ.
struct JmtModel {
    static constexpr u8 lastCode = 3;

    struct SettingRegisters {
        u16 baudCode;
        u16 address;
        u16 setting504;
        u16 unitCodes;
    };

    SettingRegisters registers;
    bool hasDisplay; ///< and a mode word
    bool isExtended; ///< a longer value poll, and a description of itself
    JmtUnitCodes metricUnits;
    JmtUnitCodes usUnits;

    /// The first model for a code that is none.
    static const JmtModel& of(u8 code);
};

struct JmtDisplayItem {
    static constexpr s8 usualWidth = 7;
    static constexpr u8 usualPrecision = 2;

    u8 seconds = 0; ///< 0: it is skipped
    s8 width = usualWidth;
    u8 precision = usualPrecision;
    FixedText<14> fields[2] = {}; ///< each a text, or the address of a register
};
static_assert(sizeof(JmtDisplayItem) == 31);

struct JmtDisplay {
    static constexpr u32 registerCount = 7;

    u32 switchTime = 0;
    u8 hold = 0; ///< 1 + the entry that stays
    u8 cursor = 0;
    u8 refreshDue = 0;
    u16 text[registerCount] = {};
    std::vector<JmtDisplayItem> items;
};

/// What an extended model tells of itself, in the course of one configuration read.
struct JmtDataBlock {
    static constexpr u32 tagWordCount = 8;
    using Tag = std::array<u32, tagWordCount>;

    u32 statusWord;
    float ranges[8];         ///< in the published units
    float reportedRanges[8]; ///< the same, in the device's own, which is what a range command sends back
    float secondRanges[8];
    float setValues[jmtQuantityCount];
    u32 completedAt;
    Tag tag;
    u32 identity;
    u8 identityBytes[12];
    float sensorLimits[6];
};

enum class JmtCommand : u16 {
    BaudCode = 0x0001,
    Address = 0x0002,
    Setting504 = 0x0004,
    UnitCodes = 0x0008,
    SetDp = 0x0010,
    SetSp = 0x0020,
    SetTemperature = 0x0040,
    Tag = 0x0080,
    DpRangeSecond = 0x0100,
    DpRangeFirst = 0x0200,
    SpRangeSecond = 0x0400,
    SpRangeFirst = 0x0800,
    TemperatureRangeSecond = 0x1000,
    TemperatureRangeFirst = 0x2000,

    ForAllDevices = 0x000F,
    Any = 0x3FFF,
};

struct JmtDeviceRecord {
    JmtDeviceHeader header;
    JmtUnitCodes units{};   ///< of the published values, where they can be chosen
    u8 previousAddress = 0; ///< to go back to when a change fails

    u8 lastStatus = PollStatus::noReply; ///< of the value poll
    float raw[jmtQuantityCount] = {};
    u32 rawTakenAt[jmtQuantityCount] = {}; ///< tick count
    float value[jmtQuantityCount] = {};
    u32 extraValues[jmtQuantityCount] = {};
    C_Multi_MP_Cal_Cfg calibration{jmtQuantityCount};
    JmtPollStats stats;
    JmtDisplay display;

    u32 configStep = 0;
    JmtDataBlock complete{};
    JmtDataBlock reading{};

    Flags<JmtCommand> commandBits{};
    u8 lastCommandStatus = 0;
    float newSetValues[jmtQuantityCount] = {};
    JmtDataBlock::Tag newTag{};
    /// The last value polled was none that the device can have read, and said so in the system log.
    std::array<bool, jmtQuantityCount> unreadable{};

    const JmtModel& model() const { return JmtModel::of(header.modelCode); }
    bool isAnswering() const { return lastStatus == PollStatus::success && header.pollEnabled; }
    /// Whether a meter run may take the value. A value that no poll has renewed for a while is not, though the last
    /// poll succeeded: the host may have stopped polling, or the range check refuses what the device reports now.
    /// Passes are due once a second, so ten of them have then been missed. Nor is one after a value that the device
    /// cannot have read: that reading has failed, though the poll brought it.
    bool isFresh(u32 quantity, u32 nowMs) const
    {
        constexpr u32 freshForMs = 10'000;
        return isAnswering() && !unreadable[quantity] && nowMs - rawTakenAt[quantity] <= freshForMs;
    }
    /// A flag of the mode word, which does not outlast the polling.
    u16 whilePolled(u16& due) const { return due = header.pollEnabled ? due : u16{0}; }
};

/// A register of a device, which has one number where a float takes two registers and another where it takes one.
struct JmtRegister {
    u16 in16BitMap;
    u16 in32BitMap;
};

} // namespace qd
