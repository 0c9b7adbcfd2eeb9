/*
 * Keeps the channels of the conversion app as files and turns their entries into values and
 * labels. A channel starts from a built-in row or from its file, which counts only if its stamp
 * fits the current app and unit table. For a value, the units of both sides are worked out first,
 * then the source register is read and converted through the shared unit table. A source may
 * itself be an entry, so reads can nest on one thread.
 */
#include "units/ConvChannel.h"

#include "framework/Registers.h"
#include "platform/Threads.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

namespace {

struct ConversionKindRow {
    u8 kind;
    u16 entries;
    std::string_view name;
};

// Looked up by position: the row at index i has kind i + 1.
constexpr ConversionKindRow conversionKinds[ConvChannel::defaultChannels] = {
    {1, 0, "Dimensional"},
    {2, 5, "Pressure"},
    {3, 5, "Temperature"},
    {4, 0, "Mass"},
    {5, 5, "Volume"},
    {6, 0, "Energy"},
    {7, 0, "Uncorrected Volume"},
    {8, 0, "Mass Flow Rate"},
    {9, 5, "Volume Flow Rate"},
    {10, 0, "Energy Flow Rate"},
    {11, 0, "UVol Flow Rate"},
    {12, 0, "Voltage"},
    {13, 0, "Date/Time"},
    {14, 0, "Density"},
    {15, 0, "Velocity"},
    {16, 0, "Decibel"},
    {17, 3, "Input Density"},
    {18, 4, "Output Density"},
};

// 0 and 255 are marks, not units; any other word is taken as a packed `UnitsWord`.
bool namesAUnit(u32 word)
{
    return word != UnitsWord::unset && word != UnitsWord::ofSourceRegister;
}

std::optional<UnitsWord> sourceUnitsOf(const ConvEntry& entry)
{
    if (namesAUnit(entry.sourceUnits))
        return std::bit_cast<UnitsWord>(u32{entry.sourceUnits});
    if (entry.sourceUnits == UnitsWord::unset)
        return std::nullopt;
    const auto row = getRegisterUnits(entry.source.app, entry.source.array, entry.source.index);
    return row ? std::optional(UnitsWord{row->flags, row->unitCode, classOf(*row)}) : std::nullopt;
}

// A target of 255 counts as unset, since only a source can borrow the register's own units.
std::optional<UnitsWord> targetUnitsOf(const ConvEntry& entry)
{
    return namesAUnit(entry.targetUnits) ? std::optional(std::bit_cast<UnitsWord>(u32{entry.targetUnits}))
                                         : std::nullopt;
}

u32 readAndConvert(const ConvEntry& entry)
{
    const auto to = targetUnitsOf(entry);
    const auto from = to ? sourceUnitsOf(entry) : std::nullopt;
    // Seconds stay an integer, because a float of that size moves in steps of 128: 1700000001
    // would become 1700000000.
    if (from && to->unitClass == UnitClass::DateTime)
        return regU32(entry.source);
    const float value = regFloat(entry.source);
    return std::bit_cast<u32>(from ? unitTable().Convert(value, from->unitClass, from->unit(), to->unit()) : value);
}

} // namespace

// `index` must be below `defaultChannels`. Index 2 gives "Temperature", kind 3, with 5 entries.
// The stamp stays zero for the caller to fill.
ConvChannel ConvChannel::makeDefault(u16 index)
{
    ConvChannel channel{{.createdWithDefaults = 1, .index = index}};
    const ConversionKindRow& row = conversionKinds[index];
    channel.head.name = row.name;
    channel.head.kind = row.kind;
    channel.resize(row.entries);
    return channel;
}

std::string ConvChannel::fileName(u16 index)
{
    return fmt::format("CVRT{:02X}.cvr", index);
}

std::optional<ConvChannel> ConvChannel::read(std::string_view path, const ConvStamp& stamp)
{
    File file = fileSystem().openToRead(path);
    ConvChannel channel;
    const ConvStamp& found = channel.head.stamp;
    // A file that could not be opened fails here too, at reading the head.
    if (!file.readValue(channel.head) || found.app.type != stamp.app.type || found.app.version != stamp.app.version ||
        found.tableVersionCopy != stamp.tableVersionCopy)
        return std::nullopt;
    channel.resize(channel.head.entryCount);
    for (ConvEntry& entry : channel.entries)
        file.readValue(entry);
    return channel;
}

bool ConvChannel::write(std::string_view path) const
{
    // Sized by the full count, though only the entries in memory are written: 300 entries make
    // 23186 bytes, of which 15486 are filled.
    File file = fileCreateSized(path, sizeof head + head.entryCount * sizeof(ConvEntry));
    file.writeValue(head);
    for (const ConvEntry& entry : entries)
        file.writeValue(entry);
    return file.close();
}

// The head keeps the count asked for, while memory holds 200 entries at most. Added entries start
// with unset units.
void ConvChannel::resize(u16 entryCount)
{
    head.entryCount = entryCount;
    entries.resize(std::min(entryCount, addressableEntries));
}

u32 convertedValue(const ConvEntry& entry)
{
    // An entry's source may be another entry, and a ring of them must end somewhere.
    constexpr unsigned longestChain = 8;
    struct Chain {
        unsigned length = 0;
    };
    // Counted per thread, so parallel readers do not use up each other's depth. An entry that
    // reads itself nests eight times; the ninth call returns 0, and the conversions then apply on
    // the way back.
    unsigned& chain = perThread<Chain>().length;
    if (chain == longestChain)
        return 0;
    ++chain;
    const u32 value = readAndConvert(entry);
    --chain;
    return value;
}

std::string entryLabel(const ConvEntry& entry)
{
    const auto target = targetUnitsOf(entry);
    const UnitsWord shown = target ? *target : sourceUnitsOf(entry).value_or(UnitsWord{});
    // A date unit is labelled by an example, the present time in that order.
    if (shown.unitClass == UnitClass::DateTime)
        return formatDateTime(nowSeconds(), static_cast<DateOrder>(shown.code));
    return unitTable().MakeLabel(shown.unitClass, shown.unit());
}

} // namespace qd
