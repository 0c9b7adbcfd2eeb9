#pragma once

#include "gasprops/nist14/FluidLibrary.h"
#include "gasprops/nist14/Status.h"

namespace qd::nist14 {

/// Which density is wanted below the critical temperature, where a pressure has two.
enum class DensityRoot { Stable, Liquid, Vapour };

/// The density at which a fluid's equation gives the pressure. A liquid or vapour may be metastable; where not even
/// that exists, the stable root is returned. A positive guess is the first try for DensityRoot::Stable.
/// May add DensityNotConverged and SaturationSingular to the status.
double solveFluidDensity(const Nist14CurrentFluid& fluid, double pressure, double temperature, DensityRoot root,
                         Nist14Status& status, double guess = 0);

} // namespace qd::nist14
