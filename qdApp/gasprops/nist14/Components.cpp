/*
 * Supplies the constants of a mixture's fluids and of their pairs. A list of corrections for
 * particular pairs is expanded at compile time into a square table that can be looked up by fluid
 * number in either order. `setComponentFluid` copies from it into the mixture's own pair matrix,
 * which is indexed by the component's position instead, so that later calculations need no fluid
 * numbers. `molarMassOf` then works from the loaded fluids alone.
 */
#include "gasprops/nist14/Components.h"

namespace qd::nist14 {
namespace {

using enum Nist14FluidNumber;

// One correction, stored for one order of the two fluids only; the table below mirrors it. The
// three factors are 1 where a pair needs no correction.
struct PairRecord {
    Nist14FluidNumber first, second;
    float kij1, kij2, kij3;
};

/// A pair that is not listed mixes without correction.
constexpr PairRecord pairRecords[] = {
    {Methane, Ethane, 0.9921f, 1.01113f, 1},
    {Methane, Propane, 0.95631f, 1.0255f, 0.993f},
    {Methane, Isobutane, 0.98698f, 1.05048f, 0.9872f},
    {Methane, NormalButane, 0.9849f, 1.0471f, 0.9915f},
    {Methane, CarbonDioxide, 0.96917f, 1.00578f, 0.9081f},
    {Methane, Argon, 1, 1, 0.977f},
    {Methane, Ethylene, 0.99528f, 1.005f, 0.9785f},
    {Methane, Nitrogen, 0.96036f, 1.01844f, 1.0026f},
    {Methane, Oxygen, 0.96036f, 1.01f, 0.9896f},
    {Methane, CarbonMonoxide, 0.982f, 1.006f, 0.97f},
    {Methane, HydrogenSulfide, 0.93179f, 1.0148f, 0.92f},
    {Methane, NormalPentane, 0.97229f, 1.0408f, 0.977f},
    {Methane, Isopentane, 0.98f, 1.03f, 1},
    {Methane, NormalHexane, 0.99689f, 1.07649f, 0.9578f},
    {Methane, Isohexane, 1, 1.05f, 0.96f},
    {Methane, NormalHeptane, 0.90246f, 1.0701f, 0.97f},
    {Ethane, Propane, 0.99964f, 1.00219f, 0.9989f},
    {Ethane, Isobutane, 0.99889f, 1.02369f, 1.0067f},
    {Ethane, NormalButane, 0.97222f, 1.01616f, 0.9904f},
    {Ethane, CarbonDioxide, 0.90507f, 1.0316f, 0.8678f},
    {Ethane, Ethylene, 0.988f, 1.002f, 0.9911f},
    {Ethane, Nitrogen, 0.93962f, 1.02127f, 0.9485f},
    {Ethane, Oxygen, 0.98f, 1.005f, 0.95f},
    {Ethane, CarbonMonoxide, 0.995f, 1.02f, 0.96f},
    {Ethane, HydrogenSulfide, 0.923f, 1.015f, 0.9167f},
    {Ethane, NormalPentane, 1, 1, 0.9922f},
    {Ethane, Isopentane, 1, 1, 0.99f},
    {Ethane, NormalHeptane, 1, 1, 0.9933f},
    {Propane, Isobutane, 0.996f, 1.014f, 1.0078f},
    {Propane, NormalButane, 0.995f, 1.009f, 0.9967f},
    {Propane, CarbonDioxide, 0.88231f, 1.05833f, 0.8759f},
    {Propane, Ethylene, 0.992f, 1.008f, 0.99f},
    {Propane, Nitrogen, 0.965f, 1.025f, 0.9148f},
    {Propane, Oxygen, 0.97f, 1, 0.92f},
    {Propane, CarbonMonoxide, 0.98f, 1.02f, 0.9741f},
    {Propane, HydrogenSulfide, 0.911f, 1.03f, 0.9122f},
    {Propane, NormalPentane, 1, 1, 0.9733f},
    {Propane, Isopentane, 1, 1, 0.9889f},
    {Propane, NormalHexane, 1, 1, 0.9993f},
    {Propane, NormalHeptane, 1, 1, 0.9944f},
    {Isobutane, NormalButane, 0.998f, 1.003f, 1},
    {Isobutane, CarbonDioxide, 0.86043f, 1.02844f, 0.88f},
    {Isobutane, Argon, 1, 1, 0.98f},
    {Isobutane, Ethylene, 0.988f, 1.027f, 0.91f},
    {Isobutane, Nitrogen, 0.96f, 1.03f, 0.8967f},
    {Isobutane, Oxygen, 0.97f, 1, 0.9f},
    {Isobutane, CarbonMonoxide, 0.97f, 1.03f, 0.97f},
    {Isobutane, HydrogenSulfide, 0.905f, 1.05f, 0.9526f},
    {Isobutane, NormalPentane, 1, 1, 0.99f},
    {Isobutane, Isopentane, 1, 1, 0.99f},
    {NormalButane, CarbonDioxide, 0.86499f, 1.07034f, 0.8667f},
    {NormalButane, Argon, 1, 1, 0.98f},
    {NormalButane, Ethylene, 0.988f, 1.022f, 0.9689f},
    {NormalButane, Nitrogen, 0.96431f, 1.0954f, 0.92f},
    {NormalButane, Oxygen, 0.97f, 1, 0.93f},
    {NormalButane, CarbonMonoxide, 0.97f, 1.03f, 0.97f},
    {NormalButane, HydrogenSulfide, 0.897f, 1.05f, 0.96f},
    {NormalButane, NormalPentane, 1, 1, 0.9826f},
    {NormalButane, Isopentane, 1, 1, 0.98f},
    {NormalButane, NormalHeptane, 1, 1, 0.9967f},
    {CarbonDioxide, Ethylene, 0.96f, 1.02f, 0.9448f},
    {CarbonDioxide, Nitrogen, 1.06683f, 1.00373f, 1.017f},
    {CarbonDioxide, CarbonMonoxide, 1.06f, 1.04f, 1},
    {CarbonDioxide, HydrogenSulfide, 0.919f, 1.03f, 0.9026f},
    {CarbonDioxide, NormalPentane, 0.847f, 1.092f, 0.8778f},
    {CarbonDioxide, Isopentane, 0.843f, 1.088f, 0.8781f},
    {CarbonDioxide, NormalHexane, 0.829f, 1.103f, 0.8841f},
    {CarbonDioxide, Isohexane, 0.826f, 1.105f, 0.88f},
    {CarbonDioxide, NormalHeptane, 0.815f, 1.185f, 0.9f},
    {Argon, Ethylene, 1, 1, 0.98f},
    {Argon, Nitrogen, 1.0021f, 1.0113f, 1.0026f},
    {Argon, Oxygen, 0.995f, 1.0371f, 0.9896f},
    {Ethylene, Nitrogen, 0.97f, 1.02f, 0.9144f},
    {Ethylene, Oxygen, 0.98f, 1, 0.92f},
    {Ethylene, CarbonMonoxide, 0.99f, 1.01f, 1},
    {Ethylene, HydrogenSulfide, 0.965f, 1.15f, 1},
    {Nitrogen, Oxygen, 1.0056f, 0.9992f, 1.01f},
    {Nitrogen, CarbonMonoxide, 1, 1, 0.9693f},
    {Nitrogen, HydrogenSulfide, 0.97f, 1.02f, 1},
    {Nitrogen, NormalPentane, 1, 1, 0.9f},
    {Nitrogen, Isopentane, 1, 1, 0.9078f},
    {Nitrogen, NormalHexane, 1, 1, 0.8504f},
    {Nitrogen, Isohexane, 1, 1, 0.85f},
    {Nitrogen, NormalHeptane, 1, 1, 0.85f},
    {CarbonMonoxide, HydrogenSulfide, 0.98f, 1.01f, 0.9456f},
    {HydrogenSulfide, NormalPentane, 1, 1, 0.937f},
    {NormalPentane, NormalHeptane, 1, 1, 0.9926f},
};

/// The records, by the two fluid numbers in either order.
constexpr auto pairsByNumber = [] {
    // One larger than the number of fluids because fluid numbers serve directly as indices, up to
    // and including `fluidCount`. The table is a constant expression, so a record with a number
    // beyond that would fail to compile.
    std::array<std::array<BinaryParameters, fluidCount + 1>, fluidCount + 1> table{};
    // The neutral factors go in first, so that unlisted pairs, and a fluid paired with itself,
    // read as 1, 1, 1 and not as zeros.
    for (auto& row : table)
        row.fill({1, 1, 1});
    for (const PairRecord& record : pairRecords) {
        const auto first = static_cast<size_t>(record.first);
        const auto second = static_cast<size_t>(record.second);
        // Writes both halves at once: the methane and ethane record puts 0.9921, 1.01113 and 1 at
        // [Methane][Ethane] and at [Ethane][Methane]. Were a pair listed twice, the later record
        // would win.
        table[first][second] = table[second][first] = {record.kij1, record.kij2, record.kij3};
    }
    return table;
}();

} // namespace

// Pairs the new fluid with the components at lower positions and with itself, so fill the
// positions in ascending order from 0. Setting position 2 writes the pairs (2,0), (2,1) and (2,2)
// with their mirror images. Replacing a fluid at a lower position leaves its pairs with higher
// ones as they were, until those are set again. `count` is left to the caller.
void setComponentFluid(Nist14Components& components, size_t index, Nist14FluidNumber number)
{
    // Must come before the loop, whose last turn reads this fluid's number back.
    components.fluids[index] = loadFluidConstants(number);
    const auto& partners = pairsByNumber[static_cast<size_t>(number)];
    for (size_t other = 0; other <= index; ++other) {
        const auto partner = static_cast<size_t>(components.fluids[other].number);
        // Both halves are kept equal, so readers may index the matrix in either order.
        components.pairs[index][other] = components.pairs[other][index] = partners[partner];
    }
}

// The mean weighted by mole fraction, in the units of the fluid constants. The fractions are taken
// to sum to 1, as the result is not divided by their sum: 0.9 of methane at 16.04 and 0.1 of
// ethane at 30.07 give 17.443.
double molarMassOf(const Nist14Components& components, const PerComponent& x)
{
    double molarMass = 0;
    // Only the first `count` entries take part, so what lies behind them in `x` does not matter,
    // and an empty mixture gives 0.
    for (size_t i = 0; i < components.count; ++i)
        molarMass += x[i] * components.fluids[i].molarMass;
    return molarMass;
}

} // namespace qd::nist14
