/*
 * Decides which samples of a trend item count and condenses them into the value that is logged.
 * conditionOperandType says what sampleCounts must be given to compare with, addSample feeds a
 * sample to the item's statistic, and closePeriod logs the result and starts the next period. Each
 * statistic is a row of three functions in a table, and these share the item's `accumulator`,
 * `second` and `third`, whose meaning, be it float, item type or plain count, depends on the row.
 */
#include "measurement/TrendState.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <utility>

namespace qd {
namespace {

float floatSample(const TrendItem& item)
{
    return trendToFloat(item.sample, item.settings.type);
}

TrendValue inItemType(const TrendItem& item, float value)
{
    return trendConvert(TrendValue::of(value), TrendType::Float, item.settings.type);
}

void addTo(TrendValue& sum, float value)
{
    sum = TrendValue::of(sum.asFloat() + value);
}

float mean(const TrendItem& item)
{
    // A period without samples gives 0 instead of a division by zero.
    return item.sampleCount > 0 ? item.accumulator.asFloat() / static_cast<float>(item.sampleCount) : 0;
}

int compareSample(const TrendItem& item, TrendValue other)
{
    return trendCompare(item.sample, other, item.settings.type);
}

// How a sample is added.

void keepSample(TrendItem& item)
{
    item.accumulator = item.sample;
}

void addToSum(TrendItem& item)
{
    item.accumulator = trendAdd(item.sample, item.accumulator, item.settings.type);
}

void addRoot(TrendItem& item)
{
    const float value = floatSample(item);
    item.second = TrendValue::of(value);
    // The root is taken of the magnitude and gets the sign back, so a sample of -9 adds -3.
    // Samples of 4 and 16 add 2 and 4, whose mean of 3 is logged by squaredAverage as 9, where a
    // plain average gives 10.
    addTo(item.accumulator, std::copysign(std::sqrt(std::fabs(value)), value));
}

void addSquare(TrendItem& item)
{
    if (item.sampleCount == 0)
        item.accumulator = item.second = {};
    const float value = floatSample(item);
    item.third = TrendValue::of(value);
    addTo(item.second, value * value);
    addTo(item.accumulator, value);
}

template <auto extreme>
void keepExtreme(TrendItem& item)
{
    // The first sample of a period replaces what the restart left there, so an extreme of the last
    // period does not carry over.
    item.accumulator = item.sampleCount == 0 ? item.sample : extreme(item.sample, item.accumulator, item.settings.type);
}

void widenRange(TrendItem& item)
{
    // Both ends start at the first sample; widening from 0 would draw 0 into the range.
    if (item.sampleCount == 0)
        item.second = item.third = item.sample;
    item.second = trendMin(item.sample, item.second, item.settings.type);
    item.third = trendMax(item.sample, item.third, item.settings.type);
}

template <int side>
void countBeyondLimit(TrendItem& item)
{
    if (compareSample(item, item.reference) == side)
        ++item.accumulator.bits;
}

void addWeighted(TrendItem& item)
{
    // addSample has just put the weight into `reference` in the item's type. Samples of 10 with
    // weight 1 and 20 with weight 3 build up 70 and 4, for an average of 17.5.
    const float weight = trendToFloat(item.reference, item.settings.type);
    item.reference = TrendValue::of(weight);
    addTo(item.accumulator, floatSample(item) * weight);
    addTo(item.second, weight);
}

// What is logged.

TrendValue kept(const TrendItem& item)
{
    return item.accumulator;
}

TrendValue total(const TrendItem& item)
{
    // The sum of a Bit item is logged as it stands; that of other types is read as a float and
    // converted.
    return item.settings.type == TrendType::Bit ? item.accumulator : inItemType(item, item.accumulator.asFloat());
}

TrendValue average(const TrendItem& item)
{
    return inItemType(item, mean(item));
}

TrendValue averageOrCurrent(const TrendItem& item)
{
    // Unlike average, which gives 0 for a period without samples, this falls back on the latest
    // sample.
    return item.sampleCount > 0 ? average(item) : item.sample;
}

TrendValue squaredAverage(const TrendItem& item)
{
    return inItemType(item, mean(item) * mean(item));
}

TrendValue deviation(const TrendItem& item)
{
    // The divisor below is one less than the count, so a single sample has no deviation.
    if (item.sampleCount < 2)
        return {};
    const auto count = static_cast<float>(item.sampleCount);
    const float sum = item.accumulator.asFloat();
    // Samples of 2, 4 and 6 have a sum of 12 and squares of 56: (56 - 144 / 3) / 2 is 4, and the
    // deviation 2. Rounding can bring the difference just below 0, hence the fabs before the root.
    const float variance = (item.second.asFloat() - sum * sum / count) / (count - 1);
    return inItemType(item, std::sqrt(std::fabs(variance)));
}

TrendValue range(const TrendItem& item)
{
    return trendDifference(item.third, item.second, item.settings.type);
}

TrendValue percentage(const TrendItem& item)
{
    if (item.sampleCount == 0)
        return {};
    return inItemType(item, static_cast<float>(item.accumulator.bits) / static_cast<float>(item.sampleCount) * 100);
}

TrendValue weightedAverage(const TrendItem& item)
{
    const float weights = item.second.asFloat();
    return weights != 0 ? inItemType(item, item.accumulator.asFloat() / weights) : TrendValue{};
}

// How the next period starts.

void clearSum(TrendItem& item)
{
    item.accumulator = {};
}

void clearSums(TrendItem& item)
{
    item.accumulator = item.second = {};
}

void collapseRange(TrendItem& item)
{
    // Leaves a range of 0 at the last sample, which is what a period without samples logs.
    item.second = item.third = item.sample;
}

// `add` runs before the sample is counted, `result` changes nothing, and `restart` runs after the
// result is taken.
struct Statistic {
    void (*add)(TrendItem&);
    TrendValue (*result)(const TrendItem&);
    void (*restart)(TrendItem&);
    // Set when `add` uses `reference` as its limit or weight.
    bool needsOperand = false;
};

/// By TrendStatistic.
constexpr Statistic statistics[] = {
    {keepSample, kept, clearSum},
    {addToSum, total, clearSum},
    {addToSum, average, clearSum},
    {addRoot, squaredAverage, clearSum},
    {addSquare, deviation, clearSums},
    {keepExtreme<trendMin>, kept, keepSample},
    {keepExtreme<trendMax>, kept, keepSample},
    {widenRange, range, collapseRange},
    {countBeyondLimit<1>, percentage, clearSum, true},
    {countBeyondLimit<-1>, percentage, clearSum, true},
    {addToSum, averageOrCurrent, clearSum},
    {addWeighted, weightedAverage, clearSums, true},
};

const Statistic& statisticOf(const TrendItem& item)
{
    static constexpr Statistic unknown{[](TrendItem&) {}, [](const TrendItem& i) { return i.logged; },
                                       [](TrendItem&) {}};
    // The code comes from a file and may be past the table. From 12 on, samples are ignored and
    // closePeriod logs the former value again.
    const auto code = static_cast<size_t>(item.settings.statistic);
    return code < std::size(statistics) ? statistics[code] : unknown;
}

} // namespace

std::optional<TrendType> TrendItem::conditionOperandType() const
{
    using enum TrendCondition;
    const TrendCondition condition = settings.condition;
    if (condition == Interval || condition == TimeOfDay)
        return TrendType::U32;
    if (condition == Always || condition == Changed || condition > Less)
        return std::nullopt;
    // `reference` still holds the previous sample here. When the value has not changed,
    // sampleCounts is false whatever the operand, so none is asked for.
    if ((condition == ChangedTo || condition == ChangedOtherThanTo) && compareSample(*this, reference) == 0)
        return std::nullopt;
    return settings.type;
}

bool TrendItem::sampleCounts(TrendValue operand, LocalSeconds now)
{
    using enum TrendCondition;
    const TrendCondition condition = settings.condition;
    // A code past the last condition makes no sample count.
    if (condition == Always || condition > Less)
        return condition == Always;

    const int order = compareSample(*this, operand);
    if (condition == Changed || condition == ChangedTo || condition == ChangedOtherThanTo) {
        // Stores the sample for the next comparison while comparing it with the previous one, so
        // this must run for every sample, counted or not.
        const bool changed = compareSample(*this, std::exchange(reference, sample)) != 0;
        // Going from 3 to 5 with an operand of 5 counts for ChangedTo and not for
        // ChangedOtherThanTo; going from 3 to 4 does the reverse.
        return changed && (condition == Changed || (order == 0) == (condition == ChangedTo));
    }

    reference = operand;
    // `bits` is used as whole seconds, which is why conditionOperandType asks for a U32 here.
    // `lastSampleTime` moves in addSample, so a sample that does not count leaves the period
    // running.
    if (condition == Interval)
        return periodDue(now, lastSampleTime, operand.bits);
    if (condition == TimeOfDay)
        return crossedTimeOfDay(now, lastSampleTime, operand.bits);
    if (condition == Equal || condition == NotEqual)
        return (order == 0) == (condition == Equal);
    return condition == Greater ? order > 0 : order < 0;
}

bool TrendItem::statisticNeedsOperand() const
{
    return statisticOf(*this).needsOperand;
}

void TrendItem::addSample(TrendValue operand, LocalSeconds now)
{
    const Statistic& statistic = statisticOf(*this);
    if (statistic.needsOperand)
        reference = operand;
    // Before the count goes up, because the functions recognise the first sample of a period by a
    // count of 0.
    statistic.add(*this);
    ++sampleCount;
    lastSampleTime = now;
}

TrendValue TrendItem::result() const
{
    return statisticOf(*this).result(*this);
}

void TrendItem::closePeriod()
{
    // Must come first: the restart clears the sums, and the averages and percentages still need
    // `sampleCount`.
    logged = result();
    statisticOf(*this).restart(*this);
    sampleCount = 0;
}

} // namespace qd
