#pragma once

#include "gasprops/FpvCoefficients.h"

/// \file
/// Compressibility from heating value, relative density, carbon dioxide and hydrogen by SGERG-88 (ISO 12213-3).

namespace qd {

struct SgergStatus {
    enum : u32 {
        Ok = 0,
        RelativeDensityRange = 3,
        Co2Range = 4,
        HeatingValueRange = 5,
        InputsConflict = 6,
        HeatingValueNotMatched = 7,
        DensityNotMatched = 8,
        NitrogenRange = 9,
        InertsRange = 10,
        NitrogenConflicts = 11,
        NoSecondVirial = 12,
        NoThirdVirial = 13,
        NoMolarVolume = 14,
        ReferenceConditions = 16,
    };
};

struct SgergGas {
    float co2Percent;
    float h2Percent;
    float heatingValueMJPerM3; ///< superior, at the reference conditions
    float relativeDensity;     ///< at the reference conditions
    /// One of: 0 or 15 deg C with 1.01325 bar; 60 deg F with 1.01592 or 1.01560 bar (14.73 psia).
    float referenceDegC;
    float referenceBar;
};

/// As it stands here after a failure, apart from the status.
struct SgergResult {
    u32 status = SgergStatus::Ok;
    float Fpv = 1;
    float Z = 1;
    float n2Fraction = 0;
    float kmolPerM3 = 0;
};

enum class SgergCall { Flowing, Base };

/// A base call stores Zb in the block and gives Fpv = 1; a flowing call stores Zf and gives sqrt(Zb / Zf). A failed
/// call stores 1.
SgergResult sgerg88Fpv(FpvCoefficients& block, const SgergGas& gas, float degC, float bar, SgergCall call);

/// The method itself, for a heating value and a relative density at 0 deg C and 1.01325 bar. Returns the status, and
/// leaves the gas that it derived in `block.mixture`.
u32 sgerg88Compute(FpvCoefficients& block, double bar, double degC, double xCO2, double xH2, double heatingValue,
                   double relativeDensity, double& Z, double& kmolPerM3);

} // namespace qd
