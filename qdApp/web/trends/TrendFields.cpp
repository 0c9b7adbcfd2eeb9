/*
 * Carries out the steps that both kinds of trend text share. For reading, definitionOf splits the
 * text, checks the counts, lets the kind's own step fill the image and lays out the record last,
 * because the offsets depend on the value types which that step sets. For writing, definitionText
 * calls the kind's two functions and adds the separators.
 */
#include "web/trends/TrendFields.h"

#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "web/ApiLists.h"

#include <bit>
#include <limits>

namespace qd::trendtext {
namespace {

constexpr u8 registerMarker = 1; ///< byte 5 of a register operand

/// The fields of each item, or nothing when one has other than `count`. An empty list has no items.
std::optional<std::vector<Fields>> itemFields(std::string_view items, size_t count)
{
    std::vector<Fields> all;
    for (const std::string_view item : items.empty() ? Fields{} : split(items, itemSeparator)) {
        all.push_back(split(item, fieldSeparator));
        if (all.back().size() != count)
            return std::nullopt;
    }
    return all;
}

/// Fills in the values' offsets, the record size, the item counts and the creation time. False when the record would
/// be too large.
bool layOut(TrendDefinitionImage& definition)
{
    // Summed in 64 bits so that a total beyond 32 bits is seen below and not wrapped. The first
    // item's offset is the size of the time, the second's adds the first item's size.
    u64 size = sizeof(LocalSeconds);
    for (TrendItemDefinition& item : definition.items) {
        item.settings.offset = static_cast<u32>(size);
        size += trendSize(item.settings.type);
    }
    if (size > UINT32_MAX)
        return false;
    TrendSettings& settings = definition.head.settings;
    settings.recordSize = settings.definedRecordSize = static_cast<u32>(size);
    settings.firstItemCount = settings.itemCount = static_cast<u32>(definition.items.size());
    settings.recordCount = 0;
    settings.downloadTime = nowSeconds();
    // A capacity of 0 is raised to one record.
    settings.capacity = std::max(settings.capacity, 1u);
    return true;
}

} // namespace

u32 unsignedIn(std::string_view field)
{
    // The narrowing keeps the low 32 bits: -5 becomes 4294967291, which reads back as -5 where an
    // operand is loaded as signed.
    return static_cast<u32>(parseInt64(field));
}

float floatIn(std::string_view field)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Clamped while still a double, since C++ leaves the conversion of a value beyond the float
    // range undefined.
    return static_cast<float>(std::clamp(parseDouble(field), -largest, largest));
}

Operand bytesOfSource(const TrendSource& source)
{
    return std::bit_cast<Operand>(source);
}

TrendSource sourceOf(const Operand& bytes)
{
    return std::bit_cast<TrendSource>(bytes);
}

Operand registerOperand(u8 slot, AppRegister reg)
{
    return registerOperand(slot, reg.array, reg.index);
}

Operand registerOperand(u8 slot, u8 array, u16 index)
{
    // Slot 7 and array 10 give the bytes 253, 7, 10, then two for the index and the marker.
    Operand bytes{Kind::Register, slot, array};
    store(bytes, index, 3);
    bytes[5] = registerMarker;
    return bytes;
}

std::string join(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text.append(field).append(1, fieldSeparator);
    // Takes off the separator after the last field. Empty fields keep theirs: a, empty, empty
    // gives "a^^", so the count survives.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string definitionText(const TrendDefinitionImage& definition, std::string (*headText)(const TrendDefinitionImage&),
                           std::string (*itemText)(const TrendItemDefinition&))
{
    std::string text = headText(definition) + itemSeparator;
    for (const TrendItemDefinition& item : definition.items)
        text.append(itemText(item)).append(1, itemSeparator);
    return text;
}

std::string text25(const FixedText<25>& field)
{
    return std::string(textIn(bytesOf(field)));
}

std::optional<TrendDefinitionImage> definitionOf(std::string_view headText, std::string_view itemsText,
                                                 const TextForm& form)
{
    const Fields head = split(headText, fieldSeparator);
    const auto items = itemFields(itemsText, form.itemFields);
    if (head.size() != form.headFields || !items)
        return std::nullopt;
    TrendDefinitionImage definition;
    definition.head.header = {form.type, 1};
    definition.head.description = head[0];
    // The order matters: the counts are checked above, the fill sets types and capacity, and
    // layOut then uses both.
    if (!form.fill(definition, head, *items) || !layOut(definition))
        return std::nullopt;
    return definition;
}

} // namespace qd::trendtext
