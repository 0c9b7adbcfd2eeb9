#pragma once

#include "framework/Registers.h"

#include <vector>

/// \file
/// The registers of other apps that a control app's pass reads, named by its settings. Each is found once, as the
/// pollers find theirs, and again only when the setting that names it, or the app table, changes.

namespace qd {

/// The reads of one pass, matched by their order to those of the pass before: the nth read of a pass finds its row
/// where the nth read of the last one left it, unless its address differs. A pass whose reads come in another order
/// still reads the right registers, finding them again. One thread at a time, as `ResolvedRegister`.
class PassSources {
public:
    /// Call at the start of each pass.
    void startPass()
    {
        next_ = 0;
        once_.clear();
    }

    /// The register of the pass's next read.
    ResolvedRegister& next(RegAddr address);

    /// As `readRegisterAs`.
    template <class T>
    std::optional<T> read(RegAddr address)
    {
        return readRegisterAs<T>(next(address));
    }

    /// For a register that the pass asks about for many of its sources alike, such as whether a meter run holds its
    /// inputs: `read()` at the first, and its answer for the rest of the pass.
    template <class Read>
    u32 oncePerPass(RegAddr address, Read read)
    {
        for (const auto& [at, value] : once_)
            if (at == address)
                return value;
        return once_.emplace_back(address, read()).second;
    }

private:
    std::vector<ResolvedRegister> places_;
    size_t next_ = 0;
    std::vector<std::pair<RegAddr, u32>> once_;
};

} // namespace qd
