/*
 * Times the AGA 8 detail and gross methods and the AGA 10 speed of sound. The solvers run through
 * overPipelineStates, which varies temperature and pressure while the gas stays fixed.
 * Characterizing the gas is kept out of the solvers' timings, and the detail method's is measured
 * separately.
 */
#include "gasprops/Aga8Detail.h"
#include "gasprops/Aga8Gross.h"
#include "gasprops/ReferenceGases.h"
#include "gasprops/speedofsound/Aga10State.h"

#include <benchmark/benchmark.h>

#include <random>

namespace qd {
namespace {

/// Times `solve` at a new pipeline temperature and pressure on every call.
template <class Solve>
void overPipelineStates(benchmark::State& timer, Solve solve)
{
    // The fixed seed gives every run the same sequence of states.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> degF(32, 130), psia(50, 1750);
    std::array<std::pair<float, float>, 4096> states;
    for (auto& state : states)
        state = {degF(random), psia(random)};

    // The states are drawn before timing starts and reused in a circle: call 4096 takes states[0]
    // again.
    size_t next = 0;
    for (auto _ : timer)
        benchmark::DoNotOptimize(std::apply(solve, states[next++ % states.size()]));
}

void aga8DetailSolve(benchmark::State& timer)
{
    auto gas = test::referenceGas("all_21");
    Aga8DetailState state{};
    // The solver reads the state that this fills, so it must come first.
    CAGA8::DetailCharacterize(60, 14.73f, gas, state);
    u32 status = 0;
    overPipelineStates(timer, [&](float degF, float psia) { return CAGA8::DetailFpv(degF, psia, state, status); });
}
BENCHMARK(aga8DetailSolve);

void aga8DetailCharacterize(benchmark::State& timer)
{
    auto gas = test::referenceGas("all_21");
    Aga8DetailState state{};
    for (auto _ : timer)
        benchmark::DoNotOptimize(CAGA8::DetailCharacterize(60, 14.73f, gas, state));
}
BENCHMARK(aga8DetailCharacterize);

void aga8GrossSolve(benchmark::State& timer)
{
    Aga8GrossState state{};
    aga8GrossCharacterize(state, 0.6f, 1, 2, 60, 14.73f, nullptr);
    u32 status = 0;
    overPipelineStates(timer, [&](float degF, float psia) { return aga8GrossFpv(state, degF, psia, nullptr, status); });
}
BENCHMARK(aga8GrossSolve);

void speedOfSound(benchmark::State& timer)
{
    const auto gas = test::referenceGas("all_21");
    CAga10State state;
    overPipelineStates(timer, [&](float degF, float psia) {
        // Converts to kelvin and pascals: 60 degF becomes 519.67 / 1.8 = 288.71 K, and 1000 psia
        // becomes 6894757 Pa.
        return state.SpeedOfSound(288.15, 101325, (degF + 459.67) / 1.8, psia * 6894.757, gas);
    });
}
BENCHMARK(speedOfSound);

} // namespace
} // namespace qd
