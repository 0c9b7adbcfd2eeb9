#pragma once

#include "gasprops/gasfactors/GasFactorSettings.h"

#include <numeric>

namespace qd {

/// Scales the values to a sum of 1. When they sum to 0 the first becomes 1.
template <class Real, size_t Count>
void normalize(std::array<Real, Count>& values)
{
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    if (sum == 0) {
        values.front() = 1;
        return;
    }
    for (Real& value : values)
        value = static_cast<Real>(value * (1 / sum));
}

/// The mole fraction of water, at base conditions, in a gas that was saturated at the other two (Bukacek's
/// correlation, or the vapour pressure of water at the customary base).
double waterVaporCorrection(double baseDegF, double basePsia, double saturationDegF, double saturationPsia);

/// How well the gas resists engine knock, from its ratio of hydrogen to carbon.
float methaneNumber(const PerSlot<double>& fractions, const PerSlot<u8>& codes);

/// False for hexanes-plus and for codes without a name.
bool isPureComponent(u8 code);

/// An analysis without and with water vapour, by table slot and by AGA-8 component.
struct WetDryComposition {
    PerSlot<double> dry29; ///< without analysed water, and not scaled up for it
    PerSlot<double> wet29; ///< without `addedWater`
    Aga8Fractions<float> dry21;
    Aga8Fractions<float> wet21;
    double water;      ///< the fraction of the wet gas
    double addedWater; ///< the same, unless it was analysed and so is in `wet29` already

    /// `saturatedWater` is what an analysis without water is given. Nothing unless the water is at least 0 and below 1.
    static std::optional<WetDryComposition> Prepare(const PerSlot<u8>& codes, const PerSlot<double>& fractions,
                                                    double saturatedWater);
};

} // namespace qd
