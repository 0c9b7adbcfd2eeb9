/*
 * Times computeNist14Properties for two mixtures at fixed temperatures and pressures, chosen to
 * cover gas, liquid and two-phase states. The cases share one function and differ only in their
 * captured arguments.
 */
#include "gasprops/nist14/Nist14.h"

#include <benchmark/benchmark.h>

namespace qd {
namespace {

using Analysis = std::array<double, nist14InputSlots>;

// N2, CO2, H2S, H2O, He, C1, C2, C3, nC4, iC4, nC5, iC5, C6, C7
constexpr Analysis pipelineGas{0.3, 0.6, 0, 0, 0, 96.5, 1.8, 0.45, 0.1, 0.1, 0.03, 0.05, 0.07};
// The fourteen shares add up to 100.
constexpr Analysis gasLiquids{0, 0, 0, 0, 0, 0.5, 38, 30, 11, 6, 4, 4, 4, 2.5};

void properties(benchmark::State& state, const Analysis& analysis, double kelvin, double bar)
{
    Nist14Results results{};
    for (auto _ : state) {
        // The status is checked on each pass, so a failed calculation cannot count as a fast one.
        if (computeNist14Properties(kelvin, bar, analysis, results) != Nist14Status::Ok)
            state.SkipWithError("the calculation reported a fault");
        benchmark::DoNotOptimize(results);
    }
}

BENCHMARK_CAPTURE(properties, gasFlowing, pipelineGas, 290, 60)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(properties, gasAtBase, pipelineGas, 288.15, 1.01325)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(properties, liquid, gasLiquids, 288.15, 60)->Unit(benchmark::kMicrosecond);
// The same mixture as the liquid case, at 12 bar instead of 60 and slightly warmer.
BENCHMARK_CAPTURE(properties, twoPhases, gasLiquids, 300, 12)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qd
