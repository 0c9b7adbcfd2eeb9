#pragma once

#include "units/Units.h"

#include <vector>

namespace qd {

/// A ".usf" file is this, then the rows.
struct [[gnu::packed]] UsfHeader {
    char mark;
    u16 zero1;
    u16 headerLength;
    FixedText<32> tableName;
    u8 one;
    FixedText<12> writerPartNumber;
    FixedText<12> formatPartNumber;
    u8 kind;
    u16 zero63;
    u16 rowSize;
    u16 rowCount;
    u16 rowsCrc;
};
static_assert(sizeof(UsfHeader) == 71 && offsetof(UsfHeader, formatPartNumber) == 50);

UsfHeader BuildUnitsFileHeader(std::span<const UnitsRow> rows);
std::vector<u8> encodeUnitsFile(std::span<const UnitsRow> rows);
/// Nothing unless it is a whole table of our format with the right check sum.
std::optional<UnitsTable> decodeUnitsFile(ConstBytes file);

/// A table as one register value is this, then the rows from row 0 on.
struct UnitsBlockHeader {
    static constexpr u16 knownFormat = 1;
    /// Older hosts send rows without their reserved word.
    static constexpr u16 shortRowSize = 5;

    u8 headerLength;
    u8 zero1[3];
    u16 format;
    u16 capacity;
    u16 rowCount;
    u8 zero10[6];
    u16 tableVersion;
    u16 programTableVersion;
    u16 rowSize;
    u16 zero22;
};
static_assert(sizeof(UnitsBlockHeader) == 24 && offsetof(UnitsBlockHeader, tableVersion) == 16);

constexpr u32 unitsBlockSize(u16 rows)
{
    return sizeof(UnitsBlockHeader) + rows * sizeof(UnitsRow);
}

} // namespace qd
