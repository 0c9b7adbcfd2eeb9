#include "system/NonVolatileMemory.h"

#include "qdCommon/Checksums.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <array>

namespace qd {
namespace {

/// "03/07/24 13:05:09,A0"
struct CheckedTime {
    char time[17];
    char comma;
    char check[2];

    static CheckedTime of(std::string_view text)
    {
        CheckedTime copy{.comma = ','};
        text.copy(copy.time, sizeof copy.time);
        copy.seal();
        return copy;
    }
    /// The text is that of `formatDateTime`, written here without its formatter, as it is every second.
    static CheckedTime of(LocalSeconds time)
    {
        const DateRecord date = secondsToDate(time);
        const u8 fields[] = {date.month, date.day, date.year, date.hour, date.minute, date.second};
        constexpr std::string_view separators = "// ::";
        CheckedTime copy{.comma = ','};
        for (size_t field = 0; field < std::size(fields); ++field) {
            copy.time[3 * field] = static_cast<char>('0' + fields[field] / 10 % 10);
            copy.time[3 * field + 1] = static_cast<char>('0' + fields[field] % 10);
            if (field < separators.size())
                copy.time[3 * field + 2] = separators[field];
        }
        copy.seal();
        return copy;
    }
    std::string_view text() const { return {time, sizeof time}; }
    bool isValid() const { return std::ranges::equal(check, of(text()).check); }

private:
    void seal()
    {
        constexpr std::string_view hexDigits = "0123456789ABCDEF";
        const u8 lrc = calcLrc8(bytesOf(time));
        check[0] = hexDigits[lrc >> 4];
        check[1] = hexDigits[lrc & 0xF];
    }
};

struct LastAliveBlock {
    CheckedTime first;
    char blanks[3] = {' ', ' ', ' '};
    CheckedTime second;
    char zeros[21] = {};
};
static_assert(sizeof(LastAliveBlock) == 64 && offsetof(LastAliveBlock, second) == 23);

struct RecordCopy {
    u16 length;
    u16 crc;
    u8 payload[32];

    u16 payloadCrc() const { return calcCrc16(modbusCrcSeed, {payload, length}); }
    bool isValid() const { return length <= sizeof payload && crc == payloadCrc(); }
};

using RecordArea = std::array<RecordCopy, 2>;
static_assert(sizeof(RecordArea) == 72);

std::array<u8, 2> addressOf(NonVolatileMemory::Area area)
{
    const auto address = static_cast<u16>(area);
    return {static_cast<u8>(address >> 8), static_cast<u8>(address)};
}

} // namespace

template <class Block>
std::optional<Block> NonVolatileMemory::Read(Area area) const
{
    Block block;
    return port_.WriteRead(addressOf(area), writableBytesOf(block)) ? std::optional(block) : std::nullopt;
}

template <class Block>
bool NonVolatileMemory::Write(Area area, const Block& block) const
{
    const struct {
        std::array<u8, 2> address;
        Block content;
    } transfer{addressOf(area), block};
    static_assert(sizeof transfer == 2 + sizeof block);
    return port_.Write(bytesOf(transfer)) != 0;
}

LocalSeconds NonVolatileMemory::ReadLastAliveTime() const
{
    if (const auto block = Read<LastAliveBlock>(Area::LastAlive)) {
        for (const CheckedTime& copy : {block->first, block->second}) {
            if (copy.isValid())
                return parseDateTime(copy.text());
        }
    }
    return 0;
}

bool NonVolatileMemory::WriteLastAliveTime(LocalSeconds time) const
{
    const CheckedTime copy = CheckedTime::of(time);
    return Write(Area::LastAlive, LastAliveBlock{.first = copy, .second = copy});
}

bool NonVolatileMemory::ReadEepromRecord(Area area, Bytes payload) const
{
    if (const auto copies = Read<RecordArea>(area)) {
        for (const RecordCopy& copy : *copies) {
            if (copy.isValid()) {
                copyBytes(payload, {copy.payload, std::min<size_t>(copy.length, payload.size())});
                return true;
            }
        }
    }
    return false;
}

bool NonVolatileMemory::WriteEepromRecord(Area area, ConstBytes payload) const
{
    RecordCopy copy{.length = static_cast<u16>(payload.size())};
    copyBytes(copy.payload, payload);
    copy.crc = copy.payloadCrc();
    return Write(area, RecordArea{copy, copy});
}

} // namespace qd
