#pragma once

/// \file
/// What a Coriolis meter run makes of the mass that its transmitter measured.

namespace qd {

/// The mass that a transmitter would have measured without the pressure on its tubes, by its pressure effect
/// (percent of the mass per psi, which works only as a loss: a positive figure is taken as negative) away from the
/// pressure at which it was calibrated. A correction that would leave nothing or less gives the mass as measured.
double pressureEffectCorrectedMass(double measuredMass, double gaugePsi, double calibrationPsig,
                                   double effectPercentPerPsi);

/// The density of the gas as it flows, from its base density and the ratios of the last calculation:
/// rho_f = rho_b (Zb / Zf) (Tb / Tf) (Pf / Pb).
double flowingDensityFromBase(double baseDensity, double baseZ, double flowingZ, double temperatureRatio,
                              double pressureRatio);

} // namespace qd
