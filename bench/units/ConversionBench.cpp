#include "platform/Board.h"
#include "support/Folders.h"
#include "units/SuBaseApp.h"

#include <benchmark/benchmark.h>

namespace qd {
namespace {

/// MCF a day to cubic metres an hour: unit, prefix and time base all change.
void convertFlowRate(benchmark::State& state)
{
    using namespace UnitFlag;
    const test::TempFolder folder;
    const Board machine({.root = folder.path(), .speed = BoardOptions::stepped});
    for (auto _ : state) {
        benchmark::DoNotOptimize(cSuBaseApp::ConvertUnits(
            100, UnitClass::Volume, {UnitCode::cubicFoot, thousands | perDay}, {UnitCode::cubicMetre, ones | perHour}));
    }
}
BENCHMARK(convertFlowRate);

} // namespace
} // namespace qd
