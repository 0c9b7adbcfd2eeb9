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

template <class Read>
void measure(benchmark::State& state, Read read)
{
    test::TestDevice device{test::addProbeApp};
    const RegAddr address(device.addApp(test::ProbeApp::type), RegTypeFLOAT, 0);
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

} // namespace
} // namespace qd
