#include "web/trends/TrendText.h"

#include "measurement/TubeRegisters.h"
#include "platform/FileSystem.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "web/ApiLists.h"
#include "web/trends/TrendWeb.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace qd {
namespace {

using Operand = std::array<u8, sizeof(TrendSource)>;
using Fields = std::vector<std::string_view>;

namespace Kind {
enum : u8 { S8 = 200, U8, S16, U16, S32, U32, Float, None = 240, Item = 250, Register = 253, U16Constant = 255 };
}

// The lists that pages choose from: a position stands for the code there.
constexpr u8 operandKinds[] = {Kind::Register, Kind::U16Constant, Kind::None, Kind::Item, Kind::Float, Kind::S32,
                               Kind::U32,      Kind::S16,         Kind::U16,  Kind::S8,   Kind::U8};
constexpr u8 statistics[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
constexpr u8 valueTypes[] = {6, 4, 5, 2, 3, 0, 1, 8, 240, 7};
constexpr u8 conditions[] = {0, 8, 9, 3, 4, 5, 6, 7, 2, 1, 5};
constexpr u8 trendTriggers[] = {0, 1, 2, 3, 4, 5, 6};
constexpr u8 analysisTriggers[] = {0, 1, 2, 3, 4, 5, 6, 255, 253};

constexpr size_t registerTriggerPosition = std::size(trendTriggers);
constexpr u8 defaultStatistic = 2;   ///< the average
constexpr u8 defaultValueType = 6;   ///< a float
constexpr u8 defaultTriggerCode = 1; ///< records at an interval
constexpr u8 registerMarker = 1;     ///< byte 5 of a register operand
constexpr u8 whileConditionCode = 3; ///< an analysis trend records when its sequence number changes
constexpr u8 sequenceCondition = 5;  ///< changed
constexpr u8 weightedAverage = 11;   ///< the analysis's compare mode
constexpr u8 averageOrCurrent = 10;

// A meter run's registers that an analysis trend reads.
constexpr u8 analysisValueArray = 10;
constexpr u8 analysisCompareArray = 3;
constexpr u16 analysisCompareIndex = 104;
constexpr u8 firstSelectableArray = 251;
constexpr u8 lastSelectableArray = 254;
constexpr u8 selectableArrayShift = 5;
constexpr u8 averagesArray = 36;

constexpr size_t trendHeadFields = 13;
constexpr size_t trendItemFields = 15;
constexpr size_t analysisHeadFields = 11;
constexpr size_t analysisItemFields = 4;

enum class ArrayMode { Values, Selectable, Averages };

template <size_t N>
size_t positionOf(const u8 (&list)[N], u8 code, size_t fallback)
{
    const auto found = std::ranges::find(list, code);
    return found == std::end(list) ? fallback : static_cast<size_t>(found - std::begin(list));
}

template <size_t N>
u8 codeAt(const u8 (&list)[N], std::string_view position, u8 fallback)
{
    const s64 at = parseInt64(position);
    return at >= 0 && at < static_cast<s64>(N) ? list[at] : fallback;
}

u32 unsignedIn(std::string_view field)
{
    return static_cast<u32>(parseInt64(field));
}

/// A number beyond a float is held at the largest one: as infinity its text would read back as no number, 0.
float floatIn(std::string_view field)
{
    constexpr double largest = std::numeric_limits<float>::max();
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

Operand registerOperand(u8 slot, u8 array, u16 index);

Operand registerOperand(u8 slot, AppRegister reg)
{
    return registerOperand(slot, reg.array, reg.index);
}

Operand registerOperand(u8 slot, u8 array, u16 index)
{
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
    if (!text.empty())
        text.pop_back();
    return text;
}

/// The three text fields of an operand.
std::array<std::string, 3> operandFields(const Operand& bytes)
{
    const ConstBytes value = ConstBytes(bytes).subspan(1);
    switch (bytes[0]) {
    case Kind::S8:
    case Kind::U8: return {fmt::format("{}", static_cast<s8>(bytes[1]))};
    case Kind::S16:
    case Kind::U16: return {fmt::format("{}", load<s16>(value))};
    case Kind::S32:
    case Kind::U32:
    case Kind::Item: return {fmt::format("{}", load<s32>(value))};
    case Kind::Float: return {fmt::format("{:.6f}", load<float>(value))};
    case Kind::U16Constant: return {fmt::format("{}", load<u16>(value))};
    case Kind::None: return {};
    default: return {fmt::format("{}", bytes[1]), fmt::format("{}", bytes[2]), fmt::format("{}", load<u16>(value, 2))};
    }
}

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
    case Kind::Item: store(value, unsignedIn(number)); break;
    case Kind::Float: store(value, floatIn(number)); break;
    case Kind::None: break;
    default:
        return registerOperand(static_cast<u8>(parseInt64(fields[0])), static_cast<u8>(parseInt64(fields[1])),
                               static_cast<u16>(parseInt64(fields[2])));
    }
    return bytes;
}

std::string text25(const FixedText<25>& field)
{
    return std::string(textIn(bytesOf(field)));
}

// ---- Trend files

bool needsRegisterOperand(u8 statistic)
{
    return statistic == 8 || statistic == 9 || statistic == weightedAverage;
}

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
    fields.resize(trendItemFields);
    if (needsRegisterOperand(statistic)) {
        const auto [slot, array, index] = operandFields(registerOperand(second[1], second[2], load<u16>(second, 3)));
        fields[10] = fmt::format("{}", positionOf(operandKinds, second[0], 0));
        fields[11] = slot, fields[12] = array, fields[13] = index;
    } else if (needsNumberOperand(condition)) {
        fields[10] = fmt::format("{}", positionOf(conditions, condition, 0));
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
    size_t position = positionOf(trendTriggers, defaultTriggerCode, 0);
    if (trigger[0] == Kind::Register) {
        position = registerTriggerPosition;
        const auto fields = operandFields(trigger);
        slot = fields[0], array = fields[1], index = fields[2];
    } else if (trigger[0] >= Kind::S8 && trigger[0] <= Kind::Float) {
        // The trend app writes its state back as a constant of its own kind; any constant names the code.
        const auto type = static_cast<TrendType>(trigger[0] - Kind::S8);
        const auto code = static_cast<s32>(trendConvert({settings.stateSource.operand}, type, TrendType::S32).bits);
        if (code >= 0 && code < static_cast<s32>(std::size(trendTriggers)))
            position = positionOf(trendTriggers, static_cast<u8>(code), position);
    }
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
    settings.source =
        sourceOf(operandOf(codeAt(operandKinds, fields[2], Kind::Register), std::span(fields).subspan(3)));
    const u8 statistic = codeAt(statistics, fields[6], defaultStatistic);
    settings.statistic = static_cast<TrendStatistic>(statistic);
    settings.type = static_cast<TrendType>(codeAt(valueTypes, fields[7], defaultValueType));
    settings.hostValues[0] = floatIn(fields[8]);
    settings.hostValues[1] = floatIn(fields[9]);
    u8 condition = 0;
    Operand second{};
    if (needsRegisterOperand(statistic)) {
        second = operandOf(Kind::Register, std::span(fields).subspan(11));
    } else if (condition = codeAt(conditions, fields[10], 0); needsNumberOperand(condition)) {
        second = operandOf(Kind::U32, std::span(fields).subspan(11));
    } else {
        second = operandOf(codeAt(operandKinds, fields[11], Kind::Register), std::span(fields).subspan(12));
    }
    settings.condition = static_cast<TrendCondition>(condition);
    settings.conditionSource = sourceOf(second);
    return item;
}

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

struct TextForm {
    size_t headFields;
    size_t itemFields;
    AppType type;
};

struct ParsedText {
    Fields head;
    std::vector<Fields> items;
    TrendDefinitionImage definition;
};

/// The fields, and a definition of the app's type with the description; nothing when a count is wrong.
std::optional<ParsedText> parseText(std::string_view headText, std::string_view itemsText, const TextForm& form)
{
    Fields head = split(headText, fieldSeparator);
    auto items = itemFields(itemsText, form.itemFields);
    if (head.size() != form.headFields || !items)
        return std::nullopt;
    TrendDefinitionImage definition;
    definition.head.header = {form.type, 1};
    definition.head.description = head[0];
    return ParsedText{std::move(head), std::move(*items), std::move(definition)};
}

/// Places the items' values one after the other behind the time, by the sizes that the trend app stores.
bool layOut(TrendDefinitionImage& definition)
{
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
    settings.capacity = std::max(settings.capacity, 1u);
    return true;
}

// ---- Analysis files

u16 sourceIndex(const TrendItemDefinition& item)
{
    return load<u16>(bytesOfSource(item.settings.source), 3);
}

std::string analysisItemText(const TrendItemDefinition& item)
{
    return join({std::string(item.name.view()), fmt::format("{:.6f}", item.settings.hostValues[0]),
                 fmt::format("{:.6f}", item.settings.hostValues[1]), fmt::format("{}", sourceIndex(item))});
}

std::string analysisHeadText(const TrendDefinitionImage& definition)
{
    const TrendSettings& settings = definition.head.settings;
    const auto& items = definition.items;
    const Operand trigger = bytesOfSource(settings.stateSource);
    const bool sequenced = trigger[1] == whileConditionCode;
    std::string compare = "0", slot = "0", array = "0", mode = "0";
    if (!items.empty()) {
        const Operand first = bytesOfSource(items.front().settings.source);
        const Operand named =
            bytesOfSource((sequenced && items.size() > 1 ? items.back() : items.front()).settings.source);
        compare = static_cast<u8>(items.front().settings.statistic) == weightedAverage ? "1" : "0";
        slot = fmt::format("{}", named[1]);
        array = fmt::format("{}", named[2]);
        if (first[2] >= firstSelectableArray && first[2] <= lastSelectableArray) {
            mode = "1";
            array = fmt::format("{}", first[2] - firstSelectableArray);
        } else if (first[2] == averagesArray) {
            mode = "2";
        }
    }
    std::string triggerText;
    if (sequenced) {
        const bool daily = settings.triggerItem < items.size() &&
                           sourceIndex(items[settings.triggerItem]) == TubeRegister::dailySequence.index;
        triggerText = daily ? "2" : "1";
    } else {
        const size_t position = positionOf(analysisTriggers, trigger[1], std::size(analysisTriggers));
        triggerText = fmt::format("{}", position < std::size(analysisTriggers) ? position : trigger[1]);
    }
    return join({text25(definition.head.description), compare, slot, array, mode,
                 fmt::format("{}", settings.sampleInterval), fmt::format("{}", settings.recordInterval), triggerText,
                 fmt::format("{}", settings.capacity), fmt::format("{}", items.size()),
                 fmt::format("{}", settings.layoutId)});
}

/// The meter run's value of each item, and the sequence number that tells a new period as the last.
void fillAnalysisItems(TrendDefinitionImage& definition, const Fields& head, const std::vector<Fields>& items)
{
    const auto slot = static_cast<u8>(parseInt64(head[2]));
    const s64 modeNumber = parseInt64(head[4]);
    const ArrayMode mode = modeNumber == 1   ? ArrayMode::Selectable
                           : modeNumber == 2 ? ArrayMode::Averages
                                             : ArrayMode::Values;
    const bool compares = parseInt64(head[1]) != 0;
    const bool sequenced = mode == ArrayMode::Values && items.size() > 1;
    for (size_t i = 0; i < items.size(); ++i) {
        TrendItemDefinition& item = definition.items[i];
        item.name = items[i][0];
        item.settings.hostValues[0] = floatIn(items[i][1]);
        item.settings.hostValues[1] = floatIn(items[i][2]);
        item.settings.type = static_cast<TrendType>(defaultValueType);
        u8 array = analysisValueArray;
        u8 statistic = averageOrCurrent;
        if (mode == ArrayMode::Selectable) {
            array = static_cast<u8>(parseInt64(head[3]) - selectableArrayShift);
            statistic = defaultStatistic;
        } else if (mode == ArrayMode::Averages) {
            array = averagesArray;
            statistic = defaultStatistic;
        } else if (compares) {
            statistic = weightedAverage;
            item.settings.conditionSource = sourceOf(registerOperand(slot, analysisCompareArray, analysisCompareIndex));
        }
        item.settings.statistic = static_cast<TrendStatistic>(statistic);
        item.settings.source = sourceOf(registerOperand(slot, array, static_cast<u16>(parseInt64(items[i][3]))));
    }
    TrendSettings& settings = definition.head.settings;
    Operand trigger{Kind::S8, 1};
    if (sequenced) {
        TrendItemDefinition& last = definition.items.back();
        const bool daily = parseInt64(head[7]) == 2;
        last.name = daily ? "Day Period Seq #" : "Log Period Seq #";
        last.settings.source =
            sourceOf(registerOperand(slot, daily ? TubeRegister::dailySequence : TubeRegister::logSequence));
        last.settings.conditionSource = {};
        last.settings.type = TrendType::U16;
        last.settings.statistic = TrendStatistic::Last;
        last.settings.condition = static_cast<TrendCondition>(sequenceCondition);
        settings.triggerItem = static_cast<u32>(items.size() - 1);
        trigger[1] = whileConditionCode;
    }
    settings.stateSource = sourceOf(trigger);
}

} // namespace

std::optional<TrendDefinitionImage> parseTrendDefinition(ConstBytes file, TrendFileSize size)
{
    if (file.size() < sizeof(TrendDefinitionFile))
        return std::nullopt;
    TrendDefinitionImage definition{load<TrendDefinitionFile>(file)};
    const u64 count = definition.head.settings.itemCount;
    const u64 room = (file.size() - sizeof(TrendDefinitionFile)) / sizeof(TrendItemDefinition);
    const bool fits = size == TrendFileSize::Exact
                          ? file.size() == sizeof(TrendDefinitionFile) + count * sizeof(TrendItemDefinition)
                          : room == count;
    if (!fits)
        return std::nullopt;
    definition.items.resize(count);
    for (size_t i = 0; i < count; ++i)
        definition.items[i] =
            load<TrendItemDefinition>(file, sizeof(TrendDefinitionFile) + i * sizeof(TrendItemDefinition));
    return definition;
}

std::vector<u8> trendDefinitionBytes(const TrendDefinitionImage& definition)
{
    std::vector<u8> file(sizeof(TrendDefinitionFile) + definition.items.size() * sizeof(TrendItemDefinition));
    size_t offset = store(file, definition.head);
    for (const TrendItemDefinition& item : definition.items)
        offset += store(file, item, offset);
    return file;
}

std::string trendDefinitionText(const TrendDefinitionImage& definition)
{
    std::string text = trendHeadText(definition) + itemSeparator;
    for (const TrendItemDefinition& item : definition.items)
        text.append(trendItemText(item)).append(1, itemSeparator);
    return text;
}

std::string analysisDefinitionText(const TrendDefinitionImage& definition)
{
    std::string text = analysisHeadText(definition) + itemSeparator;
    for (const TrendItemDefinition& item : definition.items)
        text.append(analysisItemText(item)).append(1, itemSeparator);
    return text;
}

std::optional<TrendDefinitionImage> trendDefinitionOf(std::string_view headText, std::string_view itemsText)
{
    auto parsed = parseText(headText, itemsText, {trendHeadFields, trendItemFields, AppType::Trend});
    if (!parsed)
        return std::nullopt;
    auto& [head, items, definition] = *parsed;
    TrendSettings& settings = definition.head.settings;
    settings.flags = parseInt64(head[1]) != 0 ? 1 : 2;
    const s64 trigger = parseInt64(head[2]);
    if (trigger == static_cast<s64>(registerTriggerPosition)) {
        settings.stateSource = sourceOf(operandOf(Kind::Register, std::span(head).subspan(4)));
    } else {
        const bool listed = trigger >= 0 && trigger < static_cast<s64>(registerTriggerPosition);
        settings.stateSource = sourceOf(Operand{Kind::S8, listed ? trendTriggers[trigger] : u8{0}});
    }
    settings.postTriggerRecords = unsignedIn(head[3]);
    settings.triggerItem = unsignedIn(head[7]);
    settings.sampleInterval = unsignedIn(head[8]);
    settings.recordInterval = unsignedIn(head[9]);
    settings.capacity = unsignedIn(head[11]);
    settings.layoutId = unsignedIn(head[12]);
    for (const Fields& item : items)
        definition.items.push_back(trendItemOf(item));
    return layOut(definition) ? std::optional(std::move(definition)) : std::nullopt;
}

std::optional<TrendDefinitionImage> analysisDefinitionOf(std::string_view headText, std::string_view itemsText)
{
    auto parsed = parseText(headText, itemsText, {analysisHeadFields, analysisItemFields, AppType::AnalysisTrend});
    if (!parsed)
        return std::nullopt;
    auto& [head, items, definition] = *parsed;
    // A selectable array is one of four; any other position would be stored as an array that reads back as another
    // mode, and the definition would change each time a page stores it again.
    const s64 arrayPosition = parseInt64(head[3]);
    if (parseInt64(head[4]) == 1 && (arrayPosition < 0 || arrayPosition > lastSelectableArray - firstSelectableArray))
        return std::nullopt;
    TrendSettings& settings = definition.head.settings;
    settings.flags = 1;
    settings.sampleInterval = unsignedIn(head[5]);
    settings.recordInterval = unsignedIn(head[6]);
    settings.capacity = unsignedIn(head[8]);
    settings.layoutId = unsignedIn(head[10]);
    definition.items.resize(items.size());
    fillAnalysisItems(definition, head, items);
    return layOut(definition) ? std::optional(std::move(definition)) : std::nullopt;
}

bool isTrendName(std::string_view name)
{
    // The pages trim what is typed, and show a name as HTML does, without blanks at its ends: a name with them would
    // name a file that no page can reach.
    return isPlainName(name) && name.size() <= longestTrendName && name.front() != ' ' && name.back() != ' ';
}

std::string xmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace qd
