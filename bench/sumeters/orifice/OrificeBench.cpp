/*
 * Times the per-second work of orifice meter runs, once with a fixed gas analysis and once with a
 * live one. The two cases differ only in setup: which registers receive the gas and which flag is
 * set. The timed loop then calls OnSecond on each run with a clock that advances every pass.
 */
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "gasprops/ReferenceGases.h"
#include "sumeters/orifice/SuAga3App.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>

namespace qd::test {
namespace {

enum Analysis { Fixed, Live };

/// One second of 240 flowing runs, each with a gas of 21 components by the detail method of AGA Report No. 8.
void orificePass(benchmark::State& state, Analysis analysis)
{
    constexpr u32 firstSlot = 4, runCount = 240;
    TestDevice device{addOrificeApps};
    std::vector<CsuAga3App*> runs;
    for (u32 slot = firstSlot; slot < firstSlot + runCount; ++slot) {
        createAppInSlot(slot, AppType::OrificeRun);
        // Inputs 0, 1 and 2 read registers of the run's own slot, two of which are filled just
        // below.
        writeRegisterV(slot, 4, 0, RegAddr(slot, 3, 78));
        writeRegisterV(slot, 4, 1, RegAddr(slot, 7, 55));
        writeRegisterV(slot, 4, 2, RegAddr(slot, 3, 4));
        writeRegFloat({slot, 7, 55}, 50);
        writeRegFloat({slot, 3, 78}, static_cast<float>(200 + 5 * slot));
        writeRegU8({slot, 0, 12}, static_cast<u8>(FpvMethod::Aga8Detail));
        writeRegU8({slot, 0, 41}, analysis == Live);
        // The 21 components go to registers 46 to 66 for a live analysis and 21 to 41 for a fixed
        // one.
        for (u32 index = analysis == Live ? 46 : 21; const float percent : referenceGas("all_21"))
            writeRegFloat({slot, 3, index++}, percent);
        if (analysis == Live) {
            writeRegFloat({slot, 3, 44}, 0.7f);
            writeRegFloat({slot, 3, 45}, 1050);
        }
        runs.push_back(&*getAppAs<CsuAga3App>(slot));
    }

    LocalSeconds now = localTime();
    for (auto _ : state) {
        ++now;
        for (CsuAga3App* const run : runs)
            run->OnSecond(now);
    }
    // Looks at the first run only. The negated comparison also rejects a NaN flow.
    if (regU32({firstSlot, 9, 4}) & static_cast<u32>(TubeAlarm::CalculationError) || !(regFloat({firstSlot, 7, 5}) > 0))
        state.SkipWithError("the runs measure no flow");
}
BENCHMARK_CAPTURE(orificePass, fixedAnalysis, Fixed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(orificePass, liveAnalysis, Live)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qd::test
