#pragma once

/// \file
/// The primary element of a differential-pressure meter in its pipe. Lengths are in any one unit.

namespace qd {

/// What a calculation falls back on when the diameters that were entered describe no meter.
constexpr float fallbackBoreInches = 1.0f;
constexpr float fallbackPipeInches = 4.026f;

constexpr float millimetresPerInch = 25.4f;

/// A diameter as it was measured, with what it takes to bring it to another temperature.
struct MeasuredDiameter {
    float length;
    float expansionMillionthsPerDegree;
    float referenceTemperature;
};

/// The diameter at `temperature`, by linear thermal expansion.
float thermalExpansionCorrection(const MeasuredDiameter& diameter, float temperature);

/// False for NaN too.
constexpr bool fitsInPipe(float element, float pipe)
{
    return element > 0 && pipe > element;
}

/// The diameters at flowing temperature and the ratios that the flow equations take from them.
struct MeterGeometry {
    float element; ///< d: the bore, the throat or the cone
    float pipe;    ///< D
    float elementSquared;
    float beta;
    float beta2;
    float beta4;
    float velocityOfApproach; ///< Ev

    constexpr float beta8() const { return beta4 * beta4; }
};

/// An orifice or a nozzle: beta is d / D. Needs fitsInPipe().
MeterGeometry orificeGeometry(float bore, float pipe);

/// A cone: beta is that of a bore with the area of the ring around it. Needs fitsInPipe().
MeterGeometry calcConeGeometry(float cone, float pipe);

} // namespace qd
