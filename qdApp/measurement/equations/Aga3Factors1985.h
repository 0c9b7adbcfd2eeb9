#pragma once

/// \file
/// The factors of AGA Report No. 3 (1985), whose product is the orifice flow constant C'. Lengths are in inches.

namespace qd {

struct Orifice1985 {
    float boreInches;
    float pipeInches;
    bool pipeTaps; ///< flange taps otherwise
};

/// Fb, by Buckingham's equations.
float basicOrificeFactor1985(const Orifice1985& orifice);

/// The share of Fr that does not change with the flow (b').
float reynoldsTerm1985(const Orifice1985& orifice, float viscosityCp);

/// Fr.
float reynoldsFactor1985(float reynoldsTerm, float relativeDensity, float inchesOfWater, float psia, float degF);

/// The geometry's share of Y.
float expansionCoefficient1985(const Orifice1985& orifice);

/// Y, for a static pressure taken on either side of the plate.
float expansionFactor1985(float coefficient, float inchesOfWater, float psia, float isentropicExponent,
                          bool upstreamTap);

/// Twice the plate's coefficient of expansion, per deg F.
constexpr float areaExpansion1985(bool monel)
{
    return monel ? 0.0000159f : 0.0000185f;
}

/// Fa.
float thermalExpansionFactor1985(float areaExpansion, float degF);

/// Fpb.
float pressureBaseFactor1985(float basePsia);

/// Ftb.
float temperatureBaseFactor1985(float baseDegF);

/// Ftf.
float flowingTemperatureFactor1985(float degF);

} // namespace qd
