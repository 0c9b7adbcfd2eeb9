#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "measurement/TestMeter.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>

/// \file
/// What the base of the meter runs costs, with a meter that calculates next to nothing.

namespace qd::test {
namespace {

struct Site {
    StandInApp::Values values;
    TestDevice device{[this](AppCatalog& catalog) { addTestMeterApps(catalog, values); }};
    std::vector<TestMeter*> runs;

    explicit Site(s64 runCount)
    {
        const u8 io = device.addApp(AppType::Io);
        const RegAddr input{io, 3, 0};
        writeRegFloat(input, 100);
        for (u32 slot = io + 1u; std::ssize(runs) < runCount; ++slot) {
            createAppInSlot(slot, AppType::OrificeRun);
            for (const u32 index : {0, 1, 2})
                writeRegisterV(slot, 4, index, input);
            runs.push_back(&*getAppAs<TestMeter>(slot));
        }
        device.step(10);
    }
};

void measurementPass(benchmark::State& state)
{
    Site site(state.range(0));
    LocalSeconds now = localTime();
    for (auto _ : state) {
        ++now;
        for (TestMeter* const run : site.runs)
            run->OnSecond(now);
    }
    state.counters["bytes a run"] = sizeof(TestMeter);
}
BENCHMARK(measurementPass)->Arg(240)->Unit(benchmark::kMicrosecond);

/// With both threads, the saves of every minute and the hour's records.
void simulatedHour(benchmark::State& state)
{
    Site site(state.range(0));
    for (auto _ : state)
        site.device.step(3600);
}
BENCHMARK(simulatedHour)->Arg(2)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace qd::test
