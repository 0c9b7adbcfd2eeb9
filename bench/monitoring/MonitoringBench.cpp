/*
 * Times one pass of trend processing and one pass of alarm scanning by calling the apps' methods
 * directly. Both benchmarks create the app in a test device, write its configuration through a
 * file or registers, and only then enter the timed loop.
 */
#include "framework/AppTable.h"
#include "measurement/TrendApp.h"
#include "measurement/TrendDefinition.h"
#include "qdCommon/Time.h"
#include "support/TestDevice.h"
#include "system/alarms/AlarmApp.h"

#include <benchmark/benchmark.h>

namespace qd {
namespace {

/// Whole seconds of a device whose one trend averages four registers into a record every five minutes.
void trendSecond(benchmark::State& state)
{
    constexpr u32 items = 4;
    test::TestDevice device{addTrendApps};
    const u8 slot = device.addApp(AppType::Trend);
    // The file holds the trend's settings followed by its item definitions, and is closed before
    // the first pass.
    File file = fileCreate("\\Trend\\Chart");
    file.writeValue(TrendDefinitionFile{.header = {AppType::Trend, 1},
                                        .settings = {.recordSize = 20,
                                                     .capacity = 3000,
                                                     .stateSource = {TrendSource::Kind::U8, 1},
                                                     .sampleInterval = 1,
                                                     .recordInterval = 300,
                                                     .itemCount = items}});
    // Offsets run 4, 8, 12 and 16, so the last four-byte float ends at 20, the record size, and
    // the first four bytes of the record stay free of items.
    for (u32 n = 1; n <= items; ++n)
        file.writeValue(TrendItemDefinition{.settings = {.source = TrendSource::ofRegister({slot, 254, 0}),
                                                         .type = TrendType::Float,
                                                         .statistic = TrendStatistic::Average,
                                                         .offset = 4 * n}});
    file.close();
    const auto app = getAppAs<CtrendApp>(slot);
    LocalSeconds time = localTime();
    for (auto _ : state) {
        // Each pass needs a clock one second later, but setting it is not part of the cost
        // measured.
        state.PauseTiming();
        setLocalTimeSeconds(++time);
        state.ResumeTiming();
        app->ProcessTrends();
    }
}
// 6000 seconds make 20 record intervals of 300 seconds, far below the capacity of 3000 records.
BENCHMARK(trendSecond)->Iterations(6000);

/// One scan of that many high alarms, none of which is raised.
void alarmScan(benchmark::State& state)
{
    test::TestDevice device{addAlarmApps};
    const u8 slot = device.addApp(AppType::Alarms);
    // The count is written as one byte, so 255 is the largest argument that fits.
    writeRegU8({slot, 103, 14}, state.range());
    const AlarmHead head{.condition = AlarmCondition::Greater,
                         .flags = {AlarmFlag::Enabled, AlarmFlag::Checking},
                         .operand1 = {slot, 102, 0},
                         .operand2 = {slot, 102, 1}};
    // Every alarm gets the same head, so the scan's cost grows with their number alone.
    for (u32 index = 0; index < state.range(); ++index)
        writeRegister(slot, 101, index, bytesOf(head));
    const auto app = getAppAs<CramsApp>(slot);
    for (auto _ : state)
        app->ScanAlarms(0);
}
BENCHMARK(alarmScan)->Arg(10)->Arg(255);

} // namespace
} // namespace qd
