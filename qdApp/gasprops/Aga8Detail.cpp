/*
 * Computes compressibility, supercompressibility and mass density of a gas in single precision,
 * with all results kept in the caller's block. Characterising comes first: it scales the
 * composition, reduces it to mixture parameters and stores these with the base conditions. Later
 * calls rebuild the mixture from the block alone and solve for the density at flowing conditions,
 * so they don't repeat the composition sums.
 */
#include "gasprops/Aga8Detail.h"

#include "gasprops/Aga8Equation.h"
#include "gasprops/GasState.h"

#include <numeric>

namespace qd {
namespace {

constexpr float lbPerFt3PerKgPerM3 = 0.062427975f;
constexpr auto stride = aga8::Stride::DoublesBelowLimit;

/// Two virial terms are enough for a gas that is mostly methane. Returns 0 when another has no density.
float baseCompressibility(const aga8::Mixture<float>& mixture, const aga8::Isotherm<float>& isotherm, float methane,
                          float kelvin, float MPa)
{
    // Truncated after the second virial term, Z = 1 + B P / (R T), which spares the density
    // search. The fractions already sum to 1 here.
    if (methane > 0.5f)
        return 1 + isotherm.secondVirial() * MPa * inverseGasConstantMPa / kelvin;
    const auto density = solveDensity(mixture, isotherm, kelvin, MPa, stride);
    return density.end == aga8::SearchEnd::Solved ? 1 + isotherm(density.value) : 0;
}

u32 statusOf(aga8::SearchEnd end)
{
    if (end == aga8::SearchEnd::PressureNotRising)
        return Aga8DetailStatus::PressureNotRising;
    // A search that ran out of passes while refining is reported as NoDensity.
    return end == aga8::SearchEnd::NoBracket ? Aga8DetailStatus::NoBracket : Aga8DetailStatus::NoDensity;
}

} // namespace

u32 CAGA8::DetailCharacterize(float baseDegF, float basePsia, std::span<float, gasComponentCount> percent,
                              Aga8DetailState& state)
{
    // Works on a copy, so a rejected analysis leaves the caller's percentages as they were.
    auto fractions = ToAga8Order(percent);
    const u32 status = DetailCharacterizeFractions(baseDegF, basePsia, fractions, state);
    if (status == Aga8DetailStatus::Ok)
        FromAga8Order(fractions, percent);
    return status;
}

u32 CAGA8::DetailCharacterizeFractions(float degF, float psia, Aga8Fractions<float>& fractions, Aga8DetailState& state)
{
    const float kelvin = kelvinFromDegF(degF);
    const float MPa = megapascalFromPsia(psia);
    // Leaves K3 at 0, which solveDensity() refuses. This is how flowing calls fail after an
    // unsuccessful characterisation.
    state = {.Zb = 1, .Z = 1};
    if (!isGasState(kelvin, MPa) || !isGasMixture<float>(fractions))
        return Aga8DetailStatus::NotCharacterized;

    // Scales in place: fractions that add up to 0.98 are each divided by 0.98, and the caller sees
    // the scaled values.
    const float scale = 1 / std::accumulate(fractions.begin(), fractions.end(), 0.0f);
    for (float& fraction : fractions)
        fraction *= scale;

    const auto mixture = aga8::characterize(fractions);
    const aga8::Isotherm isotherm(mixture, kelvin);
    const float Zb = baseCompressibility(mixture, isotherm, fractions[Aga8Order::C1], kelvin, MPa);
    if (!isPositiveNumber(Zb))
        return Aga8DetailStatus::NotCharacterized;

    state.K3 = mixture.K3;
    state.F = mixture.F;
    state.U = mixture.U;
    state.G = mixture.G;
    state.Q2 = mixture.Q2;
    state.Bstar = mixture.Bstar;
    state.B = isotherm.secondVirial();
    // Until the first flowing call, the flowing fields equal the base ones.
    state.T = state.Tb = kelvin;
    state.P = state.Pb = MPa;
    state.Z = state.Zb = Zb;
    state.rho = state.rhoB = MPa * inverseGasConstantMPa / (kelvin * Zb);
    state.mass = state.massB = MassDensity(state.rhoB, fractions);
    return Aga8DetailStatus::Ok;
}

float CAGA8::DetailFpv(float degF, float psia, Aga8DetailState& state, u32& status)
{
    state.T = kelvinFromDegF(degF);
    state.P = megapascalFromPsia(psia);
    const aga8::Mixture<float> mixture{state.K3, state.F, state.U, state.G, state.Q2, state.Bstar};
    const aga8::Isotherm isotherm(mixture, state.T);
    state.B = isotherm.secondVirial();

    const auto density = solveDensity(mixture, isotherm, state.T, state.P, stride);
    // A density of 0 is reported as NoDensity, whatever ended the search.
    if (!isPositiveNumber(density.value)) {
        state.rho = 0;
        status = Aga8DetailStatus::NoDensity;
        return 1;
    }
    // The search stopped early but left a usable density. Fpv is still computed from it, and the
    // status tells the caller why it is less certain.
    if (density.end != aga8::SearchEnd::Solved)
        status = statusOf(density.end);
    state.rho = density.value;
    state.Z = state.P / (state.T * state.rho * static_cast<float>(gasConstantMPa));
    return supercompressibility(state.Zb, state.Z);
}

float CAGA8::DetailFpvMass(float degF, float psia, Aga8DetailState& state, u32& status, CompositionView percent)
{
    const float Fpv = DetailFpv(degF, psia, state, status);
    // Without a density, `rho` is 0 and so is the mass density.
    state.mass = MassDensity(state.rho, ToAga8Order(percent));
    return Fpv;
}

void CAGA8::FromAga8Order(const Aga8Fractions<float>& fractions, std::span<float, gasComponentCount> percent)
{
    // `percent` is in the caller's order, and aga8IndexOf gives the matching place in the
    // equation's order.
    for (size_t i = 0; i < gasComponentCount; ++i)
        percent[i] = fractions[aga8IndexOf[i]] * 100;
}

float CAGA8::MassDensity(float kmolPerM3, const Aga8Fractions<float>& fractions)
{
    // Pure methane at 2 kmol/m3: 16.043 * 2 * 0.062427975 = 2.003 lb/ft3.
    return aga8::molarMass(fractions) * kmolPerM3 * lbPerFt3PerKgPerM3;
}

} // namespace qd
