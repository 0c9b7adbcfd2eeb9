#pragma once

/// \file
/// The temperature correction of crude oil by the tables of API MPMS Chapter 11.1 of 1980, as tank tickets take it:
/// CTL = exp(-alpha dT (1 + 0.8 alpha dT)) with alpha = K0 / rho^2, K0 = 341.0957 held in single precision, and the
/// corrections of an observed gravity to 60 deg F by iteration. Temperatures in deg F, densities in kg/m3, double
/// precision inside.

namespace qd {

/// What an iteration that does not settle within its passes gives.
constexpr double notConverged1980 = -1.0;

/// CTL from the relative density at 60 deg F (its density is RD x 999.012 kg/m3).
double crudeCtlFromRelativeDensity(double degF, double relativeDensity60);
/// CTL from the API gravity at 60 deg F (its density is 141360.198 / (API + 131.5) kg/m3).
float crudeCtlFromApiGravity(double degF, double apiGravity60);

/// The API gravity at 60 deg F of one observed at `degF`: the density is corrected until two passes in a row move it
/// less than 0.05 kg/m3; -1 after 1000 passes.
float crudeApiAt60FromObservedApi(double degF, double observedApi);
/// The relative density at 60 deg F of one observed at `degF`, until two passes in a row move it at most 0.0001; -1
/// after 1000 passes.
double crudeRelativeDensityAt60(double observedRelativeDensity, double degF);
/// The API gravity at 60 deg F of a gravity reading (a relative density that 1.000989 turns into the observed one);
/// -1 for a reading of -1 or when the correction does not settle.
float crudeApiAt60FromReading(double degF, float reading);

} // namespace qd
