#pragma once

#include "framework/CfgHeaders.h"
#include "measurement/TrendValues.h"
#include "platform/Clock.h"

/// \file
/// The file that defines a trend: a TrendDefinitionFile, then a TrendItemDefinition for each item.

namespace qd {

/// Where a value comes from.
struct [[gnu::packed]] TrendSource {
    /// The constants follow each other as their types do. Any other kind gives 0.
    enum class Kind : u8 {
        S8 = 200,
        U8,
        S16,
        U16,
        S32,
        U32,
        Float,
        RecordsWritten = 240,
        Item = 250, ///< what another item of the trend logged last
        Register = 253,
    };

    Kind kind;
    u32 operand; ///< the constant, the item's index or the register's address
    u8 reserved[2];

    static TrendSource ofRegister(RegAddr address) { return {Kind::Register, std::bit_cast<u32>(address), {}}; }
    RegAddr address() const { return std::bit_cast<RegAddr>(u32{operand}); }
};
static_assert(sizeof(TrendSource) == 7);

/// When a trend writes records. "The condition" is that of its trigger item.
enum class TrendMode : u8 {
    Stopped,
    Interval,
    TimeOfDay,
    WhileCondition,
    Armed,       ///< until the condition holds
    Triggered,   ///< until it no longer does
    PostTrigger, ///< for a number of records more
};

/// What an item logs of the samples since the last record.
enum class TrendStatistic : u8 {
    Last,
    Total,
    Average,
    RootAverage, ///< the mean of the square roots, squared: the average DP that gives the right flow
    StandardDeviation,
    Minimum,
    Maximum,
    Range,
    PercentAbove,
    PercentBelow,
    AverageOrCurrent,
    WeightedAverage,
};

/// Which samples count.
enum class TrendCondition : u8 {
    Always,
    Interval,
    TimeOfDay,
    Equal,
    NotEqual,
    Changed,
    ChangedTo,
    ChangedOtherThanTo,
    Greater,
    Less,
};

struct TrendSettings {
    static constexpr u8 defaultOfFolder = 1; ///< as `flags`: an upload of the folder takes this trend
    static constexpr u8 discardRecords = 0x80;

    u32 layoutId; ///< chosen by the host: a download that changes it discards the records
    u32 recordSize;
    u32 capacity;
    LocalSeconds downloadTime;
    u8 flags;
    TrendSource stateSource; ///< gives a TrendMode
    u32 sampleInterval;      ///< s
    u32 recordInterval;      ///< s, or the second of the day
    u32 firstItemCount;
    u32 itemCount;
    u32 recordCount; ///< at the last download; in an upload, the records that follow
    u32 definedRecordSize;
    u32 triggerItem;
    u32 postTriggerRecords;

    bool holdsRecords() const { return capacity > 0 && recordSize >= sizeof(LocalSeconds); }
    /// True when records that were written under the one can be read under the other.
    bool hasLayoutOf(const TrendSettings& other) const
    {
        return layoutId == other.layoutId && recordSize == other.recordSize && capacity == other.capacity &&
               itemCount == other.itemCount;
    }
};
static_assert(sizeof(TrendSettings) == 56);

/// The length of a trend's name in listings, transfers and the map, where a full one has no zero.
constexpr size_t trendNameSize = 25;

struct TrendDefinitionFile {
    CfgHeader3 header;
    FixedText<25> description;
    TrendSettings settings;
};
static_assert(sizeof(TrendDefinitionFile) == 84 && offsetof(TrendDefinitionFile, settings.stateSource) == 45 &&
              offsetof(TrendDefinitionFile, settings.itemCount) == 64);

struct [[gnu::packed]] TrendItemSettings {
    TrendSource source;
    TrendType type;
    TrendStatistic statistic;
    TrendCondition condition;
    TrendSource conditionSource; ///< interval, time of day, value to compare with, limit or weight
    u32 offset;                  ///< in a record, which begins with its time
    u8 reserved;
    float hostValues[2]; ///< kept for the host

    bool fitsIn(u32 recordSize) const { return u64{offset} + trendSize(type) <= recordSize; }
};
static_assert(sizeof(TrendItemSettings) == 30);

struct [[gnu::packed]] TrendItemDefinition {
    FixedText<25> name;
    FixedText<12> unit;
    TrendItemSettings settings;
};
static_assert(sizeof(TrendItemDefinition) == 67 && offsetof(TrendItemDefinition, settings.offset) == 54);

} // namespace qd
