#include "framework/ProbeApp.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {
thread_local qd::u64 allocations = 0;
}

[[gnu::noinline]] void* operator new(size_t size)
{
    ++allocations;
    return std::malloc(size);
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    operator delete(memory);
}

namespace qd {
namespace {

/// Reads of one register of the probe app: by default its float, which is a field of the app.
template <class Read>
void measure(benchmark::State& state, Read read, u32 array = RegTypeFLOAT, u32 index = 0)
{
    test::TestDevice device{test::addProbeApp};
    const RegAddr address(device.addApp(test::ProbeApp::type), static_cast<u8>(array), static_cast<u16>(index));
    read(address); // builds the table
    const u64 before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(read(address));
    const u64 made = allocations - before;
    state.counters["allocations"] = static_cast<double>(made);
}

void readFloatRegister(benchmark::State& state)
{
    measure(state, [](RegAddr address) {
        float value;
        return readRegister(address, writableBytesOf(value));
    });
}
BENCHMARK(readFloatRegister);

void readRegisterConverted(benchmark::State& state)
{
    measure(state, regDouble);
}
BENCHMARK(readRegisterConverted);

/// A typed read in the register's own type: the raw read and its type.
void readRegisterTyped(benchmark::State& state)
{
    measure(state, regFloat);
}
BENCHMARK(readRegisterTyped);

/// A register that the app computes, by a function of its table's row.
void readComputedRegister(benchmark::State& state)
{
    measure(state, regU32, test::ProbeApp::effectsArray, 3);
}
BENCHMARK(readComputedRegister);

} // namespace
} // namespace qd
