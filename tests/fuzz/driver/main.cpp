// libFuzzer's entry, for the target that QD_FUZZ_TARGET names. See scripts/fuzz.

#include "fuzz/targets/Targets.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const qd::u8* data, size_t size)
{
    using namespace qd::fuzz;
    // Never destroyed: libFuzzer leaves by exit(), which ends the thread-local state of this thread first, and a
    // device that a target keeps running still needs it to stop.
    static const Target& target = *new Target([] {
        const char* const name = std::getenv("QD_FUZZ_TARGET");
        const auto found = std::ranges::find(targets, name ? name : "", &NamedTarget::name);
        if (found == std::end(targets))
            std::abort();
        return found->make();
    }());
    target({data, size});
    return 0;
}
