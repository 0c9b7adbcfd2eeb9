#pragma once

#include "gasprops/gasfactors/GasFactorSettings.h"

namespace qd {

/// The conditions of a `GasFactorSettings`, in the units that the equations take.
struct GasQualityConditions {
    double basePsia, baseDegF;
    double baseMPa, baseKelvin;
    double referencePsia;
    double saturationPsia, saturationDegF;
};

/// The calculation of GPA 2172 for `results.composition`. It leaves heating values and liquid yields in the units of
/// the table and the density in kg/m3, and returns a `GasFactorStatus`; with `BadSaturation` it has computed nothing.
int computeGasQuality(const GasFactorSettings& settings, const WaterProperties& water,
                      const GasQualityConditions& conditions, GasFactorResults& results);

} // namespace qd
