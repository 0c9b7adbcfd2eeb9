#pragma once

#include "gasprops/Aga8Gross.h"

namespace qd {

/// A virial coefficient of the equivalent hydrocarbon: a polynomial in its molar heating value, whose coefficients are
/// polynomials in temperature.
using HydrocarbonVirial = std::array<Quadratic<double>, 3>;

/// The gas as SGERG-88 last characterised it.
struct SgergMixture {
    double normalDensity; ///< kmol/m3
    double heatingValue;  ///< MJ/m3
    double xCH, xN2, xCO2, xH2, xCO;
};

/// A meter run's coefficient file ("FPV"): the constants of SGERG-88, then what the method keeps between calls. Virial
/// coefficients are by temperature in K, in m3/kmol (B) and its square (C).
struct FpvCoefficients {
    HydrocarbonVirial bCH;
    Quadratic<double> bN2, bN2CO2, bCO2, bCHH2, bCHCO, bH2, bCO;
    double bN2H2;
    HydrocarbonVirial cCH;
    Quadratic<double> cN2, cN2N2CO2, cN2CO2CO2, cCO2, cH2, cCHCHCO;
    double bFactorN2, bFactorCO2; ///< interaction of the hydrocarbon with each
    double cFactorN2, cFactorCO2, cFactorN2CO2, cFactorH2;
    double molarMassCH0, molarMassCH1; ///< the hydrocarbon's molar mass is linear in its heating value
    double molarMassN2, molarMassCO2, molarMassH2, molarMassCO;
    double idealVolumeAtm, idealVolumeBar; ///< m3/kmol at 0 deg C, and 1.01325 or 1 bar
    double airDensity;                     ///< kg/m3 at 0 deg C and 1.01325 bar
    double zeroCelsius;                    ///< K
    double heatingValueH2, heatingValueCO; ///< kJ/mol
    double gasConstant;                    ///< bar m3/(kmol K)

    SgergMixture mixture;
    double reserved1[11];
    float Zb, Zf, Fpv;
    u8 reserved2[164];
};
static_assert(sizeof(FpvCoefficients) == 936);
static_assert(offsetof(FpvCoefficients, cCH) == 31 * 8 && offsetof(FpvCoefficients, gasConstant) == 76 * 8);

/// The values of ISO 12213-3, which the gross methods of AGA Report No. 8 share.
inline constexpr FpvCoefficients defaultFpvCoefficients{
    .bCH = {{{-0.425468, 0.002865, -4.62073e-6},
             {8.77118e-4, -5.56281e-6, 8.8151e-9},
             {-8.24747e-7, 4.31436e-9, -6.08319e-12}}},
    .bN2 = {-0.1446, 7.4091e-4, -9.1195e-7},
    .bN2CO2 = {-0.339693, 1.61176e-3, -2.04429e-6},
    .bCO2 = {-0.86834, 4.0376e-3, -5.1657e-6},
    .bCHH2 = {-0.052128, 2.7157e-4, -2.5e-7},
    .bCHCO = {-0.068729, -2.39381e-6, 5.18195e-7},
    .bH2 = {-0.00110596, 8.13385e-5, -9.8722e-8},
    .bCO = {-0.13082, 6.0254e-4, -6.443e-7},
    .bN2H2 = 0.012,
    .cCH = {{{-0.302488, 0.00195861, -3.16302e-6},
             {6.46422e-4, -4.22876e-6, 6.88157e-9},
             {-3.32805e-7, 2.2316e-9, -3.67713e-12}}},
    .cN2 = {0.0078498, -3.9895e-5, 6.1187e-8},
    .cN2N2CO2 = {0.00552066, -1.68609e-5, 1.57169e-8},
    .cN2CO2CO2 = {0.00358783, 8.06674e-6, -3.25798e-8},
    .cCO2 = {0.0020513, 3.4888e-5, -8.3703e-8},
    .cH2 = {0.00104711, -3.64887e-6, 4.67095e-9},
    .cCHCHCO = {0.00736748, -2.76578e-5, 3.43051e-8},
    .bFactorN2 = 0.72,
    .bFactorCO2 = -0.865,
    .cFactorN2 = 0.92,
    .cFactorCO2 = 0.92,
    .cFactorN2CO2 = 1.1,
    .cFactorH2 = 1.2,
    .molarMassCH0 = -2.709328,
    .molarMassCH1 = 0.021062199,
    .molarMassN2 = 28.0135,
    .molarMassCO2 = 44.01,
    .molarMassH2 = 2.0159,
    .molarMassCO = 28.01,
    .idealVolumeAtm = 22.414097,
    .idealVolumeBar = 22.710811,
    .airDensity = 1.292923,
    .zeroCelsius = 273.15,
    .heatingValueH2 = 285.83,
    .heatingValueCO = 282.98,
    .gasConstant = 0.0831451,
};

} // namespace qd
