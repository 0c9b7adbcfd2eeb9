/*
 * Times the per-second work of linear meter runs by calling OnSecond on each in turn. Setup gives
 * every run its own inputs and gas, and a check after the loop confirms that the calculation took
 * place.
 */
#include "framework/AppLifecycle.h"
#include "framework/AppTable.h"
#include "gasprops/ReferenceGases.h"
#include "sumeters/linear/SuAga7App.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>

namespace qd::test {
namespace {

/// One second of 240 flowing runs, each with a gas of 21 components by the detail method of AGA Report No. 8.
void linearPass(benchmark::State& state)
{
    TestDevice device{addLinearApps};
    std::vector<CsuAga7App*> runs;
    for (u32 slot = 4; runs.size() < 240; ++slot) {
        createAppInSlot(slot, AppType::LinearRun);
        // Points inputs 0, 2 and 3 at registers of the run's own slot, so the values written there
        // feed the calculation.
        for (const auto& [input, source] : {std::pair{0, RegAddr(slot, 3, 78)}, {2, {slot, 3, 4}}, {3, {slot, 31, 1}}})
            writeRegisterV(slot, 4, input, source);
        writeRegFloat({slot, 31, 1}, 100);
        // Slot 4 gets 220 and slot 243 gets 1415, so the runs work at different states.
        writeRegFloat({slot, 3, 78}, static_cast<float>(200 + 5 * slot));
        for (u32 index = 21; const float percent : referenceGas("all_21"))
            writeRegFloat({slot, 3, index++}, percent);
        runs.push_back(&*getAppAs<CsuAga7App>(slot));
    }

    for (LocalSeconds now = localTime(); auto _ : state) {
        ++now;
        for (CsuAga7App* const run : runs)
            run->OnSecond(now);
    }
    // Written as a negated comparison so that NaN fails too.
    if (!(regFloat({runs[0]->Slot(), 36, 11}) > 1))
        state.SkipWithError("the runs calculate no compressibility");
}
BENCHMARK(linearPass)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qd::test
