/*
 * Corrects liquid densities between base conditions, at 60 deg F, and observed temperature and
 * pressure. Both entry points work on a LiquidState that holds the inputs and receives the
 * results: apiFactorsFromBase goes directly from base to flowing density, while
 * apiBaseFromObserved searches for the base density that reproduces the observed one. Water has
 * its own factors, independent of density, and needs no search. For other products the inputs are
 * limited once, then factorsAtBase computes the factors for a given base density. temperature68
 * must agree with temperature90 on entry, because it is recalculated only when a limit changes the
 * temperature.
 */
#include "measurement/equations/LiquidCorrection.h"
#include "measurement/equations/LiquidNumbers.h"
#include "measurement/equations/LiquidRangeCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qd {

using liquid::limited;

namespace {

constexpr double delta60 = 0.01374979547;       // the shift of 60 deg F from ITS-90 to IPTS-68, in deg F
constexpr double base68DegF = 60.0068748977356; // 60 deg F on IPTS-68
constexpr double highestBaseDensity = 1163.5;   // kg/m3
constexpr double lightestBaseDensity = 610.6;
constexpr double lightestLubeBaseDensity = 800.9;
constexpr double noLimit = std::numeric_limits<double>::infinity();
constexpr int mostPasses = 15;

/// The constants of a commodity group: alpha60 = K0 / rho^2 + K1 / rho + K2, and its observed-density range.
struct CommodityGroup {
    double k0, k1, k2;
    double lowestObserved, highestObserved;
};

// Indexed by the value of LiquidProduct, so the order must match the enum. Crude oil at 850 kg/m3
// has an alpha60 of 341.0957 / 850^2, about 0.000472 per deg F.
constexpr CommodityGroup groups[] = {
    {341.0957, 0, 0, 470.5, 1201.8},           // crude oil
    {103.8720, 0.2701, 0, 470.4, 1209.5},      // fuel oil
    {330.3010, 0, 0, 470.4, 1209.5},           // jet fuel
    {1489.0670, 0, -0.0018684, 470.4, 1209.5}, // transition zone and diesel
    {192.4571, 0.2438, 0, 470.4, 1209.5},      // gasoline
    {0, 0.34878, 0, 714.3, 1208.3},            // lubricating oil
};

bool hasGroup(LiquidProduct product)
{
    // Depends on LubeOil being the last product that has a row in the table.
    return product <= LiquidProduct::LubeOil;
}

double lowestBaseDensity(LiquidProduct product)
{
    return product == LiquidProduct::LubeOil ? lightestLubeBaseDensity : lightestBaseDensity;
}

void missingAlpha60(LiquidState& state)
{
    // Leaves neutral factors and zero densities, so no result of an earlier calculation stays in
    // the state.
    state.error = VolumeCorrectionError::MissingAlpha60;
    state.ctl = state.cpl = state.ctpl = state.fp = 1;
    state.baseDensity = state.flowingDensity = state.alpha60 = 0;
}

/// The limits on the conditions and on a special application's alpha60, once a calculation.
VolumeCorrectionError checkInputs(const LiquidContext& context, LiquidState& state)
{
    const LiquidMethod& method = context.method;
    LiquidLimits& limits = context.limits;
    if (method.product == LiquidProduct::SpecialApplication) {
        // A special application has no constants to calculate alpha60 from; the user has to supply
        // it. This refusal also keeps factorsAtBase from indexing the table with such a product.
        if (method.calculatedAlpha60) {
            missingAlpha60(state);
            return VolumeCorrectionError::MissingAlpha60;
        }
        // The bounds are widened from float because userAlpha60 is a float: a setting of 0.00023
        // then equals its bound exactly instead of lying slightly beside it.
        state.userAlpha60 = static_cast<float>(
            limited(state.userAlpha60, LiquidEvent::Alpha60, LiquidEvent::Alpha60Back, static_cast<double>(0.00023f),
                    static_cast<double>(0.00093f), true, context, limits.userAlpha60));
    }
    const double degF = limited(state.temperature90, LiquidEvent::Temperature, LiquidEvent::TemperatureBack, -58, 302,
                                true, context, limits.temperature);
    // The two temperatures describe one condition on different scales, so a replaced value has to
    // be carried to both.
    if (degF != state.temperature90) {
        state.temperature90 = degF;
        state.temperature68 = convertIts90ToIpts68(degF);
    }
    // Only the upper side is bounded; the infinite lower limit lets negative pressures pass.
    state.pressure = limited(state.pressure, LiquidEvent::Pressure, LiquidEvent::PressureBack, -noLimit, 1500, true,
                             context, limits.pressure);
    return VolumeCorrectionError::None;
}

/// alpha60, CTL, Fp, CPL and their product at `baseDensity`, with the conditions as they stand.
void factorsAtBase(const LiquidMethod& method, LiquidState& state)
{
    // Reads baseDensity and overwrites flowingDensity, so a caller that still needs the observed
    // density must keep its own copy.
    const double rho = state.baseDensity;
    double alpha60;
    double rhoStar;
    if (method.calculatedAlpha60) {
        const CommodityGroup& group = groups[static_cast<u8>(method.product)];
        state.k0 = group.k0;
        state.k1 = group.k1;
        state.k2 = group.k2;
        const double k0 = group.k0, k1 = group.k1, k2 = group.k2;
        // The density is first moved from ITS-90's 60 deg F to IPTS-68's.
        const double a = ((k0 / rho + k1) / rho + k2) * (delta60 / 2);
        // The sensitivity of alpha60 to density: 2 when K0 alone is present, as for crude oil, and
        // 1 when K1 alone is, as for lubricating oil.
        const double b = (2 * k0 + k1 * rho) / (k0 + (k1 + k2 * rho) * rho);
        rhoStar = rho * (1 + (std::exp(a * (1 + 0.8 * a)) - 1) / (1 + a * (1 + 1.6 * a) * b));
        alpha60 = (k0 / rhoStar + k1) / rhoStar + k2;
    } else {
        // With a given alpha60 the shift of the base temperature needs no commodity constants.
        alpha60 = roundToDecimals(state.userAlpha60, 9);
        const double shift = alpha60 * delta60;
        rhoStar = rho * std::exp(0.5 * shift * (1 + 0.4 * shift));
    }
    state.alpha60 = alpha60;

    // Measured from 60 deg F on the same IPTS-68 scale. With an alpha60 of 0.000472 and a
    // difference of 40, CTL is about 0.981.
    const double dt = state.temperature68 - base68DegF;
    state.ctl = method.calculatedCtl ? std::exp(-alpha60 * dt * (1 + 0.8 * alpha60 * (dt + delta60)))
                                     : roundFloatDigits(method.userCtl);
    const double t68 = state.temperature68;
    // Has to precede CPL, which uses it. At 100 deg F and 850 kg/m3, Fp is about 0.571, and 1000
    // psi then gives a CPL of about 1.0057.
    state.fp = std::exp(-1.9947 + 0.00013427 * t68 + (793920 + 2326 * t68) / powSigned(rhoStar, 2));
    state.cpl = method.calculatedCpl ? 1 / (1 - state.pressure * powSigned(10, -5) * state.fp)
                                     : roundFloatDigits(method.userCpl);
    // combinedFactor receives the method as well, so the product need not contain both factors.
    state.ctpl = combinedFactor(method, state.ctl, state.cpl);
    state.flowingDensity = state.baseDensity * state.ctpl;
}

} // namespace

// Supplies the sensitivity of alpha60 to density for the search's step. The four refined products
// share bands chosen by density rather than by name, so gasoline at 800 kg/m3 gets 2.0.
double densityDerivativeFactor(LiquidProduct product, double rho, double previous)
{
    switch (product) {
    case LiquidProduct::CrudeOil: return 2.0;
    case LiquidProduct::LubeOil: return 1.0;
    case LiquidProduct::FuelOil:
    case LiquidProduct::JetFuel:
    case LiquidProduct::TransitionDiesel:
    case LiquidProduct::Gasoline:
        if (rho >= 838.3127 && rho < highestBaseDensity)
            return 1.3;
        if (rho >= 787.5195 && rho < 838.3127)
            return 2.0;
        if (rho >= 770.352 && rho < 787.5195)
            return 8.5;
        if (rho >= lightestBaseDensity && rho < 770.352)
            return 1.5;
        // A density clamped to the upper limit of 1163.5 lies in no band, since the top band
        // excludes it; the factor of the last pass is then kept.
        return previous;
    default: return 0;
    }
}

void waterFactors(const LiquidMethod& method, LiquidState& state)
{
    // Clears what the water equations do not produce, so that no values of another product remain.
    // The caller then derives the density it lacks, base or flowing, from ctpl.
    state.temperature68 = state.fp = state.alpha60 = 0;
    state.k0 = state.k1 = state.k2 = 0;
    const double degC = (state.temperature90 - 32) * 0.5555555555555556;
    state.ctl = waterDensity(degC) * perWaterAt60DegF;
    state.cpl = waterCpl(state.temperature90, state.pressure);
    state.ctpl = combinedFactor(method, state.ctl, state.cpl);
}

VolumeCorrectionError apiFactorsFromBase(const LiquidContext& context, LiquidState& state, bool checkBase)
{
    const LiquidMethod& method = context.method;
    if (method.product == LiquidProduct::Water) {
        waterFactors(method, state);
        state.flowingDensity = state.baseDensity * state.ctpl;
        return VolumeCorrectionError::None;
    }
    if (const auto refused = checkInputs(context, state); refused != VolumeCorrectionError::None)
        return refused;
    // The limits belong to the commodity correlations, so they are not applied to a user's
    // alpha60, nor when the caller turns the check off.
    if (method.calculatedAlpha60 && checkBase && hasGroup(method.product))
        state.baseDensity =
            limited(state.baseDensity, LiquidEvent::BaseDensity, LiquidEvent::BaseDensityBack,
                    lowestBaseDensity(method.product), highestBaseDensity, true, context, context.limits.baseDensity);
    factorsAtBase(method, state);
    return VolumeCorrectionError::None;
}

VolumeCorrectionError apiBaseFromObserved(const LiquidContext& context, LiquidState& state)
{
    const LiquidMethod& method = context.method;
    if (method.product == LiquidProduct::Water) {
        waterFactors(method, state);
        // A single division is enough because the factors of water do not depend on its density.
        state.baseDensity = state.flowingDensity / state.ctpl;
        return VolumeCorrectionError::None;
    }
    // The conditions are checked once: the passes below see them as replaced and record nothing further.
    if (const auto refused = checkInputs(context, state); refused != VolumeCorrectionError::None)
        return refused;
    const bool bounded = method.calculatedAlpha60 && hasGroup(method.product);
    if (bounded) {
        const CommodityGroup& group = groups[static_cast<u8>(method.product)];
        state.flowingDensity =
            limited(state.flowingDensity, LiquidEvent::ObservedDensity, LiquidEvent::ObservedDensityBack,
                    group.lowestObserved, group.highestObserved, false, context, context.limits.observedDensity);
    }
    // Taken after the limit above and before the loop, where each call of factorsAtBase overwrites
    // the state's flowing density.
    const double observed = state.flowingDensity;
    const double lowest = bounded ? lowestBaseDensity(method.product) : -noLimit;
    const double highest = bounded ? highestBaseDensity : noLimit;

    double rho = observed;
    double derivativeFactor = 0;
    bool converged = false;
    for (int pass = 0;;) {
        // Keeps each trial inside the range of the correlation; without calculated alpha60 the
        // bounds are infinite and change nothing.
        rho = std::clamp(rho, lowest, highest);
        state.baseDensity = rho;
        factorsAtBase(method, state);
        // Against both factors, whichever of them enters the combined one: the steps below aim at that density.
        const double ctl = state.ctl, cpl = state.cpl;
        // Compares the density that this trial would show under the observed conditions, to within
        // a millionth of a kg/m3.
        if (std::fabs(static_cast<float>(observed - rho * ctl * cpl)) < 1e-6f) {
            converged = true;
            break;
        }
        // Leaves before another step is taken, so that the factors in the state still belong to
        // its baseDensity after the fifteenth pass.
        if (++pass == mostPasses)
            break;
        if (method.calculatedAlpha60)
            derivativeFactor = densityDerivativeFactor(method.product, rho, derivativeFactor);
        const double t = state.temperature90;
        const double dt = t - 60;
        const double a = state.alpha60;
        const double dp = -2 * cpl * state.pressure * state.fp * (7.9392 + 0.02326 * t) / powSigned(rho, 2);
        // A Newton step: the gap to observed / (CTL * CPL), divided by how the gap responds to
        // density. An observed 834 with a combined factor of 0.981 points to about 850.2, a gap of
        // 16.2 before the division.
        rho += (observed / (cpl * ctl) - rho) / (1 + dp + a * derivativeFactor * dt * (1 + 1.6 * a * dt));
    }
    // Puts back the observed density, which the last pass replaced with its own product of base
    // density and ctpl.
    state.flowingDensity = observed;
    // The last trial is kept and the return value is still None, so a caller learns of this
    // through the flag alone. It is set here but not cleared.
    if (!converged)
        state.notConverged = true;
    return VolumeCorrectionError::None;
}

} // namespace qd
