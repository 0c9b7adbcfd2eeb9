#pragma once

#include "measurement/UnitScale.h"
#include "measurement/UnitSystem.h"

namespace qd {

/// From the units in which a differential-pressure meter keeps its values to those in which its equations work.
struct EquationUnits {
    UnitSystem system = UnitSystem::Us;

    // To the units of `system`.
    UnitScale length;
    UnitScale expansion;
    UnitScale temperature;
    UnitScale orificeReferenceTemperature;
    UnitScale pipeReferenceTemperature;
    UnitScale pressure; ///< as the gas law of UnitSystem.h takes it
    UnitScale dp;
    UnitScale viscosity;
    UnitScale density;

    // To the units of the gas properties.
    UnitScale psia;
    UnitScale degF;
    UnitScale poundsPerCubicFoot;
    UnitScale poundsPerMmscf; ///< water content

    UnitScale extensionPressure;
    UnitScale absoluteTemperature;
    UnitScale dpToPressure;  ///< to the run's own unit of static pressure, for the expansion factor
    UnitScale tapCorrection; ///< likewise, for a static pressure taken downstream
    float flowTermFactor = 1;

    const UnitSystemConstants& constants() const { return unitSystemConstants(system); }

    /// For a run that keeps its values in that system itself.
    static const EquationUnits& of(UnitSystem system);
};

} // namespace qd
