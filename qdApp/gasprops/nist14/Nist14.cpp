/*
 * Turns a gas analysis in percent into a normalised mixture, checks that the conditions are in
 * range and that no component would freeze, then runs the phase split and the assembly of results.
 * Each stage runs only if the one before it returned true, and the status gathered in the shared
 * state is what the caller gets. If a stage fails, the results are not assembled.
 */
#include "gasprops/nist14/Nist14.h"

#include "gasprops/nist14/State.h"

#include <cmath>

namespace qd::nist14 {
namespace {

using enum Nist14FluidNumber;

// Indexed by input slot, so the order must match that of the caller's percentages.
constexpr std::array<Nist14FluidNumber, nist14InputSlots> fluidOfSlot{
    Nitrogen,      CarbonDioxide,  HydrogenSulfide,
    Unsupported, // water
    Unsupported, // helium
    Methane,       Ethane,         Propane,         NormalButane,  Isobutane,
    NormalPentane, Isopentane,     NormalHexane,    NormalHeptane,
    Unsupported, // n-octane
    Unsupported, // n-nonane
    Unsupported, // n-decane
    Oxygen,        CarbonMonoxide,
    Unsupported, // hydrogen
    Argon,         Unsupported,    Unsupported,
};

// Both temperature limits are themselves out of range, while maxPressure is still accepted.
constexpr double minTemperature = 54;
constexpr double maxTemperature = 1000;
constexpr double maxPressure = 3000;
constexpr double vacuumPressure = 1e-6;

/// At and below its triple point a component stays dissolved only up to an estimate of its ideal solubility.
bool freezes(const Nist14CurrentFluid& fluid, double moleFraction, double temperature)
{
    const double triple = fluid.triple.temperature;
    if (temperature > triple)
        return false;
    // With a fusion entropy of 1 (in units of R) at 0.9 of the triple temperature, the limit is
    // exp(-0.1) = 0.905: a fraction of 0.95 freezes, 0.9 does not. At the triple point the limit
    // is 1, which only a pure component reaches.
    const double fusionEntropy = fluid.fusionEnthalpy / (triple * gasConstantJoules);
    return std::exp((temperature / triple - 1) * fusionEntropy) <= moleFraction;
}

} // namespace

bool nist14CheckConditions(const Nist14Components& components, const PerComponent& x, double temperature,
                           double& pressure)
{
    // Put so that a NaN is out of range.
    const bool inRange = temperature > minTemperature && temperature < maxTemperature && pressure <= maxPressure;
    if (!inRange)
        return false;
    // Written back to the caller, since later steps such as the mixture density divide by the
    // pressure.
    if (pressure <= 0)
        pressure = vacuumPressure;
    return !nist14AnyComponentFreezes(components, x, temperature);
}

bool nist14AnyComponentFreezes(const Nist14Components& components, const PerComponent& x, double temperature)
{
    for (size_t i = 0; i < components.count; ++i) {
        if (freezes(components.fluids[i], x[i], temperature))
            return true;
    }
    return false;
}

// Appends to the components already in the state, so it needs a fresh one.
bool nist14PrepareMixture(Nist14State& state, double temperature, double pressure,
                          std::span<const double, nist14InputSlots> molePercent)
{
    Nist14Components& components = state.components;
    double sum = 0;
    for (size_t slot = 0; slot < nist14InputSlots; ++slot) {
        const double fraction = molePercent[slot] * 0.01;
        // A NaN percentage fails this comparison and is dropped like a zero.
        if (fraction > 0 && fluidOfSlot[slot] != Unsupported) {
            // Components are packed without gaps, so inputSlots keeps the way back: nitrogen and
            // methane alone get indices 0 and 1 but slots 0 and 5.
            const size_t index = components.count++;
            setComponentFluid(components, index, fluidOfSlot[slot]);
            state.inputSlots[index] = slot;
            state.z[index] = fraction;
            sum += fraction;
        }
    }
    if (components.count == 0) {
        state.status |= Nist14Status::NoComponents;
        return false;
    }

    // Of 45% nitrogen, 45% methane and 10% water, the water is dropped and the others become 0.45
    // / 0.9 = 0.5 each. This must precede the freezing check, which compares these fractions.
    for (size_t i = 0; i < components.count; ++i)
        state.z[i] = components.isPure() ? 1 : state.z[i] / sum;
    // A pure fluid is its own reference; a mixture is referred to propane whether or not it
    // contains any.
    state.reference = components.isPure() ? components.fluids[0] : loadFluidConstants(Propane);
    state.temperature = temperature;
    state.pressure = pressure;
    // Passes the state's pressure, not the parameter, so that a replaced vacuum pressure reaches
    // the later stages.
    if (!nist14CheckConditions(components, state.z, temperature, state.pressure)) {
        state.status |= Nist14Status::OutOfRange;
        return false;
    }
    return true;
}

} // namespace qd::nist14

namespace qd {

Nist14Status computeNist14Properties(double temperatureKelvin, double pressureBar,
                                     std::span<const double, nist14InputSlots> molePercent, Nist14Results& results)
{
    nist14::Nist14State state;
    if (nist14PrepareMixture(state, temperatureKelvin, pressureBar, molePercent) && nist14PhaseSplit(state))
        nist14AssembleResults(state, results);
    return state.status;
}

} // namespace qd
