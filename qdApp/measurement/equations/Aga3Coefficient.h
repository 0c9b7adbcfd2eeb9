#pragma once

#include "measurement/equations/CalcStatus.h"
#include "measurement/equations/Geometry.h"

/// \file
/// The discharge coefficient of a flange-tapped orifice by AGA Report No. 3 (1992): the Reader-Harris/Gallagher
/// equation of its first part, arranged for the iteration of its fourth.

namespace qd {

/// Cd = cd0 + cd1 X^0.7 + cd2 X^0.35 + cd3 X^1.15 + cd4 X^0.8, where X = 4000 / Re.
struct Aga3CoefficientTerms {
    float cd0;
    float cd1;
    float cd2;
    float cd3;
    float cd4;
};
static_assert(sizeof(Aga3CoefficientTerms) == 20);

/// The terms that depend on the geometry alone. `inch` is one inch in the geometry's unit of length (N4).
Aga3CoefficientTerms calcAga3DischargeCoefficient1992(const MeterGeometry& geometry, float inch);

/// The Reynolds-number constant (Nic) for millimetres, millibar, kg/m3 and centipoise.
constexpr float metricReynoldsConstant = 0.1f;

/// The geometry's share of X. `reynoldsConstant` is that of the unit system (Nic).
float reynoldsNumberFactor(const MeterGeometry& geometry, float reynoldsConstant);

/// X times Cd (Fl), held at 1000 as the flow term (Fip) goes to zero.
float reynoldsFlowTerm(float expansionFactor, float viscosity, float reynoldsFactor, float flowTerm,
                       CalcStatus& status);

/// Newton's iteration for Cd. One that does not settle gives its last value.
SolvedCoefficient solveDischargeCoefficient1992(const Aga3CoefficientTerms& terms, float reynoldsTerm,
                                                CalcStatus& status);

} // namespace qd
