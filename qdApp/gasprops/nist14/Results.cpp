#include "gasprops/nist14/PhaseProperties.h"
#include "gasprops/nist14/Transport.h"

#include <cmath>
#include <optional>

namespace qd::nist14 {
namespace {

constexpr double milliwattsPerWatt = 1000;

/// How the value for the whole mixture follows from those of the phases.
enum class Total { One, MolarMean, VolumesAdd, NotGiven };

struct PropertyRow {
    double PhaseProperties::*source;
    Nist14Results::Property Nist14Results::*target;
    Total total;
};

constexpr PropertyRow propertyRows[] = {
    {&PhaseProperties::phaseFraction, &Nist14Results::phaseFraction, Total::One},
    {&PhaseProperties::molarMass, &Nist14Results::molarMass, Total::MolarMean},
    {&PhaseProperties::compressibility, &Nist14Results::compressibility, Total::MolarMean},
    {&PhaseProperties::density, &Nist14Results::density, Total::VolumesAdd},
    {&PhaseProperties::enthalpy, &Nist14Results::enthalpy, Total::MolarMean},
    {&PhaseProperties::entropy, &Nist14Results::entropy, Total::MolarMean},
    {&PhaseProperties::heatCapacity, &Nist14Results::heatCapacity, Total::MolarMean},
    {&PhaseProperties::heatCapacityRatio, &Nist14Results::heatCapacityRatio, Total::NotGiven},
    {&PhaseProperties::speedOfSound, &Nist14Results::speedOfSound, Total::NotGiven},
    {&PhaseProperties::jouleThomson, &Nist14Results::jouleThomson, Total::NotGiven},
    {&PhaseProperties::viscosity, &Nist14Results::viscosity, Total::NotGiven},
    {&PhaseProperties::thermalConductivity, &Nist14Results::thermalConductivity, Total::NotGiven},
};

/// The phases that are present; at least one is.
struct Nist14PropertyTable {
    std::optional<PhaseProperties> liquid, vapour;

    /// The mean over the phases, by moles.
    double mean(auto valueOf) const
    {
        return (liquid ? liquid->phaseFraction * valueOf(*liquid) : 0) +
               (vapour ? vapour->phaseFraction * valueOf(*vapour) : 0);
    }
};

/// What every fluid has: a positive density and heat capacity, a Cp no smaller than Cv, a speed of sound, a viscosity
/// and a conductivity. Put so that a NaN fails.
bool isPhysical(const PhaseProperties& phase)
{
    return phase.density > 0 && phase.heatCapacity > 0 && phase.heatCapacityRatio >= 1 && phase.speedOfSound > 0 &&
           phase.viscosity > 0 && phase.thermalConductivity > 0;
}

std::optional<PhaseProperties> evaluatePhase(Nist14State& state, double fraction, const PerComponent& x,
                                             DensityRoot root)
{
    if (fraction < tracePhaseFraction)
        return std::nullopt;
    Nist14ShapeFactors shapes;
    PhaseProperties phase = nist14PhaseThermoProps(state, x, root, shapes);
    const TransportProperties transport = nist14TransportProps(state, x, shapes, phase.density);
    phase.phaseFraction = fraction;
    phase.viscosity = transport.viscosity;
    phase.thermalConductivity = transport.conductivity * milliwattsPerWatt;
    if (!isPhysical(phase))
        state.status |= Nist14Status::EquivalentStateNotFound;
    return phase;
}

/// Every computed result passes through here. Far from the data behind the equations the iterations can settle on a
/// state that no fluid has, with no speed of sound for instance, and that must not pass for a success.
double checked(Nist14State& state, double value)
{
    if (!std::isfinite(value))
        state.status |= Nist14Status::EquivalentStateNotFound;
    return value;
}

void writeComponents(Nist14State& state, const Nist14PropertyTable& table, Nist14Results& results)
{
    const PhaseSplit& split = state.split;
    for (size_t i = 0; i < state.components.count; ++i) {
        if (state.z[i] <= 0)
            continue;
        const double ratio = table.liquid && table.vapour
                                 ? split.y[i] / split.x[i]
                                 : (table.liquid ? table.liquid : table.vapour)->fugacityCoefficients[i];
        results.components[state.inputSlots[i]] = {
            .overall = state.z[i],
            .liquid = table.liquid ? split.x[i] : 0,
            .vapour = table.vapour ? split.y[i] : 0,
            .ratioOrFugacityCoefficient = checked(state, ratio),
        };
    }
}

void writeProperty(Nist14State& state, const Nist14PropertyTable& table, const PropertyRow& row, Nist14Results& results)
{
    const auto value = [&](const PhaseProperties& phase) { return phase.*row.source; };
    const auto inverse = [&](const PhaseProperties& phase) { return 1 / value(phase); };

    Nist14Results::Property& target = results.*row.target;
    if (table.liquid)
        target.liquid = checked(state, value(*table.liquid));
    if (table.vapour)
        target.vapour = checked(state, value(*table.vapour));
    switch (row.total) {
    case Total::One: target.total = 1; break;
    case Total::MolarMean: target.total = checked(state, table.mean(value)); break;
    case Total::VolumesAdd: target.total = checked(state, 1 / table.mean(inverse)); break;
    case Total::NotGiven: break;
    }
}

} // namespace

void nist14AssembleResults(Nist14State& state, Nist14Results& results)
{
    const PhaseSplit& split = state.split;
    const Nist14PropertyTable table{
        .liquid = evaluatePhase(state, split.liquidFraction, split.x, DensityRoot::Liquid),
        .vapour = evaluatePhase(state, 1 - split.liquidFraction, split.y, DensityRoot::Vapour),
    };
    writeComponents(state, table, results);
    for (const PropertyRow& row : propertyRows)
        writeProperty(state, table, row, results);
}

} // namespace qd::nist14
