#pragma once

#include "measurement/TubeOptions.h"

/// \file
/// The fixed unit systems in which the flow equations work, and the gas densities in them. All single precision.

namespace qd {

struct UnitSystemConstants {
    const char* name;
    float gasConstant;
    float airMolarMass;
    float referenceTemperature; ///< of the diameters
    float flowConstant;         ///< N1
    float reynoldsConstant;
    float dpPerPressure;
    float pressurePerDp;
    float lengthFactor; ///< N4: one inch
    float absoluteZeroOffset;
    float psiaPerPressure;
    float heatingValueFactor;
    float secondsPerHour;
    float hoursPerSecond;
};

constexpr bool isUnitSystem(UnitSystem system)
{
    return system <= UnitSystem::Si;
}

/// The US row for a code that names none.
const UnitSystemConstants& unitSystemConstants(UnitSystem system);

/// In the units of the compressibility methods; standard conditions for an unknown system.
float pressureToPsia(float pressure, UnitSystem system);
float temperatureToDegF(float temperature, UnitSystem system);

/// A state of the gas, with an absolute pressure. The caller keeps all three away from zero.
struct GasConditions {
    float temperature;
    float pressure;
    float z;
};

/// The real-gas law. At base conditions with a real relative density, `at.z` is that of air.
float gasDensity(UnitSystem system, GasConditions at, float relativeDensity);
float relativeDensityFromDensity(UnitSystem system, GasConditions at, float density);

/// The densities that a source other than the relative density can select.
struct DensityChoices {
    DensitySource source;
    float aga8Detail;
    float user;
    float live = 0;
};

float baseDensity(UnitSystem system, GasConditions base, float relativeDensity, const DensityChoices& choices);

/// From the relative density: the base density (with the Z of air in `base`) carried to the flowing conditions by
/// the gas's own `baseZ`; 0 when no compressibility was calculated.
float flowingDensity(UnitSystem system, GasConditions base, float relativeDensity, float baseZ, GasConditions flowing,
                     const DensityChoices& choices, bool compressibilityUsed);

} // namespace qd
