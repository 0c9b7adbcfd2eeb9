#include "measurement/orifice/EquationUnits.h"

namespace qd {
namespace {

EquationUnits unitsOf(UnitSystem system)
{
    const UnitSystemConstants& constants = unitSystemConstants(system);
    EquationUnits units{.system = system};
    units.absoluteTemperature.offset = constants.absoluteZeroOffset;
    units.dpToPressure.scale = 1.0 / constants.dpPerPressure;
    units.tapCorrection.scale = constants.pressurePerDp;
    if (system != UnitSystem::Metric && system != UnitSystem::Si)
        return units;

    // Both metric systems take their pressures in kPa, while their constants are for bar and mbar, or for pascals.
    constexpr double kilogramsPerM3 = 16.01846; // in one lbm/ft3
    units.psia.scale = pressureToPsia(1, system);
    units.degF = {1.8, temperatureToDegF(0, system)};
    units.poundsPerCubicFoot.scale = 1 / kilogramsPerM3;
    units.dpToPressure.scale = 1;
    units.flowTermFactor = system == UnitSystem::Metric ? 0.31622776f : 1000;
    return units;
}

} // namespace

const EquationUnits& EquationUnits::of(UnitSystem system)
{
    using enum UnitSystem;
    static const EquationUnits all[] = {unitsOf(Us), unitsOf(InchPound), unitsOf(Metric), unitsOf(Si)};
    return all[isUnitSystem(system) ? static_cast<size_t>(system) : 0];
}

} // namespace qd
