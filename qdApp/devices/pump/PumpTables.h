#pragma once

#include "platform/Bytes.h"

#include <span>
#include <string_view>

namespace qd::pump {

/// What a request row says of itself.
namespace RowFlag {
constexpr u16 writable = 0x02;     ///< its values are written to the drive; they are in the write map
constexpr u16 constantData = 0x04; ///< not in the write map; a write of it sends the type's constant words
constexpr u16 broadcast = 0x08;    ///< writes of it go to station 0
constexpr u16 driveCheck = 0x10;   ///< the drive type's check runs after its answer
constexpr u16 groupWrite = 0x40;   ///< in the interval group it is sent as a write
constexpr u16 armsPrimary = 0x80;  ///< sending it as a write arms the primary write
} // namespace RowFlag

/// One request of a drive type; request number n is row n - 1.
struct PumpRequestEntry {
    u8 function = 0; ///< Modbus function: 1, 2, 3, 8 or 16
    u8 spare = 0;
    u16 start = 0; ///< first drive register, counted from 0
    u16 count = 0;
    u16 flags = 0;      ///< RowFlag
    u16 rawBase = 0;    ///< first raw answer word (array 107) of its answer
    u16 firstValue = 0; ///< first row of the value table that decodes its answer
    u16 valueCount = 0;
};

/// Bits of PumpDecodeEntry::format.
namespace ValueFormat {
constexpr u16 kindMask = 0x000F;
constexpr u16 scaleMask = 0x00F0;
constexpr u16 factorMask = 0x0F00;
constexpr u16 sameWord = 0x1000; ///< the next row reads the same word
constexpr u16 timeCode = 0x4000;
} // namespace ValueFormat

/// Bits of PumpDecodeEntry::flags.
namespace ValueFlag {
constexpr u8 keepPending = 0x01; ///< encoding leaves the word's pending state as it is
constexpr u8 momentary = 0x02;   ///< a written 1 is followed by a 0
constexpr u8 lowByte = 0x08;     ///< a byte field goes out as the low byte of the next drive register
constexpr u8 alone = 0x10;       ///< never merged with the other fields of its word
} // namespace ValueFlag

/// How the answer words of a value row are read.
enum class DecodeKind : u8 {
    Skip = 0, ///< param words
    Unsigned16 = 1,
    Signed16 = 2,
    Unsigned32 = 3, ///< high word first
    Bits = 4,       ///< param bits of one word, one array-100 item each
    Flags = 5,      ///< param words, one array-100 item each, 0 or 1
    Field = 6,      ///< (word shifted by param) AND mask
    FieldFloat = 7,
    Signed16Float = 8,
    Signed32Float = 9, ///< low word first
    Ieee = 10,         ///< low half first
    SkipBytes = 11,    ///< param bytes
    Zero = 12,         ///< three words, stores 0
};

/// One value of an answer and the pump register that it lands in.
struct PumpDecodeEntry {
    u8 array = 0; ///< 100 to 104; any other only moves on over its words
    u8 spare = 0;
    u16 index = 0;  ///< within the pump: group * 100 + item
    u16 format = 0; ///< ValueFormat
    u8 flags = 0;   ///< ValueFlag
    s8 param = 0;
    u16 mask = 0;

    DecodeKind kind() const { return static_cast<DecodeKind>(format & ValueFormat::kindMask); }
    u16 scale() const { return format & ValueFormat::scaleMask; }
    u16 factor() const { return format & ValueFormat::factorMask; }
};

/// When a drive type's requests are sent: the first positions and sizes of its groups, counted in request rows.
struct PumpPollSchedule {
    u8 fastFirst = 0;
    u8 fastSize = 0;
    u8 backgroundFirst = 0;
    u8 backgroundSize = 0;
    u8 intervalFirst = 0;
    u8 intervalSize = 0;
    u8 startupFirst = 0;
    u8 startupSize = 0;
    u8 primaryWrite = 0; ///< request number - 1 of the primary write; 0 for none
    u8 spare = 0;
    u8 options = 0; ///< bit 0: byte-wide drive registers, two a word; writes use function 6
    u8 rowCount = 0;

    bool byteWide() const { return (options & 0x01) != 0; }
};
static_assert(sizeof(PumpPollSchedule) == 12);

struct DriveTables {
    PumpPollSchedule schedule;
    std::span<const PumpRequestEntry> requests;
    std::span<const PumpDecodeEntry> values;
    std::span<const std::string_view> names; ///< by request number, from 0 ("Cmd")
    u16 constantWords = 0;                   ///< zero words that constant-data rows send

    /// The row of request number n, or nothing past the table.
    const PumpRequestEntry* request(u32 n) const
    {
        return n >= 1 && n <= requests.size() && n <= schedule.rowCount ? &requests[n - 1] : nullptr;
    }
    std::span<const PumpDecodeEntry> valuesOf(const PumpRequestEntry& row) const
    {
        if (row.firstValue >= values.size())
            return {};
        return values.subspan(row.firstValue, std::min<size_t>(row.valueCount, values.size() - row.firstValue));
    }
};

constexpr u8 highestDriveType = 8;
/// Drive type 4 is never polled; a type above 8 acts as type 4.
constexpr u8 unpolledDriveType = 4;

/// The tables of a drive type; those of type 4 for any type that has none.
const DriveTables& driveTables(u8 driveType);

} // namespace qd::pump
