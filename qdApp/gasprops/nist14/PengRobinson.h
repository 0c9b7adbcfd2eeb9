#pragma once

#include "gasprops/nist14/Components.h"

/// \file
/// The Peng-Robinson equation (1976). It only decides the phase split: no delivered property comes from it.

namespace qd::nist14 {

/// The pure-component terms of the equation at one pressure and temperature.
struct PengRobinsonMixture {
    PengRobinsonMixture(const Nist14Components& mixture, double pressure, double temperature);

    const Nist14Components& components;
    PerComponent sqrtA{};
    PerComponent b{};
};

struct PengRobinsonPhase {
    double a = 0; ///< attraction, a P / (R T)^2
    double b = 0; ///< covolume, b P / (R T)
    double z = 0; ///< compressibility factor
};

struct PengRobinsonEquilibrium {
    PerComponent k{}; ///< fugacity coefficient in the liquid over that in the vapour
    PengRobinsonPhase liquid, vapour;
};

/// Evaluates x on the liquid-like root and y on the vapour-like root.
PengRobinsonEquilibrium computePengRobinsonKValues(const PengRobinsonMixture& mixture, const PerComponent& x,
                                                   const PerComponent& y);

/// True when a single phase is liquid-like: taken as a pure fluid, it is below its critical temperature and above its
/// vapour pressure.
bool nist14ChoosePrRoot(const PengRobinsonPhase& phase);

} // namespace qd::nist14
