#pragma once

#include "platform/Bytes.h"

#include <array>

/// \file
/// Compressibility by the gross methods of AGA Report No. 8, in single precision: the gas is an equivalent hydrocarbon
/// with nitrogen and carbon dioxide, in a virial equation of three terms. Characterise by either method, then call
/// `aga8GrossFpv` with the same block. Each `Zb` and `Zf` pointer may be null.

namespace qd {

/// k0 + k1 x + k2 x^2.
template <class Real>
struct Quadratic {
    Real k0, k1, k2;

    constexpr Real operator()(Real x) const { return (k2 * x + k1) * x + k0; }
};

struct Aga8GrossState {
    float xCH, xN2, xCO2; ///< mole fractions
    float G0;             ///< relative density at 0 deg C
    float T;              ///< base temperature, K
    float P;              ///< base pressure, MPa
    Quadratic<float> b;   ///< the hydrocarbon's second virial coefficient, by temperature
    Quadratic<float> c;   ///< and its third
    float Bmix;           ///< at the last temperature, m3/kmol
    float Cmix;           ///< at the last temperature, (m3/kmol)^2
    float Zb;
    float Zf;
};

struct Aga8GrossStatus {
    enum : u32 { Ok = 0, NoDensity = 1, NoCompressibility = 2 };
};

/// Gross method 2. Returns 0, or 1 when the iteration did not settle; for inputs that describe no gas Zb is 1 as well.
u32 aga8GrossCharacterize(Aga8GrossState& state, float relativeDensity, float co2Percent, float n2Percent,
                          float baseDegF, float basePsia, float* Zb);

/// Gross method 1, with the same results. Heating value (gross, real) and relative density refer to base conditions.
u32 suSgergCompute(Aga8GrossState& state, float relativeDensity, float co2Percent, float btuPerScf, float baseDegF,
                   float basePsia, float* Zb);

/// Returns Fpv = sqrt(Zb / Zf) and always writes `status`. On failure Fpv is 1 and `*Zf` is left alone.
float aga8GrossFpv(Aga8GrossState& state, float degF, float psia, float* Zf, u32& status);

/// The relative density at 0 deg C of a gas that has `relativeDensity` at `kelvin`.
float relativeDensityToNormal(float relativeDensity, float kelvin);

/// Sets Bmix and Cmix for that temperature, and returns Cmix.
float aga8GrossMixtureVirials(Aga8GrossState& state, float kelvin);
/// In MPa, from the block's Bmix and Cmix.
float aga8GrossPressure(const Aga8GrossState& state, float kmolPerM3, float kelvin);
/// The density between 0 and 8 kmol/m3 that has this pressure. Writes `status` only when there is none.
float aga8GrossSolveDensity(const Aga8GrossState& state, float MPa, float kelvin, u32& status);

} // namespace qd
