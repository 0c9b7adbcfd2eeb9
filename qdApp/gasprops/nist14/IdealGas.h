#pragma once

#include "gasprops/nist14/Components.h"

namespace qd::nist14 {

struct IdealGasProperties {
    double enthalpy = 0;     ///< J/mol, with the enthalpy of formation
    double entropy = 0;      ///< J/(mol K), at the reference pressure
    double heatCapacity = 0; ///< Cp, J/(mol K)
};

IdealGasProperties nist14IdealGasProps(const Nist14CurrentFluid& fluid, double temperature);

/// Of a mixture, with the entropy of mixing.
IdealGasProperties nist14IdealGasProps(const Nist14Components& components, const PerComponent& x, double temperature);

} // namespace qd::nist14
