#pragma once

#include "measurement/equations/LiquidCorrection.h"

/// \file
/// The steps of a liquid meter run's calculation period around its volume correction: the conditions in the
/// correction's units, the combined factor of the period, and the volumes and mass that the factors give.

namespace qd {

/// Where the period's quantity comes from. Other codes are refused where they are written.
enum class LiquidFlowInput : u8 { PulseVolume, PulseMass, VolumeRate, MassRate };
constexpr bool isLiquidFlowInputCode(u32 code)
{
    return code <= static_cast<u8>(LiquidFlowInput::MassRate);
}
constexpr bool isMassInput(LiquidFlowInput input)
{
    return input == LiquidFlowInput::PulseMass || input == LiquidFlowInput::MassRate;
}

/// The conditions of a period as the correction takes them. The vapour pressure counts only where it is at least
/// the atmospheric pressure; below either the liquid is corrected at 0 psi.
struct LiquidConditions {
    double temperature90; ///< deg F
    double temperature68; ///< deg F
    double pressure;      ///< psi above the vapour (or atmospheric) pressure, rounded
    bool belowVaporPressure;
};
LiquidConditions liquidConditions(double flowingDegF, double flowingPsia, double vaporPsia, double atmosphericPsia);

/// The pressure kept for display after the correction: the gauge pressure, unless the correction held the
/// pressure to a limit, which then stands.
double pressureAfterCorrection(double correctedPsi, const LiquidConditions& conditions, double flowingPsia,
                               double atmosphericPsia);

/// The factor that scales the period's quantity before the correction. Only the supercompressibility method
/// brings in the pressure and temperature ratios; every other method uses the meter factor alone.
struct LiquidPeriodFactorInputs {
    bool withRatios = false;
    bool usePressureRatio = false;
    bool useTemperatureRatio = false;
    float meterFactor = 1;
    float supercompressibilityTerm = 1;
    double chainPsi = 0; ///< the rounded pressure of the correction
    double basePsia = 0;
    float flowingDegR = 0;
    float baseDegR = 0;
};
struct LiquidPeriodFactor {
    float pressureRatio = 1;
    float temperatureRatio = 1;
    float factor = 1;
};
LiquidPeriodFactor liquidPeriodFactor(const LiquidPeriodFactorInputs& in);

struct LiquidVolumeInputs {
    LiquidFlowInput input = LiquidFlowInput::PulseVolume;
    double quantity = 0;       ///< indicated volume (row-21 units), or kg for the mass inputs
    double flowingKgPerM3 = 0; ///< 0 where the correction gave none
    double baseKgPerM3 = 0;
    double ctpl = 1;
    double meterCorrectionFactor = 1;
    double swPercent = 0;              ///< limited here to 0 to 100
    double cubicMetresToIndicated = 1; ///< m3 to the indicated volume units
    double indicatedToStandard = 1;    ///< indicated to standard volume units
    double standardToCubicMetres = 1;
    double kgToMass = 1; ///< kg to the mass units
};

struct LiquidVolumes {
    double swFactor = 1; ///< 1 - S&W / 100
    double indicated = 0;
    double indicatedStandard = 0; ///< this and those below in standard volume units
    double grossStandard = 0;
    double netStandard = 0;
    double sw = 0;
    double mass = 0;
    bool valid = true; ///< false where a factor or input made a result negative or not finite: all are then 0
};
LiquidVolumes liquidPeriodVolumes(const LiquidVolumeInputs& in);

} // namespace qd
