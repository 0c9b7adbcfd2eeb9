#pragma once

#include "measurement/equations/Geometry.h"

/// \file
/// The mass flow through an orifice or a nozzle, and the share of it that is water vapour.

namespace qd {

/// The flow term (Fip) of a gas known by its relative density: the root of 2 x density x differential, with the
/// density taken from the gas law. `extension` is the root of pressure x differential / absolute temperature.
float flowEquationFactor(float molarMassOfAir, float gasConstant, float zOfAir, float extension,
                         float rootOfRelativeDensity, float fpv);

/// The flow term (Fip) of a fluid whose flowing density is known.
float sqrtTwiceProduct(float differential, float density);

/// qm = N Cd Ev Y (pi / 4) d^2 Fip. `flowConstant` (N) carries the units.
float massFlowRate(float flowConstant, float coefficient, const MeterGeometry& geometry, float flowTerm,
                   float expansionFactor);

/// Water in a saturated natural gas, in lbm/MMSCF (Bukacek's correlation).
float calcSaturatedWaterContent(float psia, float degF);

/// Fw: one less the mole fraction of the water beyond `bias`. Both contents are in lbm/MMSCF.
float waterVapourFactor(float waterContent, float bias, float basePsia);

} // namespace qd
