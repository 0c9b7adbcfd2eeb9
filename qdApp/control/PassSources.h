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
    void startPass() { next_ = 0; }

    /// The register of the pass's next read.
    ResolvedRegister& next(RegAddr address);

    /// As `readRegisterAs`.
    template <class T>
    std::optional<T> read(RegAddr address)
    {
        return readRegisterAs<T>(next(address));
    }

private:
    std::vector<ResolvedRegister> places_;
    size_t next_ = 0;
};

} // namespace qd
