#pragma once

#include "measurement/TubeDescriptors.h"
#include "sumeters/SuBlocks.h"
#include "units/Units.h"

/// \file
/// What the runs in selectable units add to the records of the logs and to the archive descriptor.

namespace qd {

/// Of a log period or a day.
struct [[gnu::packed]] SuRecordValues {
    float mass;
    float barometricPressure; ///< this and the densities are averages
    float baseDensity;
    float flowingDensity;
    float meterValue; ///< the class's own, if it has one

    /// Only the barometric pressure has a value in a period without flow.
    static SuRecordValues of(const SuPeriodGroup& sums, u32 flowSeconds, u32 seconds, float meterValue);
};

struct [[gnu::packed]] SuLogTail {
    u8 zero[2];
    SuRecordValues values;
};

struct [[gnu::packed]] SuDailyTail {
    u8 zero[3];
    SuRecordValues values;
};

constexpr u16 suLogRecordSize = sizeof(TubeLogRecord) + sizeof(SuLogTail);
constexpr u16 suDailyRecordSize = sizeof(TubeDailyRecord) + sizeof(SuDailyTail);
static_assert(suLogRecordSize == 60 && suDailyRecordSize == 124);

/// The arrays that show one of those values of the records by age, all f32: index 0 the last closed log period, or
/// the running day. A class shows the first of them, up to all five.
namespace SuArray {
enum : u8 {
    LogMassByAge = 210,
    LogBaseDensityByAge = 211,
    LogFlowingDensityByAge = 212,
    LogBarometricPressureByAge = 213,
    LogMeterValueByAge = 214,
    DayMassByAge = 230,
    DayBaseDensityByAge = 231,
    DayFlowingDensityByAge = 232,
    DayBarometricPressureByAge = 233,
    DayMeterValueByAge = 234,
};
} // namespace SuArray

/// The rows that hosts exchange in the descriptor and in array 26.
constexpr u16 suHostRowCount = 64;

/// The end of the archive descriptor: the units in which the records are.
struct [[gnu::packed]] SuUnitsSection {
    struct [[gnu::packed]] Row {
        u8 row;
        u8 unitClass;
        u8 unitCode;
        u16 flags;
    };

    u8 head[10];
    u16 hostCode;
    u16 dayBaseDensityBytes; ///< the low half of the running day's base density
    u16 rowSizes[2];
    u16 hostWord;
    u8 rowCount;
    u8 format;
    Row rows[suHostRowCount];

    static SuUnitsSection of(std::span<const UnitsRow> table, SuHostSettings host, float dayBaseDensity);
};

struct [[gnu::packed]] SuArchiveDescriptor {
    TubeArchiveDescriptor head;
    SuUnitsSection units;
};
static_assert(sizeof(SuArchiveDescriptor) == 509 && offsetof(SuArchiveDescriptor, units.rows) == 189);

/// What a class tells of its records in the archive descriptor, besides the formats and lengths of array 99.
struct SuDescriptorLayout {
    u16 currentDataExtensionFormat;
    u16 configurationExtensionFormat;
    PerLog<u16> extensionFormats;
    u16 currentDataExtensionSize;
    u16 configurationExtensionSize;
    SuHostSettings host;
    /// Of the records' fields beyond the base; by default those of `SuLogTail` and `SuDailyTail`.
    std::optional<PerLog<u16>> extensionSizes = std::nullopt;
};

enum class SuHostFeature : u32 {
    SelectableUnits = 1u << 27,
    LogsGaugePressure = 1u << 28,
    GaugeDevice = 1u << 29,
    HeatingValueByMass = 1u << 30,
};

/// Turns the base's descriptor into the head of a `SuArchiveDescriptor`.
void describeSuRun(TubeArchiveDescriptor& descriptor, const SuDescriptorLayout& layout, const TubeConfig& config,
                   bool heatingValueByMass);

} // namespace qd
