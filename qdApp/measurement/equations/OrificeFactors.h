#pragma once

#include "measurement/equations/Aga3Coefficient.h"
#include "measurement/equations/Expansion.h"

/// \file
/// The factors of a flange-tapped orifice by AGA Report No. 3 (1992, 2012), step by step in the order in which a
/// meter run takes them: the geometry at flowing temperature, the expansion factor, the discharge coefficient and the
/// rates. All lengths, pressures and temperatures are in the units of one unit system, whose constants the caller
/// passes. Each step returns what it found wrong in its own status.

namespace qd {

/// Bore and pipe at flowing temperature. Diameters that describe no meter are reported and replaced by a
/// 1" bore in a 4.026" pipe.
struct FlowingGeometry {
    MeterGeometry geometry;
    CalcStatus status{};
};
FlowingGeometry orificeGeometryAt(const MeasuredDiameter& bore, const MeasuredDiameter& pipe, float flowingTemperature,
                                  float inch);

enum class Aga3Edition : u8 { Of1992, Of2012 };

struct Aga3Expansion {
    float term = 1; ///< (0.41 + 0.35 beta^4) / k of the edition of 1992; 1 for that of 2012
    float factor = 1;
    CalcStatus status{};
};
/// Y with the static pressure taken upstream.
Aga3Expansion aga3Expansion(Aga3Edition edition, float beta4, PressureDrop drop, float isentropicExponent);

struct Aga3CoefficientInputs {
    float inch = 1;             ///< N4
    float reynoldsConstant = 1; ///< Nic
    float viscosity = 0;
    float expansionFactor = 1;
    float flowTerm = 0; ///< Fip
};

struct Aga3Coefficient {
    Aga3CoefficientTerms terms;
    float reynoldsFactor; ///< of the geometry
    float reynoldsTerm;   ///< Fl
    SolvedCoefficient cd;
    CalcStatus status{};
};
/// Cd by the Reader-Harris/Gallagher equation, solved against the Reynolds number.
Aga3Coefficient aga3Coefficient(const MeterGeometry& geometry, const Aga3CoefficientInputs& flow);

struct OrificeRateInputs {
    float flowConstant = 1; ///< N1
    float coefficient = 0;  ///< Cd
    float flowTerm = 0;     ///< Fip
    float expansionFactor = 1;
    float faux = 1; ///< 1 where it is not used, as Fw
    float fw = 1;
    float baseDensity = 0;
};

struct OrificeRates {
    float massPerHour;
    float volumePerHour; ///< at base conditions
};
OrificeRates orificeRates(const MeterGeometry& geometry, const OrificeRateInputs& flow);

} // namespace qd
