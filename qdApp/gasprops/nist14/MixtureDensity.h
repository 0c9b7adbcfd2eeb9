#pragma once

#include "gasprops/nist14/FluidDensity.h"
#include "gasprops/nist14/State.h"

namespace qd::nist14 {

/// The density of a liquid or vapour of composition x at the state's temperature and pressure. The density and the
/// shape factors depend on each other, so they are iterated together and the factors are left in `shapes`.
/// May add EquivalentStateNotFound and the warnings of the pure-fluid solvers to the status.
double nist14MixtureDensity(Nist14State& state, const PerComponent& x, DensityRoot phase, Nist14ShapeFactors& shapes);

} // namespace qd::nist14
