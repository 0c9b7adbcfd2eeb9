/*
 * Looks up the constants of a unit system and uses them to convert pressures and temperatures and
 * to work out gas densities. The density functions share one form of the real-gas law, with
 * absolute temperature made by adding the system's offset. A density chosen from another source is
 * handed through as it is.
 */
#include "measurement/UnitSystem.h"

namespace qd {
namespace {

// clang-format off
constexpr UnitSystemConstants rows[] = {
    {"US",   10.7316f,   28.9625f, 68,      323.279f, 0.000623582f, 27.707f, 0.036092f, 1,           459.67f, 1,         1,          3600, 0.0002778f},
    {"IP",   10.7316f,   28.9625f, 68,      46552.1f, 0.0773327f,   27.707f, 0.036092f, 0.08333333f, 459.67f, 1,         1,          3600, 0.0002778f},
    {"MT",   0.0831451f, 28.9625f, 20,      0.036f,   0.1f,         1000,    0.001f,    25.4f,       273.15f, 14.5038f,  0.0268385f, 3600, 0.0002778f},
    {"SI_U", 8314.51f,   28.9625f, 293.15f, 1,        1,            1,       1,         0.0254f,     0,       0.145038f, 0.0268385f, 3600, 0.0002778f},
};
// clang-format on

/// The metric systems measure in kPa, while their gas constants are per bar and per pascal.
float gasLawPressureFactor(UnitSystem system)
{
    // 101.325 kPa becomes 1.01325 bar or 101325 Pa.
    return system == UnitSystem::Metric ? 0.01f : system == UnitSystem::Si ? 1000.0f : 1.0f;
}

} // namespace

const UnitSystemConstants& unitSystemConstants(UnitSystem system)
{
    // The code is the index, so the rows must stay in the order of the enum.
    return rows[isUnitSystem(system) ? static_cast<size_t>(system) : 0];
}

float pressureToPsia(float pressure, UnitSystem system)
{
    constexpr float psiPerKilopascal = 0.14503774f;
    if (!isUnitSystem(system))
        return 14.73f;
    // Relies on Metric and Si being the last two systems; 101.325 kPa gives about 14.696 psia.
    return system >= UnitSystem::Metric ? pressure * psiPerKilopascal : pressure;
}

float temperatureToDegF(float temperature, UnitSystem system)
{
    if (system == UnitSystem::Metric)
        return temperature * 1.8f + 32;
    // 293.15 K gives 68, as 20 deg C does above.
    if (system == UnitSystem::Si)
        return temperature * 1.8f - 459.67f;
    return isUnitSystem(system) ? temperature : 60;
}

float gasDensity(UnitSystem system, GasConditions at, float relativeDensity)
{
    const auto& units = unitSystemConstants(system);
    // Air at 101.325 kPa, 20 deg C and a Z of 1 comes to about 1.204 in both metric systems, since
    // the pressure factor matches each gas constant.
    return units.airMolarMass * at.pressure * relativeDensity * gasLawPressureFactor(system) /
           ((at.temperature + units.absoluteZeroOffset) * units.gasConstant * at.z);
}

float relativeDensityFromDensity(UnitSystem system, GasConditions at, float density)
{
    const auto& units = unitSystemConstants(system);
    // The same law solved for relative density, so it undoes gasDensity at equal conditions.
    return (at.temperature + units.absoluteZeroOffset) * units.gasConstant * density * at.z /
           (units.airMolarMass * at.pressure * gasLawPressureFactor(system));
}

float baseDensity(UnitSystem system, GasConditions base, float relativeDensity, const DensityChoices& choices)
{
    switch (choices.source) {
    case DensitySource::Aga8Detail: return choices.aga8Detail;
    case DensitySource::User: return choices.user;
    // A Live source also lands here.
    default: return gasDensity(system, base, relativeDensity);
    }
}

float flowingDensity(UnitSystem system, GasConditions base, float relativeDensity, float baseZ, GasConditions flowing,
                     const DensityChoices& choices, bool compressibilityUsed)
{
    switch (choices.source) {
    case DensitySource::Aga8Detail: return choices.aga8Detail;
    case DensitySource::User: return choices.user;
    case DensitySource::Live: return choices.live;
    default: break;
    }
    // Without it the flowing Z is not usable; densities selected above do not depend on it.
    if (!compressibilityUsed)
        return 0;
    const float offset = unitSystemConstants(system).absoluteZeroOffset;
    // `baseZ` is used for the ratio because base.z is that of air. Ten times the base pressure at
    // equal temperature and Z gives ten times the density.
    return gasDensity(system, base, relativeDensity) * (base.temperature + offset) * flowing.pressure * baseZ /
           ((flowing.temperature + offset) * base.pressure * flowing.z);
}

} // namespace qd
