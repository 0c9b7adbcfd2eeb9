#include "measurement/TubeApp.h"

#include "qdCommon/Files.h"

/// \file
/// The trend that every run keeps of its inputs and its flow rate.

namespace qd {
namespace {

struct [[gnu::packed]] ChartItem {
    FixedText<37> name;
    u8 sourceKind = 253; ///< a register
    RegAddr source;
    u8 spare42[2] = {};
    u8 valueType = 6;
    u8 statistic = 2; ///< the average
    u8 spare46[8] = {};
    u32 offset;
    u8 spare58[9] = {};
};

struct [[gnu::packed]] Chart {
    CfgHeader3 header{AppType::Trend, 1};
    FixedText<25> description = "Trend Chart";
    u32 layout = 60000;
    u32 recordSize = 20;
    u32 capacity = 3000;
    u32 downloadTime = 0;
    u8 flags = 1;
    u8 state[7] = {200, 1};
    u32 sampleInterval = 1;
    u32 recordInterval = 300;
    u32 itemCounts[2] = {4, 4};
    u32 recordsWritten = 0;
    u32 definedRecordSize = 20;
    u32 trigger[2] = {};
    ChartItem items[4];
};
static_assert(sizeof(Chart) == 352);

Chart defaultChart(AppType type)
{
    const bool liquid = type == AppType::LiquidRun;
    const bool linear = type == AppType::LinearRun || type == AppType::CoriolisRun;
    const RegAddr rate = liquid ? RegAddr(0, 36, 65) : RegAddr(0, 7, linear ? 6 : 4);
    return {.items = {{.name = liquid || linear ? "PC" : "DP", .source = {0, 7, 0}, .offset = 4},
                      {.name = liquid ? "PF" : "SP", .source = {0, 3, 0}, .offset = 8},
                      {.name = "TF", .source = {0, 3, 3}, .offset = 12},
                      {.name = "FR", .source = rate, .offset = 16}}};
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
    std::vector<u8> chart = stored.value_or(std::vector(bytesOf(standard).begin(), bytesOf(standard).end()));

    // The run may have moved to another slot. Of a shorter definition, only the items that it has.
    for (size_t item = 0; item < std::size(standard.items); ++item)
        store(chart, Slot(), offsetof(Chart, items) + item * sizeof(ChartItem) + offsetof(ChartItem, source));
    if (chart != stored)
        fileReplace(path, chart);
}

} // namespace qd
