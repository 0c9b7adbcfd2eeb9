#pragma once

#include "framework/Registers.h"
#include "measurement/TrendDefinition.h"

#include <array>
#include <vector>

/// \file
/// A trend at work. Its working copy is the TrendProgress, then the TrendItems.

namespace qd {

/// One value of a trend, and what its statistic has gathered since the last record.
struct TrendItem {
    TrendItemSettings settings{};
    u16 padding = 0;
    LocalSeconds lastSampleTime = 0;
    u32 sampleCount = 0;
    TrendValue accumulator; ///< a float sum, a count, or the last or extreme sample
    TrendValue reference;   ///< limit, interval, previous sample or weight
    TrendValue sample;
    TrendValue logged;
    TrendValue second; ///< sum of squares, sum of weights, or minimum
    TrendValue third;  ///< maximum

    /// Whether the condition source is needed to judge the present sample, and in which type.
    std::optional<TrendType> conditionOperandType() const;
    /// Judges the present sample. `operand` is the value of the condition source, if that was asked for.
    bool sampleCounts(TrendValue operand, LocalSeconds now);

    /// Whether the statistic takes a limit or a weight from the condition source, in the item's type.
    bool statisticNeedsOperand() const;
    void addSample(TrendValue operand, LocalSeconds now);

    /// The statistic of the samples so far.
    TrendValue result() const;
    /// Makes the result the logged value and starts anew.
    void closePeriod();
};
static_assert(sizeof(TrendItem) == 64 && offsetof(TrendItem, lastSampleTime) == 32);

struct TrendProgress {
    u32 reserved0;
    FixedText<65> name;
    u8 active;
    u16 padding;
    LocalSeconds saveTime;
    TrendSettings settings;
    LocalSeconds lastSampleTime;
    LocalSeconds lastRecordTime;
    u32 recordsWritten;
    u32 conditionMet;
    u32 postTriggerCount;
    u32 reserved152;
};
static_assert(sizeof(TrendProgress) == 156 && offsetof(TrendProgress, settings) == 76);

struct TrendState : TrendProgress {
    std::vector<TrendItem> items;
    bool removed = false; ///< for one who kept the trend while the app's lock was dropped

    /// The registers that the pass samples, each found once, and again when its source comes to name another: the
    /// state's, then each item's source and condition source. Used by the pass alone, and never stored.
    struct SourceRegisters {
        ResolvedRegister state;
        std::vector<std::array<ResolvedRegister, 2>> items;
    };
    SourceRegisters sourceRegisters;

    /// The slot `age` records before the one that is written next. Needs a capacity, and an age within it.
    u32 slotBefore(u32 age) const
    {
        return static_cast<u32>((u64{recordsWritten} + settings.capacity - age) % settings.capacity);
    }
    u32 offsetOfSlot(u32 slot) const { return slot * settings.recordSize; }
};

} // namespace qd
