#pragma once

#include "gasprops/nist14/FluidLibrary.h"
#include "gasprops/nist14/Status.h"

#include <optional>

namespace qd::nist14 {

/// Liquid and vapour of a pure fluid in equilibrium.
struct Saturation {
    double pressure, liquidDensity, vapourDensity;
};

/// Solves a fluid's own equation for equal pressure and Gibbs energy in both phases. At and above the critical
/// temperature the answer is the critical point. May add SaturationSingular to the status.
Saturation solveFluidSaturation(const Nist14CurrentFluid& fluid, double temperature, Nist14Status& status);

/// Follows a fluid's saturation curve in small steps: each solution after the first starts from the one before.
class SaturationCurve {
public:
    SaturationCurve(const Nist14CurrentFluid& fluid, Nist14Status& status) : fluid_(fluid), status_(status) {}

    Saturation at(double temperature);

private:
    std::optional<Saturation> refine(Saturation estimate, double temperature);

    const Nist14CurrentFluid& fluid_;
    Nist14Status& status_;
    std::optional<Saturation> last_;
    /// Where the curve was entered, the isotherm is so flat that small residuals prove nothing.
    bool nearCritical_ = false;
};

} // namespace qd::nist14
