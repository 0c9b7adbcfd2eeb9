#pragma once

#include "gasprops/speedofsound/Aga10State.h"

namespace qd {

/// The thermodynamic relations of AGA Report No. 10.
struct CAga10Therm {
    /// At the block's flowing state, which `detail` has solved and which has a density.
    static CAga10State::Thermodynamics Compute(const CAga10State& state, const CAga10Detail& detail);
};

} // namespace qd
