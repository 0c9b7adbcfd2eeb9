#pragma once

#include "framework/RegisterTypes.h"
#include "platform/Clock.h"

namespace qd {

/// A register's address as the alarm files hold it, with an index of one byte.
struct AlarmRegister {
    u8 app;
    u8 array;
    u8 index;

    /// Whether the address has an index that the byte holds; no other may be stored.
    static bool fits(RegAddr address) { return address.index <= 0xFF; }
    static AlarmRegister of(RegAddr address) { return {address.app, address.array, static_cast<u8>(address.index)}; }
    operator RegAddr() const { return {app, array, index}; }
};

/// What is done with the two operands. Logic and arithmetic only compute an output, and never raise an alarm.
enum class AlarmCondition : u8 {
    None,
    Greater,
    Less,
    On,  ///< operand 1 is not 0
    Off, ///< operand 1 is 0
    And,
    Or,
    GreaterOrEqual,
    LessOrEqual,
    Nand,
    Nor,
    Add,
    Subtract,
    Multiply,
    Divide,
};

enum class AlarmFlag : u8 { Enabled = 0x01, Checking = 0x02, Host = 0x04, WriteOutput = 0x08, Suspended = 0x10 };

/// With any other value, an alarm that has been recorded is not recorded again until it is acknowledged.
enum class AlarmRearm : u8 {
    WhenNormal = 1,
    Latched = 2, ///< as the others, and it stays in alarm meanwhile
};

enum class AlarmDelayKind : u8 { Time, PercentOfUnit };

/// Any other value reports operand 1.
enum class AlarmReportedValue : u8 { Operand2 = 1, Extreme = 3 };

/// Higher values record nothing.
enum class AlarmReportMode : u8 {
    Onset,
    EveryChange,
    OnsetWhileActive, ///< an alarm that clears before the host has fetched it is withdrawn
};

/// The part of a definition that hosts move as one block.
struct [[gnu::packed]] AlarmHead {
    static constexpr u8 alwaysEnabled = 0;
    static constexpr u8 lastEnableMode = 3;

    AlarmCondition condition;
    u16 id;
    Flags<AlarmFlag> flags;
    AlarmRegister operand1;
    AlarmRegister operand2;
    AlarmRegister output;
    u8 enableMode; ///< 1 to 3: counting starts only while the first byte of `enable` is not 0
    AlarmRegister enable;
    AlarmRearm rearm;
    AlarmDelayKind delayKind;
    float delayValue;
    u8 delayUnit; ///< seconds, minutes, hours, days
    AlarmReportedValue reportedValue;

    bool usesOperand1() const { return condition != AlarmCondition::None && condition <= AlarmCondition::Divide; }
    bool usesOperand2() const
    {
        return usesOperand1() && condition != AlarmCondition::On && condition != AlarmCondition::Off;
    }
};
static_assert(sizeof(AlarmHead) == 25 && offsetof(AlarmHead, delayValue) == 19);

/// One watched condition, with its state. "Excepts.cfg" is a row of these.
struct [[gnu::packed]] AlarmDefinition {
    static constexpr s32 armed = -1; ///< as the counter

    AlarmHead head;
    s32 delay;   ///< scans
    s32 counter; ///< scans that have counted toward the delay; it runs on past it until the alarm is armed again
    u32 unitSeconds;
    u32 reserved37;
    float lastState;
    RegText text;
    u8 priority;
    u8 state; ///< 1 in alarm
    float constant;
    u8 usesConstant; ///< in place of operand 2
    u32 lastValue;
    LocalSeconds lastReportTime;

    /// Derives the delay from the head, and arms.
    void convertDelay();
    /// Back to normal, and armed.
    void reset();
    /// Takes one scan's result of the condition. True when that is to be recorded now.
    bool advance(bool result, AlarmReportMode mode);
};
static_assert(sizeof(AlarmDefinition) == 125 && offsetof(AlarmDefinition, text) == 45 &&
              offsetof(AlarmDefinition, constant) == 112);

/// A register's value as one scan found it.
struct AlarmOperand {
    bool read = false;
    u32 raw = 0; ///< its first four bytes
    float value = 0;
};

bool alarmConditionHolds(AlarmCondition condition, const AlarmOperand& first, const AlarmOperand& second);
/// Nothing for a condition whose output is its own result.
std::optional<float> calculateAlarmOutput(AlarmCondition condition, float first, float second);
/// Of two values, the one that lies further beyond the condition's limit; `earlier` when it has no direction.
float alarmExtreme(AlarmCondition condition, float earlier, float now);

/// The first four bytes of a register of that type which holds the value; 0 when it would need more.
u32 floatToRegisterValue(RegType type, float value);
/// How alarm reports name a register's type.
u8 alarmValueTypeCode(RegType type);

} // namespace qd
