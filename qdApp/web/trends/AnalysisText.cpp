/*
 * Turns the definition of an analysis trend into the pages' text and back. On the way in,
 * definitionOf checks the field counts and calls fillAnalysis, which sizes the items before
 * fillAnalysisItems writes to them by index. On the way out, definitionText puts the head from
 * analysisHeadText before one text per item. The slot, the mode and the comparison are stored in
 * the items alone, so the head is inferred from the first and last items' registers and
 * statistics; a change in how items are filled must be matched there.
 */
#include "measurement/TubeRegisters.h"
#include "qdCommon/Text.h"
#include "web/trends/TrendFields.h"

#include <fmt/core.h>

/// \file
/// The texts of the definition of an analysis trend, which reads the values of one meter run: the head of 11 fields,
/// and each item of 4.

namespace qd {
using namespace trendtext;
namespace {

// The position in this list is the number a page sees: code 255 is written as 7 and code 253 as 8.
constexpr u8 analysisTriggers[] = {0, 1, 2, 3, 4, 5, 6, 255, 253};

constexpr u8 whileConditionCode = 3; ///< an analysis trend records when its sequence number changes
constexpr u8 sequenceCondition = 5;  ///< changed
constexpr u8 averageOrCurrent = 10;

// A meter run's registers that an analysis trend reads.
constexpr u8 analysisValueArray = 10;
constexpr u8 analysisCompareArray = 3;
constexpr u16 analysisCompareIndex = 104;
constexpr u8 firstSelectableArray = 251;
constexpr u8 lastSelectableArray = 254;
// Subtracted from a page's array position before the narrowing to a byte, which wraps: position 0
// gives -5, stored as 251, and position 3 gives 254.
constexpr u8 selectableArrayShift = 5;
constexpr u8 averagesArray = 36;

constexpr size_t analysisHeadFields = 11;
constexpr size_t analysisItemFields = 4;

enum class ArrayMode { Values, Selectable, Averages };

u16 sourceIndex(const TrendItemDefinition& item)
{
    // The index lies behind the kind, slot and array bytes, as registerOperand stores it.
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
        // With a sequence trigger and several items, the last item is the sequence number, and
        // slot and array are taken from its register. Compare and mode still look at the first
        // item, which holds a value.
        const Operand named =
            bytesOfSource((sequenced && items.size() > 1 ? items.back() : items.front()).settings.source);
        compare = static_cast<u8>(items.front().settings.statistic) == weightedAverage ? "1" : "0";
        slot = fmt::format("{}", named[1]);
        array = fmt::format("{}", named[2]);
        // Undoes the shift: stored array 253 becomes position 2.
        if (first[2] >= firstSelectableArray && first[2] <= lastSelectableArray) {
            mode = "1";
            array = fmt::format("{}", first[2] - firstSelectableArray);
        } else if (first[2] == averagesArray) {
            mode = "2";
        }
    }
    std::string triggerText;
    if (sequenced) {
        // The trigger item may come from a file, so it is checked against the item count before it
        // is used as an index. Whatever is not the daily sequence number is written as the log
        // period's.
        const bool daily = settings.triggerItem < items.size() &&
                           sourceIndex(items[settings.triggerItem]) == TubeRegister::dailySequence.index;
        triggerText = daily ? "2" : "1";
    } else {
        const size_t position = positionOf(analysisTriggers, trigger[1], std::size(analysisTriggers));
        // A code that is not in the list is written as it stands, so 9 stays 9.
        triggerText = fmt::format("{}", position < std::size(analysisTriggers) ? position : trigger[1]);
    }
    // The order is the one that fillAnalysis and fillAnalysisItems read by number. The item count,
    // field 9, is not read back: the items' text gives it.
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
    // Any number other than 1 and 2 means Values.
    const ArrayMode mode = modeNumber == 1   ? ArrayMode::Selectable
                           : modeNumber == 2 ? ArrayMode::Averages
                                             : ArrayMode::Values;
    const bool compares = parseInt64(head[1]) != 0;
    // In Values mode the last of two or more items is reserved for the sequence number. A single
    // item stays a value and is recorded at the interval.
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
            // The comparison applies in Values mode alone, and its register is read from the same
            // slot as the value.
            statistic = weightedAverage;
            item.settings.conditionSource = sourceOf(registerOperand(slot, analysisCompareArray, analysisCompareIndex));
        }
        item.settings.statistic = static_cast<TrendStatistic>(statistic);
        item.settings.source = sourceOf(registerOperand(slot, array, static_cast<u16>(parseInt64(items[i][3]))));
    }
    TrendSettings& settings = definition.head.settings;
    // The constant code 1, recording at an interval, stands unless a sequence number takes over
    // below.
    Operand trigger{Kind::S8, 1};
    if (sequenced) {
        // Replaces what the loop made of the last item: its name and index from the text have no
        // effect, while its two host values stay.
        TrendItemDefinition& last = definition.items.back();
        const bool daily = parseInt64(head[7]) == 2;
        last.name = daily ? "Day Period Seq #" : "Log Period Seq #";
        last.settings.source =
            sourceOf(registerOperand(slot, daily ? TubeRegister::dailySequence : TubeRegister::logSequence));
        // Drops the comparison register that the loop may have set.
        last.settings.conditionSource = {};
        last.settings.type = TrendType::U16;
        last.settings.statistic = TrendStatistic::Last;
        last.settings.condition = static_cast<TrendCondition>(sequenceCondition);
        settings.triggerItem = static_cast<u32>(items.size() - 1);
        trigger[1] = whileConditionCode;
    }
    settings.stateSource = sourceOf(trigger);
}

/// The head's settings and the items; false for a selectable array that is not one of the four.
bool fillAnalysis(TrendDefinitionImage& definition, const Fields& head, const std::vector<Fields>& items)
{
    // A selectable array is one of four; any other position would be stored as an array that reads back as another
    // mode, and the definition would change each time a page stores it again.
    const s64 arrayPosition = parseInt64(head[3]);
    // Position 4 would wrap to array 255 and read back as Values; position 41 would give 36, the
    // averages.
    if (parseInt64(head[4]) == 1 && (arrayPosition < 0 || arrayPosition > lastSelectableArray - firstSelectableArray))
        return false;
    TrendSettings& settings = definition.head.settings;
    settings.flags = 1;
    settings.sampleInterval = unsignedIn(head[5]);
    settings.recordInterval = unsignedIn(head[6]);
    settings.capacity = unsignedIn(head[8]);
    settings.layoutId = unsignedIn(head[10]);
    // Must precede the call, which indexes the items and may take the last one by reference.
    definition.items.resize(items.size());
    fillAnalysisItems(definition, head, items);
    return true;
}

} // namespace

std::string analysisDefinitionText(const TrendDefinitionImage& definition)
{
    return definitionText(definition, analysisHeadText, analysisItemText);
}

std::optional<TrendDefinitionImage> analysisDefinitionOf(std::string_view headText, std::string_view itemsText)
{
    // Both counts are checked before fillAnalysis runs, which is why it can index the fields
    // without tests.
    return definitionOf(headText, itemsText,
                        {analysisHeadFields, analysisItemFields, AppType::AnalysisTrend, fillAnalysis});
}

} // namespace qd
