/*
 * Gives a run its trend: a default definition is built for the meter type, a definition already on
 * the disk is preferred to it, and the run's present slot is put into its items. The folders come
 * first, then the definition file, and only then are the trends of the folder started, so that
 * they find a definition for the right slot.
 */
#include "measurement/TubeApp.h"

#include "measurement/MeterResults.h"
#include "measurement/TrendDefinition.h"

/// \file
/// The trend that every run keeps of its inputs and its flow rate.

namespace qd {
namespace {

constexpr u32 itemCount = 4;

struct Chart {
    TrendDefinitionFile head;
    TrendItemDefinition items[itemCount];
};
// The struct goes to the file byte for byte, so its size is part of the file format.
static_assert(sizeof(Chart) == 352);

/// Five-minute averages, for ten days.
Chart defaultChart(AppType type)
{
    constexpr u32 recordSize = sizeof(LocalSeconds) + itemCount * sizeof(float);
    // At 300 seconds each, 3000 records cover 900,000 seconds, a little over ten days.
    constexpr u32 capacity = 3000;
    const bool liquid = type == AppType::LiquidRun;
    const bool linear = isInCategory(type, AppCategory::Linear);
    // The run's own registers: slot 0 stands for the run that keeps the trend.
    const RegAddr rate = (linear ? LinearResults::shownFlowRate : DifferentialResults::flowRate).in(0);
    const std::pair<const char*, RegAddr> items[itemCount] = {
        {linear ? "PC" : "DP", DifferentialResults::differentialPressure.in(0)},
        {liquid ? "PF" : "SP", TubeRegister::staticPressure.in(0)},
        {"TF", TubeRegister::temperature.in(0)},
        {"FR", liquid ? LiquidResults::pulsedFlowRate.in(0) : rate},
    };

    Chart chart{};
    chart.head.header = {AppType::Trend, 1};
    chart.head.description = "Trend Chart";
    chart.head.settings = {.layoutId = capacity * recordSize,
                           .recordSize = recordSize,
                           .capacity = capacity,
                           .flags = TrendSettings::defaultOfFolder,
                           .stateSource = {TrendSource::Kind::S8, static_cast<u32>(TrendMode::Interval)},
                           .sampleInterval = 1,
                           .recordInterval = 300,
                           .firstItemCount = itemCount,
                           .itemCount = itemCount,
                           .definedRecordSize = recordSize};
    for (u32 i = 0; i < itemCount; ++i) {
        chart.items[i].name = items[i].first;
        // A record is its time followed by four floats, so item 2 lies 8 bytes after the end of
        // the time.
        chart.items[i].settings = {.source = TrendSource::ofRegister(items[i].second),
                                   .type = TrendType::Float,
                                   .statistic = TrendStatistic::Average,
                                   .offset = static_cast<u32>(sizeof(LocalSeconds) + i * sizeof(float))};
    }
    return chart;
}

} // namespace

std::string CtubeApp::ChartFolder() const
{
    return AppDir() + "\\Chart\\";
}

void CtubeApp::CreateChartDefinition()
{
    for (const std::string_view folder : {"log", "ws"})
        dirCreateTree(ChartFolder() + std::string(folder));

    const std::string path = ChartFolder() + "Chart";
    const auto stored = fileReadAll(path);
    const Chart standard = defaultChart(GetType());
    // A stored definition is kept with whatever was changed in it; the default serves only when no
    // file could be read.
    std::vector<u8> chart = stored.value_or(std::vector(bytesOf(standard).begin(), bytesOf(standard).end()));

    // The run may have moved to another slot. Of a shorter definition, only the items that it has.
    constexpr size_t firstSlot = offsetof(Chart, items) + offsetof(TrendItemDefinition, settings.source.operand);
    // Only the slot in the source operand changes, and only in the first four items. It replaces
    // the 0 of the default or the slot that the run had before.
    for (size_t item = 0; item < itemCount; ++item)
        store(chart, Slot(), firstSlot + item * sizeof(TrendItemDefinition));
    // Without a file, `stored` is empty and compares unequal, so the default is written. A
    // definition that already names this slot causes no write.
    if (chart != stored)
        fileReplace(path, chart);
    StartTrends(ChartFolder());
}

} // namespace qd
