/*
 * Derives a gas's compressibility from its heating value, relative density, carbon dioxide and
 * hydrogen, without a full analysis. `sgerg88Fpv` brings the inputs to one reference condition,
 * and `sgerg88Compute` then finds a single equivalent hydrocarbon, with nitrogen as the remainder,
 * that reproduces density and heating value. The virial coefficients of that mixture give the
 * molar volume and Z. The steps share `block.mixture`, which the search fills and the virial
 * functions read, so their order is fixed. A base call has to come before the flowing call that
 * uses its Zb.
 */
#include "gasprops/Sgerg88.h"

#include "gasprops/GasState.h"
#include "gasprops/GrossVirials.h"

#include <algorithm>

namespace qd {
namespace {

/// Reference conditions, with the factors that bring their figures to 0 deg C and 1.01325 bar.
struct Reference {
    double degC, bar;
    double heatingValueFactor, relativeDensityFactor;
};
// The factors multiply: 38 MJ/m3 at 15 deg C becomes 38 * 1.0543 = 40.06 at 0 deg C.
constexpr Reference references[]{
    {15, 1.01325, 1.0543, 1.0002},
    {15.5556, 1.01592, 1.0535, 1.0002},
    {15.5556, 1.01560, 1.0539, 1.0002},
    {0, 1.01325, 1, 1},
};

// Bounds each of the iterations below.
constexpr int passLimit = 20;

// The inputs were single precision, so they are matched within a tolerance. The one for pressure
// must stay well below 0.00032 bar, the gap between the two 60 deg F entries.
const Reference* findReference(double degC, double bar)
{
    const auto* found = std::ranges::find_if(references, [&](const Reference& reference) {
        return std::abs(degC - reference.degC) <= 0.001 && std::abs(bar - reference.bar) <= 2e-5;
    });
    return found == std::end(references) ? nullptr : found;
}

// Both ends count as inside, and NaN is outside.
bool isBetween(double value, double low, double high)
{
    return value >= low && value <= high;
}

double leastRelativeDensity(double xN2, double xCO2, double xH2)
{
    return 0.55 + 0.4 * xN2 + 0.97 * xCO2 - 0.45 * xH2;
}

// Nitrogen is not known yet, so the density limit is taken without it. With 10 % carbon dioxide
// the limit is 0.55 + 0.097 = 0.647, and a relative density of 0.6 is a conflict although it lies
// within 0.55 to 0.9.
u32 checkInputs(double xCO2, double xH2, double heatingValue, double relativeDensity)
{
    if (leastRelativeDensity(0, xCO2, xH2) > relativeDensity || !isBetween(xH2, 0, 1))
        return SgergStatus::InputsConflict;
    if (!isBetween(heatingValue, 20, 48))
        return SgergStatus::HeatingValueRange;
    if (!isBetween(xCO2, 0, 0.3))
        return SgergStatus::Co2Range;
    return isBetween(relativeDensity, 0.55, 0.9) ? SgergStatus::Ok : SgergStatus::RelativeDensityRange;
}

// Runs after the search, which is what yields xN2. As a remainder it may come out slightly
// negative, hence the lower limit of -0.01.
u32 checkNitrogen(const SgergMixture& gas, double relativeDensity)
{
    if (!isBetween(gas.xN2, -0.01, 0.5))
        return SgergStatus::NitrogenRange;
    if (gas.xN2 + gas.xCO2 > 0.5)
        return SgergStatus::InertsRange;
    return leastRelativeDensity(gas.xN2, gas.xCO2, gas.xH2) > relativeDensity ? SgergStatus::NitrogenConflicts
                                                                              : SgergStatus::Ok;
}

// Takes xCH and xN2 from the block, so `sgergMassDensity` must have run for the hydrocarbon in
// question.
GrossVirials<double> virialsAt(const FpvCoefficients& k, double kelvin)
{
    const SgergMixture& gas = k.mixture;
    return {k, kelvin, gas.xCH, gas.xN2, gas.xCO2, gas.xH2, gas.xCO};
}

double sgergMixtureB(const FpvCoefficients& k, double kelvin, double kJPerMol)
{
    return virialsAt(k, kelvin).mixtureB(hydrocarbonVirial(k.bCH, kJPerMol)(kelvin));
}

/// NaN when a pure component's coefficient is negative: the mixing rules are geometric means.
double sgergMixtureC(const FpvCoefficients& k, double kelvin, double kJPerMol)
{
    const double cCH = hydrocarbonVirial(k.cCH, kJPerMol)(kelvin);
    if (std::min({cCH, k.cN2(kelvin), k.cCO2(kelvin), k.cH2(kelvin)}) < 0)
        return NAN;
    return virialsAt(k, kelvin).mixtureC(cCH);
}

/// What hydrogen and carbon monoxide add to a mole of the gas, in kJ.
double otherHeat(const FpvCoefficients& k)
{
    return k.heatingValueH2 * k.mixture.xH2 + k.heatingValueCO * k.mixture.xCO;
}

/// Makes up the gas's heating value with a hydrocarbon of `kJPerMol`, the rest being nitrogen, and returns its density.
double sgergMassDensity(FpvCoefficients& k, double kJPerMol)
{
    SgergMixture& gas = k.mixture;
    // For a heating value of 40.5, a normal density of 0.045 and no hydrogen, 1000 kJ/mol gives
    // xCH = 40.5 / 0.045 / 1000 = 0.9. With xCO2 = 0.02, nitrogen is then 0.08.
    gas.xCH = (gas.heatingValue - otherHeat(k) * gas.normalDensity) / gas.normalDensity / kJPerMol;
    gas.xN2 = 1 - gas.xCH - gas.xCO2 - gas.xH2 - gas.xCO;
    return (gas.xCH * (k.molarMassCH0 + k.molarMassCH1 * kJPerMol) + k.molarMassN2 * gas.xN2 +
            k.molarMassCO2 * gas.xCO2 + k.molarMassH2 * gas.xH2 + k.molarMassCO * gas.xCO) *
           gas.normalDensity;
}

/// Finds the hydrocarbon with which the gas has both its density and its heating value.
u32 solveHydrocarbon(FpvCoefficients& k, double kgPerM3, double& kJPerMol)
{
    SgergMixture& gas = k.mixture;
    // A first guess, with -0.065 in the place of the second virial coefficient that the loop
    // computes later.
    gas.normalDensity = 1 / (k.idealVolumeAtm - 0.065);
    kJPerMol = 1000;
    for (int steps = 0, passes = 0; steps <= passLimit;) {
        const double density = sgergMassDensity(k, kJPerMol);
        // Written as a negation so that a NaN density counts as unmatched and runs into the step
        // limit instead of passing.
        if (!(std::abs(kgPerM3 - density) <= 1e-6)) {
            // The slope is the change in density for 1 kJ/mol more. If the density is 0.002 short
            // and the slope is 0.0005, the heating value rises by 4. The trial call leaves its own
            // fractions in the mixture, so the loop must go back and recompute them before they
            // are used.
            kJPerMol += (kgPerM3 - density) / (sgergMassDensity(k, kJPerMol + 1) - density);
            ++steps;
            continue;
        }
        const double B = sgergMixtureB(k, k.zeroCelsius, kJPerMol);
        if (std::isnan(B))
            return SgergStatus::NoSecondVirial;
        // The fractions were made with the previous normal density. Only when the heating value
        // still agrees with the new one has the search settled; otherwise the density is matched
        // again. `steps` is not reset between these passes.
        gas.normalDensity = 1 / (k.idealVolumeAtm + B);
        if (std::abs(gas.heatingValue - (otherHeat(k) + gas.xCH * kJPerMol) * gas.normalDensity) <= 1e-4)
            return SgergStatus::Ok;
        if (++passes > passLimit)
            return SgergStatus::HeatingValueNotMatched;
    }
    return SgergStatus::DensityNotMatched;
}

// Solves Z = 1 + B / V + C / V^2 by substitution: each Z gives a volume, and that volume the next
// Z, until the pressure they imply is within 1e-5 bar. The outputs are written on failure too, so
// they count only with status Ok.
u32 sgergMolarVolume(double RT, double bar, double B, double C, double& Z, double& kmolPerM3)
{
    const auto compressibility = [&](double volume) {
        return 1 + B / volume + C / static_cast<float>(volume * volume);
    };
    Z = compressibility(RT / bar + B);
    for (int pass = 0; pass <= passLimit; ++pass) {
        const double volume = RT / bar * Z;
        Z = compressibility(volume);
        kmolPerM3 = 1 / volume;
        if (Z > 0 && std::abs(Z * RT / volume - bar) <= 1e-5)
            return SgergStatus::Ok;
    }
    return SgergStatus::NoMolarVolume;
}

} // namespace

u32 sgerg88Compute(FpvCoefficients& block, double bar, double degC, double xCO2, double xH2, double heatingValue,
                   double relativeDensity, double& Z, double& kmolPerM3)
{
    constexpr double carbonMonoxidePerHydrogen = 0.0964;
    if (const u32 status = checkInputs(xCO2, xH2, heatingValue, relativeDensity))
        return status;

    // Replaces whatever an earlier call left. Carbon monoxide is not an input but follows
    // hydrogen: xH2 = 0.1 gives xCO = 0.00964.
    block.mixture = {.heatingValue = heatingValue, .xCO2 = xCO2, .xH2 = xH2, .xCO = carbonMonoxidePerHydrogen * xH2};
    double kJPerMol = 0;
    if (const u32 status = solveHydrocarbon(block, block.airDensity * relativeDensity, kJPerMol))
        return status;
    if (const u32 status = checkNitrogen(block.mixture, relativeDensity))
        return status;

    const double kelvin = block.zeroCelsius + degC;
    const double B = sgergMixtureB(block, kelvin, kJPerMol);
    if (std::isnan(B))
        return SgergStatus::NoSecondVirial;
    const double C = sgergMixtureC(block, kelvin, kJPerMol);
    if (std::isnan(C))
        return SgergStatus::NoThirdVirial;
    // Must precede the volume, which divides by the pressure; `bar / 10` is in MPa.
    if (!isGasState(kelvin, bar / 10))
        return SgergStatus::NoMolarVolume;
    return sgergMolarVolume(block.gasConstant * kelvin, bar, B, C, Z, kmolPerM3);
}

SgergResult sgerg88Fpv(FpvCoefficients& block, const SgergGas& gas, float degC, float bar, SgergCall call)
{
    // This status stands if no reference matches, and the method is then not run.
    SgergResult result{.status = SgergStatus::ReferenceConditions};
    double Z = 1;
    double kmolPerM3 = 0;
    if (const Reference* reference = findReference(gas.referenceDegC, gas.referenceBar))
        result.status = sgerg88Compute(block, bar, degC, gas.co2Percent * 0.01f, gas.h2Percent * 0.01f,
                                       gas.heatingValueMJPerM3 * reference->heatingValueFactor,
                                       gas.relativeDensity * reference->relativeDensityFactor, Z, kmolPerM3);
    if (result.status == SgergStatus::Ok) {
        result.Z = static_cast<float>(Z);
        result.n2Fraction = static_cast<float>(block.mixture.xN2);
        result.kmolPerM3 = static_cast<float>(kmolPerM3);
        // With Zb = 0.998 and Z = 0.88 this is 1.065.
        if (call == SgergCall::Flowing)
            result.Fpv = supercompressibility(block.Zb, result.Z);
    }
    (call == SgergCall::Base ? block.Zb : block.Zf) = result.Z;
    block.Fpv = result.Fpv;
    return result;
}

} // namespace qd
