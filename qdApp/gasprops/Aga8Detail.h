#pragma once

#include "gasprops/GasComposition.h"

/// \file
/// Compressibility from the full analysis by the detail method of AGA Report No. 8 (also ISO 12213-2), in single
/// precision. Characterise once for each composition and base condition, then ask for Fpv as often as needed. The
/// caller's block is the only state.

namespace qd {

struct Aga8DetailState {
    float T;                     ///< of the last evaluation, K
    float P;                     ///< of the last evaluation, MPa
    float Zb;                    ///< at base conditions
    float Z;                     ///< at flowing conditions
    float Tb;                    ///< K
    float Pb;                    ///< MPa
    float rhoB;                  ///< at base conditions, kmol/m3
    float rho;                   ///< at flowing conditions, kmol/m3
    float K3;                    ///< size parameter, cubed
    float F;                     ///< high-temperature parameter
    float U;                     ///< energy parameter
    float G;                     ///< orientation parameter
    float Q2;                    ///< quadrupole parameter, squared
    float B;                     ///< second virial coefficient at T, m3/kmol
    std::array<float, 18> Bstar; ///< the composition sums of B, each times its coefficient
    float massB;                 ///< at base conditions, lb/ft3
    float mass;                  ///< at flowing conditions, lb/ft3
};
static_assert(sizeof(Aga8DetailState) == 136);
static_assert(offsetof(Aga8DetailState, Zb) == 8 && offsetof(Aga8DetailState, mass) == 132);

struct Aga8DetailStatus {
    enum : u32 {
        Ok = 0,
        PressureNotRising = 1, ///< the last density at which it still rose is used
        NoDensity = 2,         ///< no convergence, or nothing to solve
        NoBracket = 3,         ///< the last trial density is used
        NotCharacterized = 4,  ///< the composition or the base conditions describe no gas
    };
};

class CAGA8 {
public:
    /// Fills the whole block for base conditions and scales `percent` to a sum of 100. After a failure Zb is 1 and the
    /// block describes no gas, so that flowing calls fail as well.
    static u32 DetailCharacterize(float baseDegF, float basePsia, std::span<float, gasComponentCount> percent,
                                  Aga8DetailState& state);
    static u32 DetailCharacterizeFractions(float degF, float psia, Aga8Fractions<float>& fractions,
                                           Aga8DetailState& state);

    /// Returns Fpv = sqrt(Zb / Z). Writes `status` only on failure; without a density Fpv is 1 and Z stays as it was.
    static float DetailFpv(float degF, float psia, Aga8DetailState& state, u32& status);
    /// Also sets the flowing mass density, from `percent` as it stands.
    static float DetailFpvMass(float degF, float psia, Aga8DetailState& state, u32& status, CompositionView percent);

    static Aga8Fractions<float> ToAga8Order(CompositionView percent) { return toAga8Fractions<float>(percent); }
    static void FromAga8Order(const Aga8Fractions<float>& fractions, std::span<float, gasComponentCount> percent);
    /// In lb/ft3.
    static float MassDensity(float kmolPerM3, const Aga8Fractions<float>& fractions);
};

} // namespace qd
