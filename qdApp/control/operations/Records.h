#pragma once

#include "platform/Clock.h"
#include "qdCommon/Fields.h"
#include "qdCommon/RegAddr.h"

/// \file
/// The operations as their files hold them. What stands after a blank line in a record changes while it runs, and
/// is not saved.

namespace qd::operations {

enum class Opcode : u8 {
    None = 0,

    Add = 1,
    Subtract,
    Multiply,
    Divide,
    Power,
    SquareRoot,
    Sine,
    Cosine,
    Tangent,
    Absolute,
    Logarithm,
    Reciprocal,
    Modulo,
    Random,

    And = 20,
    Or,
    Xor,
    Invert,
    ShiftLeft,
    ShiftRight,
    Not,

    NoCommonBit = 30,
    CommonBit,
    BothZero,
    EitherSet,
    SameBits,
    OtherBits,

    Equal = 40,
    Unequal,
    Greater,
    GreaterOrEqual,
    Less,
    LessOrEqual,
    Zero,
    NonZero,
    Positive,
    Negative,

    IntegerAdd = 60,
    IntegerSubtract,
    IntegerMultiply,
    IntegerDivide,
    IntegerAbsolute,
    IntegerModulo,
    IntegerRandom,

    Sum = 70,
    Average,
    RootAverage,
    Minimum,
    Maximum,

    CopyBlock = 80,
    MoveBlock,

    CopyToBoth = 254,
    Copy,
};

constexpr bool isAmong(Opcode opcode, Opcode first, Opcode last)
{
    return first <= opcode && opcode <= last;
}

/// What an on/off input must do to count, and how it stood when it was last looked at.
struct Trigger {
    enum class Mode : u8 {
        Level,
        LevelWithReset, ///< a Pulse clears its input, and a Play starts from the top
        Rising,
        Falling,
        Change,
    };
    using Word = u8;
    static constexpr Word modeBits = 0x7F;
    static constexpr Word wasActiveBit = 0x80;

    Word word;

    constexpr Mode mode() const { return static_cast<Mode>(word & modeBits); }
    constexpr bool wasActive() const { return (word & wasActiveBit) != 0; }
    constexpr bool isLevel() const { return mode() <= Mode::LevelWithReset; }
    constexpr bool watchesEdges() const { return Mode::Rising <= mode() && mode() <= Mode::Change; }

    /// Takes note of the input. True when that is what the mode waits for; never for an unknown mode.
    constexpr bool fires(bool active)
    {
        const bool changed = active != wasActive();
        word = (word & modeBits) | (active ? wasActiveBit : 0);
        if (!watchesEdges())
            return isLevel() && active;
        return changed && (mode() == Mode::Change || active == (mode() == Mode::Rising));
    }
};

/// Of Math, Bit and Compare, and the work of a Period operation.
struct BinaryOp {
    Opcode opcode;
    RegAddr input1;
    RegAddr input2;
};
static_assert(sizeof(BinaryOp) == 9);

struct PeriodOp {
    enum class Kind : u8 { Interval, TimeOfDay, Register };

    Kind kind;
    u8 spare1[3];
    u32 when; ///< seconds, or the bytes of the trigger's address
    BinaryOp work;
    RegAddr output;
    u8 spare2[3];

    LocalSeconds lastRun;
};
static_assert(sizeof(PeriodOp) == 28 && offsetof(PeriodOp, work) == 8 && offsetof(PeriodOp, output) == 17);

struct ArrayOp {
    Opcode opcode;
    RegAddr first;
    u8 spare;
    u16 count;
};
static_assert(sizeof(ArrayOp) == 8);

struct SelectOp {
    RegAddr selector;
    RegAddr input0;
    RegAddr input1;
};
static_assert(sizeof(SelectOp) == 12);

struct LagOp {
    u32 timeConstant; ///< s
    RegAddr input;

    LocalSeconds lastStep;
    float output;
};
static_assert(sizeof(LagOp) == 16);

struct LeadOp {
    u32 timeConstant; ///< s
    RegAddr input;

    LocalSeconds lastStep;
    float lastInput;
    float output;
};
static_assert(sizeof(LeadOp) == 20);

struct DeadTimeOp {
    u32 interval; ///< s between shifts
    RegAddr input;
    RegAddr line;
    u16 length;
    u8 spare[2];

    LocalSeconds lastShift;
    float output;
};
static_assert(sizeof(DeadTimeOp) == 24);

struct RampOp {
    RegAddr input;
    float rate; ///< per s

    LocalSeconds lastStep;
    float output;
};
static_assert(sizeof(RampOp) == 16);

struct PulseOp {
    u32 length; ///< s
    RegAddr input;
    Trigger trigger;
    u8 spare1[3];

    LocalSeconds end; ///< 0 while no pulse runs
    u8 spare2[4];
};
static_assert(sizeof(PulseOp) == 20 && offsetof(PulseOp, end) == 12);

struct LimitOp {
    RegAddr input;
    float limitA;
    float limitB;
    float rate; ///< per s; 0 for none

    LocalSeconds lastStep;
    float output;
};
static_assert(sizeof(LimitOp) == 24);

struct ScaleOp {
    RegAddr input;
    float inputHigh;
    float inputLow;
    float outputHigh;
    float outputLow;
};
static_assert(sizeof(ScaleOp) == 20);

struct PidOp {
    static constexpr u8 reverseAction = 1;

    RegAddr processValue;
    float setpoint;
    float deadBand;
    float gain;  ///< %
    float reset; ///< repeats a minute
    float rate;
    u8 automatic;
    u8 action;
    u8 spare[2];

    LocalSeconds lastTime;
    float lastValue;
    float filteredValue;
    float resetFeedback;
    float output; ///< %; saved when the operator writes it
};
static_assert(sizeof(PidOp) == 48 && offsetof(PidOp, lastTime) == 28);

struct LatchOp {
    RegAddr setInput;
    RegAddr resetInput;
    Trigger set;
    Trigger reset;

    u8 output;
};
static_assert(sizeof(LatchOp) == 11);

struct PlayOp {
    enum class State : u8 { Playing, Stopped, Closed };
    /// In the file the description begins in the last spare byte.
    static constexpr u32 descriptionAt = 99;

    u32 interval = 1; ///< s between lines
    u32 linesRead;
    u32 openError;
    LocalSeconds lastLineTime;
    RegAddr triggerInput;
    Trigger trigger;
    u8 columnCount;
    u8 repeat = 1;
    State state = State::Stopped;
    FixedText<65> fileName;
    u8 spare[11];
};
static_assert(sizeof(PlayOp) == 100 && offsetof(PlayOp, fileName) == 24);

} // namespace qd::operations
