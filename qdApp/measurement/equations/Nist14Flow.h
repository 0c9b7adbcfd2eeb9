#pragma once

#include "measurement/equations/Expansion.h"

/// \file
/// The orifice equation in its mass form, as the NIST14 runs apply it with the densities of the property engine.

namespace qd {

/// The density of a phase from its molar mass (g/mol) and molar density (mol/dm3), each taken in single precision.
float nist14DensityLbPerFt3(double molarMassGramsPerMole, double molesPerLitre);

/// qm = sqrt(rho) Cd d^2 Ev Y sqrt(dp) 0.039985913, which is pi / 4 sqrt(2 rho dp) Cd Ev Y d^2 in kg/h from square
/// millimetres and millibar. Each product is formed in double from single-precision operands.
float nist14MassFlowKgPerHour(float densityKgPerM3, float coefficient, float boreSquaredMm2, float velocityOfApproach,
                              float expansionFactor, float dpMbar);

/// Y of AGA Report No. 3 (1992) from expansionFactorTerm(), but 1 with CalcStatusBit::InvalidExpansionInputs where no
/// gas can flow: the upstream pressure is not above 0, or the differential is not below it.
float nist14ExpansionFactor1992(float term, PressureDrop drop, CalcStatus& status);

} // namespace qd
