/*
 * Turns a trend's definition into the pages' text and back, replacing stored codes by positions in
 * the lists below. fillTrend reads the head and calls trendItemOf for each item; trendHeadText and
 * trendItemText write the same fields in the same order. An item's last five fields have three
 * layouts, chosen by its statistic first and its condition second, and both directions must choose
 * alike. Unknown codes and positions fall back to defaults and do not refuse the text.
 */
#include "web/trends/TrendFields.h"

#include "qdCommon/Text.h"

#include <fmt/core.h>

#include <span>

/// \file
/// The texts of a trend's definition: the head of 13 fields, and each item of 15.

namespace qd {
using namespace trendtext;
namespace {

// The lists that pages choose from: a position stands for the code there.
constexpr u8 operandKinds[] = {Kind::Register, Kind::U16Constant, Kind::None, Kind::Item, Kind::Float, Kind::S32,
                               Kind::U32,      Kind::S16,         Kind::U16,  Kind::S8,   Kind::U8};
// Code 4 is absent, so from there on positions and codes differ: position 4 is code 5 and position
// 7 is code 8.
constexpr u8 statistics[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
constexpr u8 valueTypes[] = {6, 4, 5, 2, 3, 0, 1, 8, 240, 7};
// Code 5 stands at positions 5 and 10. Both are read as 5, and writing finds the first, so a
// stored 10 comes back as 5.
constexpr u8 conditions[] = {0, 8, 9, 3, 4, 5, 6, 7, 2, 1, 5};
constexpr u8 trendTriggers[] = {0, 1, 2, 3, 4, 5, 6};

// The position just behind the listed triggers, 7, means that a register is the trigger.
constexpr size_t registerTriggerPosition = std::size(trendTriggers);
constexpr u8 defaultTriggerCode = 1; ///< records at an interval

constexpr size_t trendHeadFields = 13;
constexpr size_t trendItemFields = 15;

template <size_t N>
u8 codeAt(const u8 (&list)[N], std::string_view position, u8 fallback)
{
    // Compared as signed numbers, so that a negative position takes the fallback and does not
    // become a huge index.
    const s64 at = parseInt64(position);
    return at >= 0 && at < static_cast<s64>(N) ? list[at] : fallback;
}

/// The three text fields of an operand.
std::array<std::string, 3> operandFields(const Operand& bytes)
{
    // Starts behind the kind byte, so offset 2 here is byte 3 of the operand, where a register's
    // index lies.
    const ConstBytes value = ConstBytes(bytes).subspan(1);
    switch (bytes[0]) {
    case Kind::S8:
    // Unsigned kinds are shown as signed too: a stored byte of 200 is written as -56, and
    // operandOf turns -56 back into 200.
    case Kind::U8: return {fmt::format("{}", static_cast<s8>(bytes[1]))};
    case Kind::S16:
    case Kind::U16: return {fmt::format("{}", load<s16>(value))};
    case Kind::S32:
    case Kind::U32:
    case Kind::Item: return {fmt::format("{}", load<s32>(value))};
    case Kind::Float: return {fmt::format("{:.6f}", load<float>(value))};
    case Kind::U16Constant: return {fmt::format("{}", load<u16>(value))};
    case Kind::None: return {};
    // An unknown kind is written as a register, which agrees with the fallback to position 0 in
    // operandKinds.
    default: return {fmt::format("{}", bytes[1]), fmt::format("{}", bytes[2]), fmt::format("{}", load<u16>(value, 2))};
    }
}

// The span needs one field, or three for a register. The callers' offsets leave enough, given the
// counts that definitionOf has checked.
Operand operandOf(u8 kind, std::span<const std::string_view> fields)
{
    Operand bytes{kind};
    const Bytes value = Bytes(bytes).subspan(1);
    const std::string_view number = fields[0];
    switch (kind) {
    case Kind::S8:
    case Kind::U8: bytes[1] = static_cast<u8>(parseInt64(number)); break;
    case Kind::S16:
    case Kind::U16:
    case Kind::U16Constant: store(value, static_cast<u16>(parseInt64(number))); break;
    case Kind::S32:
    case Kind::U32:
    // Signed kinds take this way too: a negative number keeps its bit pattern and is loaded as
    // signed again when written.
    case Kind::Item: store(value, unsignedIn(number)); break;
    case Kind::Float: store(value, floatIn(number)); break;
    case Kind::None: break;
    default:
        return registerOperand(static_cast<u8>(parseInt64(fields[0])), static_cast<u8>(parseInt64(fields[1])),
                               static_cast<u16>(parseInt64(fields[2])));
    }
    return bytes;
}

// With these statistics the second operand is a register that belongs to the statistic, and the
// item has no condition of its own.
bool needsRegisterOperand(u8 statistic)
{
    return statistic == 8 || statistic == 9 || statistic == weightedAverage;
}

// These conditions take a plain number, so the text needs no operand kind for it.
bool needsNumberOperand(u8 condition)
{
    return condition == 1 || condition == 2;
}

std::string trendItemText(const TrendItemDefinition& item)
{
    const TrendItemSettings& settings = item.settings;
    const Operand source = bytesOfSource(settings.source);
    const Operand second = bytesOfSource(settings.conditionSource);
    const auto statistic = static_cast<u8>(settings.statistic);
    const auto condition = static_cast<u8>(settings.condition);
    const auto [s1, s2, s3] = operandFields(source);
    std::vector<std::string> fields{
        std::string(item.name.view()),
        std::string(item.unit.view()),
        fmt::format("{}", positionOf(operandKinds, source[0], 0)),
        s1,
        s2,
        s3,
        fmt::format("{}", positionOf(statistics, statistic, positionOf(statistics, defaultStatistic, 0))),
        fmt::format("{}", positionOf(valueTypes, static_cast<u8>(settings.type), 0)),
        fmt::format("{:.6f}", settings.hostValues[0]),
        fmt::format("{:.6f}", settings.hostValues[1]),
    };
    // Pads with empty fields to the full count, since the layouts below fill different numbers of
    // them and definitionOf refuses an item with fewer.
    fields.resize(trendItemFields);
    if (needsRegisterOperand(statistic)) {
        // Rebuilt as a register so that three fields come out whatever kind byte is stored.
        const auto [slot, array, index] = operandFields(registerOperand(second[1], second[2], load<u16>(second, 3)));
        // Field 10 holds the operand's kind here, not a condition. Reading skips it for these
        // statistics.
        fields[10] = fmt::format("{}", positionOf(operandKinds, second[0], 0));
        fields[11] = slot, fields[12] = array, fields[13] = index;
    } else if (needsNumberOperand(condition)) {
        fields[10] = fmt::format("{}", positionOf(conditions, condition, 0));
        // The number lies directly behind the kind byte and moves into field 11, where the general
        // layout has the operand's kind.
        fields[11] = fmt::format("{}", load<s32>(second, 1));
    } else {
        const auto [o1, o2, o3] = operandFields(second);
        fields[10] = fmt::format("{}", positionOf(conditions, condition, 0));
        fields[11] = fmt::format("{}", positionOf(operandKinds, second[0], 0));
        fields[12] = o1, fields[13] = o2, fields[14] = o3;
    }
    return join(fields);
}

std::string trendHeadText(const TrendDefinitionImage& definition)
{
    const TrendSettings& settings = definition.head.settings;
    const Operand trigger = bytesOfSource(settings.stateSource);
    std::string slot, array, index;
    // Kept when the trigger is neither a register nor a constant with a listed code.
    size_t position = positionOf(trendTriggers, defaultTriggerCode, 0);
    if (trigger[0] == Kind::Register) {
        position = registerTriggerPosition;
        const auto fields = operandFields(trigger);
        slot = fields[0], array = fields[1], index = fields[2];
    } else if (trigger[0] >= Kind::S8 && trigger[0] <= Kind::Float) {
        // The trend app writes its state back as a constant of its own kind; any constant names the code.
        const auto type = static_cast<TrendType>(trigger[0] - Kind::S8);
        // The kinds from S8 to Float run in the order of the value types, so the difference is the
        // type: 203, a U16, gives 3. The conversion makes the code an integer whatever its stored
        // kind.
        const auto code = static_cast<s32>(trendConvert({settings.stateSource.operand}, type, TrendType::S32).bits);
        if (code >= 0 && code < static_cast<s32>(std::size(trendTriggers)))
            position = positionOf(trendTriggers, static_cast<u8>(code), position);
    }
    // The three register fields stay empty for a constant trigger. The item count, field 10, is
    // informative: reading counts the items themselves.
    return join({
        text25(definition.head.description),
        settings.flags == 1 ? "1" : "0",
        fmt::format("{}", position),
        fmt::format("{}", settings.postTriggerRecords),
        slot,
        array,
        index,
        fmt::format("{}", settings.triggerItem),
        fmt::format("{}", settings.sampleInterval),
        fmt::format("{}", settings.recordInterval),
        fmt::format("{}", definition.items.size()),
        fmt::format("{}", settings.capacity),
        fmt::format("{}", settings.layoutId),
    });
}

TrendItemDefinition trendItemOf(const Fields& fields)
{
    TrendItemDefinition item{};
    item.name = fields[0];
    item.unit = fields[1];
    TrendItemSettings& settings = item.settings;
    // Field 2 is the kind and fields 3 to 5 are the value. Only a register uses all three.
    settings.source =
        sourceOf(operandOf(codeAt(operandKinds, fields[2], Kind::Register), std::span(fields).subspan(3)));
    const u8 statistic = codeAt(statistics, fields[6], defaultStatistic);
    settings.statistic = static_cast<TrendStatistic>(statistic);
    settings.type = static_cast<TrendType>(codeAt(valueTypes, fields[7], defaultValueType));
    settings.hostValues[0] = floatIn(fields[8]);
    settings.hostValues[1] = floatIn(fields[9]);
    u8 condition = 0;
    Operand second{};
    // The statistic decides before the condition, as in trendItemText. Field 10 is then ignored
    // and the condition stays 0.
    if (needsRegisterOperand(statistic)) {
        second = operandOf(Kind::Register, std::span(fields).subspan(11));
    } else if (condition = codeAt(conditions, fields[10], 0); needsNumberOperand(condition)) {
        second = operandOf(Kind::U32, std::span(fields).subspan(11));
    } else {
        // In the general layout the kind is field 11 and the value fields 12 to 14.
        second = operandOf(codeAt(operandKinds, fields[11], Kind::Register), std::span(fields).subspan(12));
    }
    settings.condition = static_cast<TrendCondition>(condition);
    settings.conditionSource = sourceOf(second);
    return item;
}

/// The head's settings and the items.
bool fillTrend(TrendDefinitionImage& definition, const Fields& head, const std::vector<Fields>& items)
{
    TrendSettings& settings = definition.head.settings;
    // Writing shows 1 only for a flags value of exactly 1, so the 2 stored here reads back as 0.
    settings.flags = parseInt64(head[1]) != 0 ? 1 : 2;
    const s64 trigger = parseInt64(head[2]);
    if (trigger == static_cast<s64>(registerTriggerPosition)) {
        settings.stateSource = sourceOf(operandOf(Kind::Register, std::span(head).subspan(4)));
    } else {
        const bool listed = trigger >= 0 && trigger < static_cast<s64>(registerTriggerPosition);
        // A position outside 0 to 7 is stored as code 0.
        settings.stateSource = sourceOf(Operand{Kind::S8, listed ? trendTriggers[trigger] : u8{0}});
    }
    settings.postTriggerRecords = unsignedIn(head[3]);
    settings.triggerItem = unsignedIn(head[7]);
    settings.sampleInterval = unsignedIn(head[8]);
    settings.recordInterval = unsignedIn(head[9]);
    settings.capacity = unsignedIn(head[11]);
    settings.layoutId = unsignedIn(head[12]);
    // Appending relies on the image arriving without items, as definitionOf creates it.
    for (const Fields& item : items)
        definition.items.push_back(trendItemOf(item));
    // Nothing is refused here, so a trend's text fails only on its field counts or the record
    // size.
    return true;
}

} // namespace

std::string trendDefinitionText(const TrendDefinitionImage& definition)
{
    return definitionText(definition, trendHeadText, trendItemText);
}

std::optional<TrendDefinitionImage> trendDefinitionOf(std::string_view headText, std::string_view itemsText)
{
    return definitionOf(headText, itemsText, {trendHeadFields, trendItemFields, AppType::Trend, fillTrend});
}

} // namespace qd
