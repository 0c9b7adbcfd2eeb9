#pragma once

#include "platform/Bytes.h"

/// \file
/// The number helpers of the liquid volume corrections: the roundings that make a single-precision input give the
/// same double-precision result on every run, a power that keeps the sign of a negative base, the temperature scale
/// shift of the correction tables and the density of water.

namespace qd {

/// The relative density of a liquid is referred to water at 60 deg F, of this density in kg/m3.
constexpr double waterAt60DegFKgPerM3 = 999.016;
constexpr double perWaterAt60DegF = 0.0010009849692097024; ///< 1 / 999.016, as the published method writes it

/// x rounded to n decimals as fixed-point text would show it: the exact binary value rounded to the nearest text of
/// n decimals, read back. An n of 11 or more, or a negative one, rounds to 10 decimals. A value that is not finite
/// returns unchanged.
double roundToDecimals(double x, int decimals);

/// x rounded to about eight significant digits: trunc(7.5 - log10|x|) decimals, at most 7 (and 10 when that count
/// is negative). A single-precision input passes through this before it enters a double-precision correction, so
/// that the float's binary tail does not show in the result. 0 and values that are not finite return unchanged.
double roundFloatDigits(double x);

/// x to the power y, where a negative x keeps its sign unless y is at least 1 with an even integer part:
/// powSigned(-2, 2) = 4, powSigned(-2, 3) = -8, powSigned(-8, 0.35) = -(8^0.35). A negative y gives 1 / x^-y.
double powSigned(double x, double y);

/// A temperature in deg F on the ITS-90 scale moved to IPTS-68, the scale on which the correction tables were made.
double convertIts90ToIpts68(double degF);

/// The density of air-free water at atmospheric pressure, in kg/m3 rounded to 3 decimals, at a temperature in deg C.
double waterDensity(double degC);

/// The pressure correction of water at `degF` and `psi` above its vapour pressure, rounded to 6 decimals.
double waterCpl(double degF, double psi);

/// Densities entered as API gravity or relative density, to and from kg/m3. A density of 0 has API gravity -131.5.
double kgPerM3FromApiGravity(double degreesApi);
double apiGravityFromKgPerM3(double kgPerM3);
double kgPerM3FromRelativeDensity(double relativeDensity);
double relativeDensityFromKgPerM3(double kgPerM3);

} // namespace qd
