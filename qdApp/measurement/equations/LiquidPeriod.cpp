/*
 * Carries a liquid period from raw conditions to volumes and mass, with the correction in the
 * middle. liquidConditions() prepares the temperatures and the pressure, liquidDirection() decides
 * which way the density is corrected, and correctLiquid() hands the state to the API or the NGL
 * routine. liquidPeriodVolumes() then takes the CTPL and the densities, while
 * pressureAfterCorrection() needs the conditions from before the correction to see whether a limit
 * replaced the pressure.
 */
#include "measurement/equations/LiquidPeriod.h"

#include "measurement/equations/LiquidNumbers.h"

#include <algorithm>
#include <cmath>

namespace qd {

LiquidConditions liquidConditions(double flowingDegF, double flowingPsia, double vaporPsia, double atmosphericPsia)
{
    const double vapor = roundFloatDigits(vaporPsia);
    // The larger of the two pressures is subtracted: 100 psia with the vapour at 50 and the
    // atmosphere at 14.696 leaves 50 psi.
    double psi = flowingPsia - (vapor >= atmosphericPsia ? vapor : atmosphericPsia);
    const bool below = psi < 0;
    if (below)
        psi = 0;
    return {.temperature90 = roundFloatDigits(flowingDegF),
            .temperature68 = convertIts90ToIpts68(roundToDecimals(flowingDegF, 2)),
            .pressure = roundFloatDigits(psi),
            .belowVaporPressure = below};
}

double pressureAfterCorrection(double correctedPsi, const LiquidConditions& conditions, double flowingPsia,
                               double atmosphericPsia)
{
    // An untouched pressure is still the same double, so an exact inequality means that it was
    // replaced. A flowing 100 psia over an atmosphere of 14.696 otherwise shows as 85.304,
    // whatever the vapour pressure.
    if (correctedPsi != conditions.pressure)
        return correctedPsi;
    return std::max(flowingPsia - atmosphericPsia, 0.0);
}

LiquidPeriodFactor liquidPeriodFactor(const LiquidPeriodFactorInputs& in)
{
    // Leaving here also ignores the supercompressibility term, and both ratios stay 1.
    if (!in.withRatios)
        return {.factor = in.meterFactor};
    LiquidPeriodFactor out;
    if (in.useTemperatureRatio)
        out.temperatureRatio = in.baseDegR / in.flowingDegR;
    if (in.usePressureRatio)
        out.pressureRatio = static_cast<float>(in.chainPsi / in.basePsia);
    out.factor = in.meterFactor * in.supercompressibilityTerm * out.temperatureRatio * out.pressureRatio;
    return out;
}

namespace {

bool usable(double x)
{
    return std::isfinite(x) && x >= 0;
}

} // namespace

LiquidVolumes liquidPeriodVolumes(const LiquidVolumeInputs& in)
{
    LiquidVolumes out;
    const double sw = std::clamp(in.swPercent, 0.0, 100.0);
    out.swFactor = 1 - sw * 0.01;
    if (isMassInput(in.input)) {
        // A correction from a base density of NGL gives no flowing density: it is the base one times CTPL.
        const double flowing = in.flowingKgPerM3 > 0 ? in.flowingKgPerM3 : in.baseKgPerM3 * in.ctpl;
        // Without a positive density the volume is 0 instead of a division by zero, which alone
        // does not make the result invalid.
        out.indicated = (flowing > 0 ? in.quantity / flowing : 0) * in.cubicMetresToIndicated;
    } else {
        out.indicated = in.quantity;
    }
    // With an indicated 100, CTPL 0.99, 2 % S&W and the other factors 1, the chain gives 99 gross,
    // 97.02 net and 1.98 S&W.
    out.indicatedStandard = in.ctpl * out.indicated * in.indicatedToStandard;
    out.grossStandard = in.meterCorrectionFactor * out.indicatedStandard;
    out.netStandard = out.swFactor * out.grossStandard;
    out.sw = out.grossStandard - out.netStandard;
    // Taken from the gross volume, so the mass includes the S&W share.
    out.mass = out.grossStandard * in.standardToCubicMetres * in.baseKgPerM3 * in.kgToMass;

    const double results[] = {out.swFactor, out.indicated, out.indicatedStandard, out.grossStandard, out.netStandard,
                              out.sw,       out.mass};
    // One unusable result voids them all, so that no partial set of volumes goes out. The S&W
    // factor survives if it is itself usable.
    if (!std::all_of(std::begin(results), std::end(results), usable)) {
        const double swFactor = usable(out.swFactor) ? out.swFactor : 1;
        out = {};
        out.swFactor = swFactor;
        out.valid = false;
    }
    return out;
}

LiquidDirection liquidDirection(bool measuredDensity, bool enteredAtFlowing, float baseDegF, float basePsia)
{
    if (measuredDensity || enteredAtFlowing)
        return LiquidDirection::ObservedToBase;
    // Wide enough for the float in which the run keeps them in its own units: 60 deg F is 519.67 deg R, which a
    // float holds only to 3e-5.
    constexpr float near = 1e-4f;
    if (std::fabs(baseDegF - 60) < near && std::fabs(basePsia - 14.696f) < near)
        return LiquidDirection::BaseToFlowing;
    return LiquidDirection::None;
}

VolumeCorrectionError correctLiquid(LiquidDirection direction, const LiquidContext& context, LiquidState& state)
{
    // The state lives on from period to period, so the marks of an earlier failure are cleared
    // first, even when nothing is corrected.
    state.notConverged = false;
    state.error = VolumeCorrectionError::None;
    const bool ngl = context.method.product == LiquidProduct::NglLpg;
    switch (direction) {
    case LiquidDirection::ObservedToBase:
        return ngl ? nglBaseFromObserved(context, state) : apiBaseFromObserved(context, state);
    case LiquidDirection::BaseToFlowing:
        return ngl ? nglFactorsFromBase(context, state) : apiFactorsFromBase(context, state, true);
    case LiquidDirection::None: break;
    }
    return VolumeCorrectionError::None;
}

} // namespace qd
