/*
 * Turns the quantity, pressure and temperature of one calculation period into corrected volumes,
 * mass and energy. `CalculateAga7Volume` drives the steps in a fixed order: `TakeConditions`
 * converts the inputs to psi and deg F, `CorrectDensity` runs the correction on a `LiquidState`,
 * `KeepCorrection` stores its factors, and only then does `PeriodVolumes` apply them. That state
 * lives for one period and works in kg/m3; the correction block holds what is kept between
 * periods, with its densities in the units of row 71. Latches of the limit checks go back to the
 * settings after each run, while their memories stay in `rangeMemory_`.
 */
#include "framework/Registers.h"
#include "measurement/equations/LiquidNumbers.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/liquid/SuLiquidEvents.h"

#include <cmath>

/// \file
/// The calculation period of a liquid run: the density correction, its limit checks, and the indicated amount to
/// standard volumes and mass.

namespace qd {
namespace {

/// The pressure has only a high limit; the byte before it tells that the pressure lies below the vapour pressure.
constexpr size_t pressureLatch = 18, belowVaporPressureLatch = 17;

/// Each latch of the correction's limit checks, by its byte from settings byte 558 on.
template <class Visit>
void visitLatches(LiquidLimits& limits, Visit visit)
{
    // Each number is the byte of the low latch, and the high latch takes the next one: 23 stands
    // for bytes 23 and 24, which are settings bytes 581 and 582, the last before the rollover
    // values at 583. Bytes 10, 17 and 18 are left out because they hold single latches, which are
    // handled by hand. These offsets are part of the file layout and must not move.
    visit(limits.nglObservedRelativeDensity.latches, 0);
    // This pair is shared by two checks, from the base and from the observed density, which have
    // separate memories in the list below.
    visit(limits.nglTemperature, 2);
    visit(limits.temperature.latches, 4);
    visit(limits.userAlpha60.latches, 6);
    visit(limits.compressibilityRelativeDensity.latches, 8);
    visit(limits.nglBaseRelativeDensity.latches, 11);
    visit(limits.observedDensity.latches, 13);
    visit(limits.baseDensity.latches, 15);
    visit(limits.iterationBracket, 19);
    visit(limits.iteratedRelativeDensity, 21);
    visit(limits.compressibilityTemperature.latches, 23);
}

/// Each memory of the limit checks, by its place in the run's list of them.
template <class Visit>
void visitMemories(LiquidLimits& limits, Visit visit)
{
    // The position in this list is the index into `rangeMemory_`. Loading and storing both go
    // through here, so they agree on it; a new entry also needs that array to grow, which has room
    // for 13.
    RangeMemory* memories[] = {&limits.temperature.memory,
                               &limits.userAlpha60.memory,
                               &limits.pressure.memory,
                               &limits.baseDensity.memory,
                               &limits.observedDensity.memory,
                               &limits.nglTemperatureFromBase,
                               &limits.nglTemperatureFromObserved,
                               &limits.nglObservedRelativeDensity.memory,
                               &limits.nglBaseRelativeDensity.memory,
                               &limits.reducedTemperatureOfCtl,
                               &limits.reducedTemperatureFromBase,
                               &limits.compressibilityRelativeDensity.memory,
                               &limits.compressibilityTemperature.memory};
    for (size_t i = 0; i < std::size(memories); ++i)
        visit(*memories[i], i);
}

// Flattens the method's working values into the fixed layout of the DAT file: the lighter
// reference fluid goes to the fields named Low, the heavier one to those named High.
StoredNglState storedNglState(const NglState& ngl)
{
    const ReferenceFluid &l = ngl.lighter, &h = ngl.heavier;
    StoredNglState stored{.rd60 = ngl.rd60,
                          .rdObserved = ngl.rdObserved,
                          .refRd60Low = l.rd60,
                          .refRd60High = h.rd60,
                          .refRhocLow = l.criticalDensity,
                          .refRhocHigh = h.criticalDensity,
                          .refTcLow = l.criticalKelvin,
                          .refTcHigh = h.criticalKelvin,
                          .refZcLow = l.criticalCompressibility,
                          .refZcHigh = h.criticalCompressibility,
                          .refKLow = {},
                          .refKHigh = {},
                          .reducedTemperature = {},
                          .rdAtTemperature = {},
                          .iterRd60High = ngl.iterationHigh.rd60,
                          .iterRd60Low = ngl.iterationLow.rd60,
                          .iterRdTHigh = ngl.iterationHigh.rdAtTemperature,
                          .iterRdTLow = ngl.iterationLow.rdAtTemperature,
                          .iterRdTMid = ngl.iterationMid.rdAtTemperature,
                          .iterRd60Mid = ngl.iterationMid.rd60,
                          .iterRdTNew = ngl.iterationNew.rdAtTemperature,
                          .iterRd60New = ngl.iterationNew.rd60,
                          .rd60Result = ngl.rd60Result,
                          .temperatureK = ngl.temperatureK,
                          .compressA = ngl.compressA,
                          .compressB = ngl.compressB};
    // Arrays cannot be initialised from other arrays, so they start empty above and are filled
    // here. The copies do not check the room at the target, which is 4 values for each k and 12
    // for each temperature list.
    std::ranges::copy(l.k, stored.refKLow);
    std::ranges::copy(h.k, stored.refKHigh);
    std::ranges::copy(ngl.reducedTemperature, stored.reducedTemperature);
    std::ranges::copy(ngl.rdAtTemperature, stored.rdAtTemperature);
    return stored;
}

} // namespace

// Built anew from the settings for each correction, so a changed setting counts from the next
// period on. The entered CTL and CPL are passed along even when the flags ask for calculated ones.
LiquidMethod CsuAga7LiqApp::Method() const
{
    const LiquidOptions& liquid = Liquid();
    return {.product = static_cast<LiquidProduct>(liquid.liquidType),
            .calculatedAlpha60 = liquid.alpha60Type != 0,
            .calculatedCtl = liquid.ctlType != 0,
            .userCtl = liquid.userCtl,
            .calculatedCpl = liquid.cplType != 0,
            .userCpl = liquid.userCpl,
            .useCtl = liquid.useCtl != 0,
            .useCpl = liquid.useCpl != 0,
            .keepOutOfRange = liquid.keepOutOfRange != 0};
}

// Puts the limit checks back as the last period left them, so that a condition already latched or
// reported is known to the next run. `StoreLimits` is its counterpart and must cover the same
// latches and memories.
LiquidLimits CsuAga7LiqApp::LoadLimits() const
{
    LiquidLimits limits;
    const u8* latches = Liquid().latches;
    visitLatches(limits, [latches](RangeLatches& pair, size_t at) {
        pair.low = latches[at] != 0;
        pair.high = latches[at + 1] != 0;
    });
    // Only a high latch exists here, in the single byte between the pairs at 8 and 11.
    limits.reducedTemperature.high = latches[10] != 0;
    limits.pressure.latches.high = latches[pressureLatch] != 0;
    const auto& kept = rangeMemory_;
    // After a restart the kept memories are all zero. Such an entry is skipped, so that the check
    // keeps the starting memory that `LiquidLimits` gives it instead of a last good value of 0.
    visitMemories(limits, [&kept](RangeMemory& memory, size_t i) {
        if (kept[i].lastGood != 0 || kept[i].reported != 0)
            memory = kept[i];
    });
    return limits;
}

// Writes the latches into the settings and the memories into the run. Byte 17 is not touched,
// since `TakeConditions` has already set it for this period.
void CsuAga7LiqApp::StoreLimits(const LiquidLimits& limits)
{
    // The visitors take their limits by non-const reference, hence the copy.
    LiquidLimits copy = limits;
    u8* latches = Liquid().latches;
    visitLatches(copy, [latches](RangeLatches& pair, size_t at) {
        latches[at] = pair.low;
        latches[at + 1] = pair.high;
    });
    latches[10] = copy.reducedTemperature.high;
    latches[pressureLatch] = copy.pressure.latches.high;
    visitMemories(copy, [this](RangeMemory& memory, size_t i) { rangeMemory_.at(i) = memory; });
}

/// Picks the density and the direction of the correction, and runs it.
void CsuAga7LiqApp::CorrectDensity(LiquidState& liquid, LiquidEvents& events)
{
    const LiquidOptions& settings = Liquid();
    LiquidCorrectionState& correction = Correction();
    const bool measured = settings.densityType == 0;
    const bool atFlowing = settings.userDensityType == 1;
    // The base conditions must already be in psia and deg F in the correction block, so
    // `TakeConditions` has to run first.
    const LiquidDirection direction =
        liquidDirection(measured, atFlowing, correction.baseTemperature, correction.basePressure);
    // A measured density is always taken as a flowing one, whatever `userDensityType` says; that
    // setting only decides where an entered density goes. The other density of the state is left
    // for the correction to work out.
    if (measured) {
        const float raw = regFloat(settings.densityInput);
        correction.measuredDensityRaw = raw;
        // The scale enters only what is shown.
        correction.densityUsed = DensityToKgPerM3(roundFloatDigits(settings.densityInputScale) * roundFloatDigits(raw));
        liquid.flowingDensity = DensityToKgPerM3(raw);
    } else {
        correction.measuredDensityRaw = 0;
        const double entered = DensityToKgPerM3(roundFloatDigits(settings.userDensity));
        correction.densityUsed = entered;
        (atFlowing ? liquid.flowingDensity : liquid.baseDensity) = entered;
    }
    // These record the conditions at which the density used was given. One given at base
    // conditions counts as 0 psi and the base temperature, otherwise the period's own pressure and
    // rounded temperature apply.
    const bool atBase = direction == LiquidDirection::BaseToFlowing;
    correction.pressureUsed = atBase ? 0 : liquid.pressure;
    correction.temperatureUsed = atBase ? correction.baseTemperature : liquid.temperature90;
    correction.densityIteration = 0;
    // The correction works per deg F. With a factor of 1/1.8, an entered 0.0009 per deg C becomes
    // 0.0005.
    liquid.userAlpha60 = static_cast<float>(settings.userAlpha60 * liquidFactors_.alphaToPerDegF);

    const LiquidMethod method = Method();
    // The checks change these limits while the correction runs, so they are loaded just before it
    // and stored just after; without the store, the next period would start from the old latches
    // and memories.
    LiquidLimits limits = LoadLimits();
    correctLiquid(direction, {method, limits, events}, liquid);
    StoreLimits(limits);
}

/// The period's flowing and base conditions, in the method's units, into the correction block and a new liquid state.
LiquidConditions CsuAga7LiqApp::TakeConditions(double flowingPsia, LiquidState& liquid)
{
    LiquidOptions& settings = Liquid();
    LiquidCorrectionState& correction = Correction();
    // Base and flowing values pass through the same conversions, so the method sees psi and deg F
    // whatever units are selected.
    correction.basePressure = static_cast<float>(liquidFactors_.pressureToPsi(config_.calc.basePressure));
    correction.baseTemperature = static_cast<float>(liquidFactors_.temperatureToDegF(config_.calc.baseTemperature));
    const double flowingDegF = liquidFactors_.temperatureToDegF(calc_.temperature);
    const double vaporPsi = liquidFactors_.pressureToPsi(settings.equilibriumVaporPressure);
    const LiquidConditions conditions = liquidConditions(flowingDegF, flowingPsia, vaporPsi, barometricPsia_);
    // Set or cleared in every period, unlike the latches that travel through `LiquidLimits`.
    settings.latches[belowVaporPressureLatch] = conditions.belowVaporPressure;

    liquid.temperature90 = conditions.temperature90;
    liquid.temperature68 = conditions.temperature68;
    liquid.pressure = conditions.pressure;
    liquid.staticPsia = correction.staticPsia = static_cast<float>(flowingPsia);
    liquid.vaporPressurePsi = correction.vaporPressurePsi = static_cast<float>(roundFloatDigits(vaporPsi));
    // The state is new in each period, so the previous NGL result has to be carried in; otherwise
    // `KeepCorrection` would overwrite it with the state's initial value whenever a method does
    // not set it.
    liquid.ngl.rd60Result = correction.ngl.rd60Result;
    // Kept in the units of the setting, whereas `vaporPressurePsi` holds the converted value.
    correction.vaporPressureCopy = settings.equilibriumVaporPressure;
    correction.status = 0;
    return conditions;
}

/// The factors of the correction into the correction block, with the water and sediment of the period.
void CsuAga7LiqApp::KeepCorrection(const LiquidState& liquid, const LiquidConditions& conditions, double flowingPsia)
{
    LiquidOptions& settings = Liquid();
    LiquidCorrectionState& correction = Correction();
    correction.ctl = liquid.ctl;
    correction.cpl = liquid.cpl;
    correction.ctpl = liquid.ctpl;
    correction.fp = liquid.fp;
    correction.alpha60 = liquid.alpha60;
    correction.k0 = liquid.k0;
    correction.k1 = liquid.k1;
    correction.k2 = liquid.k2;
    correction.ngl = storedNglState(liquid.ngl);
    correction.densityIteration = liquid.notConverged;
    correction.volCorrErrorCode = static_cast<u8>(liquid.error);
    correction.temperature90 = liquid.temperature90;
    correction.temperature68 = liquid.temperature68;
    // The pressure is worked out again from the state after the correction, so this may differ
    // from the `pressureUsed` noted before it.
    correction.pressure = pressureAfterCorrection(liquid.pressure, conditions, flowingPsia, barometricPsia_);
    correction.pipeDiameterCopy = settings.pipeDiameter;
    const float sw = settings.swType == 1 ? settings.userSwPercent : regFloat(settings.swInput);
    // `PeriodVolumes` reads this percentage, so it must be set first. A register reading of 120
    // gives 100 and one of -3 gives 0; NaN and infinity both give 0, and the test comes first
    // because a clamp would let NaN through.
    correction.swPercent = std::isfinite(sw) ? std::clamp(sw, 0.0f, 100.0f) : 0.0f;
}

/// The period's quantity through the corrected liquid to its volumes and mass.
LiquidVolumes CsuAga7LiqApp::PeriodVolumes(const LiquidState& liquid)
{
    const LiquidCorrectionState& correction = Correction();
    // To about eight significant digits, so that the float sums of the flow periods leave no binary tail.
    const double quantity = calc_.uncorrectedVolume;
    // For 1234.56789 the logarithm is about 3.09, so 7 - 3.09 is cut to 3 places and gives
    // 1234.568. From 1e8 on the number of places turns negative. Zero, negative and non-finite
    // quantities have no usable logarithm and pass unrounded.
    const double rounded = quantity > 0 && std::isfinite(quantity)
                               ? roundToDecimals(quantity, static_cast<int>(std::trunc(7.0 - std::log10(quantity))))
                               : quantity;
    // Densities come from the state, not from the correction block, because only the state holds
    // them in kg/m3. `FlowInput` tells whether the quantity is a volume or a mass.
    return liquidPeriodVolumes({.input = FlowInput(),
                                .quantity = rounded,
                                .flowingKgPerM3 = liquid.flowingDensity,
                                .baseKgPerM3 = liquid.baseDensity,
                                .ctpl = liquid.ctpl,
                                .meterCorrectionFactor = correction.meterCorrectionFactor,
                                .swPercent = correction.swPercent,
                                .cubicMetresToIndicated = liquidFactors_.cubicMetresToIndicated,
                                .indicatedToStandard = liquidFactors_.indicatedToStandard,
                                .standardToCubicMetres = liquidFactors_.standardToCubicMetres,
                                .kgToMass = liquidFactors_.kgToMass});
}

/// Between calculations the densities are kept in the units in which they are shown.
void CsuAga7LiqApp::KeepDensities(const LiquidState& liquid)
{
    LiquidCorrectionState& correction = Correction();
    // Without a positive flowing density it is derived from the base one: 850 kg/m3 with a CTPL of
    // 0.99 gives 841.5.
    const double flowing = liquid.flowingDensity > 0 ? liquid.flowingDensity : liquid.baseDensity * liquid.ctpl;
    correction.baseDensity = DensityInRow(liquid.baseDensity, outputDensityRow);
    correction.flowingDensity = DensityInRow(flowing, outputDensityRow);
    results_.baseDensityOut = static_cast<float>(correction.baseDensity);
    results_.flowingDensityOut = static_cast<float>(correction.flowingDensity);
    volumeState_.baseDensity = results_.baseDensityOut;
    volumeState_.flowingDensity = results_.flowingDensityOut;
    // The conversion goes through kg/m3 because a gravity is no multiple of a density: an API
    // gravity of 10 corresponds to a relative density of 1.
    Liquid().userDensityConverted = DensityInRow(DensityToKgPerM3(Liquid().userDensity), outputDensityRow);
}

/// The period's indicated volume (or mass) to the standard volumes and the mass at 60 deg F and 0 psig.
PeriodAmounts CsuAga7LiqApp::CalculateAga7Volume()
{
    const double flowingPsia = liquidFactors_.pressureToPsi(calc_.pressure);
    LiquidState liquid;
    const LiquidConditions conditions = TakeConditions(flowingPsia, liquid);

    LiquidEvents events;
    CorrectDensity(liquid, events);
    // The checks only collect their events during the correction; here each enters the log with
    // its old and new value.
    for (const LiquidEventRecord& event : events)
        LogRegisterChange(TubeEvent{static_cast<u16>(event.code)}, event.oldValue, event.newValue);
    KeepCorrection(liquid, conditions, flowingPsia);

    // Must come before `uncorrectedVolume` is overwritten below, since that is the quantity it
    // starts from.
    const LiquidVolumes volumes = PeriodVolumes(liquid);
    KeepDensities(liquid);

    Correction().periodIndicatedVolume = volumes.indicated;
    results_.swFactor = results_.lastSwFactor = volumes.swFactor;
    // The values are matched by position, so they have to follow the member order of
    // `LiquidAmounts`, with the mass first.
    results_.lastPeriod = {volumes.mass,          volumes.indicated,   volumes.indicatedStandard,
                           volumes.grossStandard, volumes.netStandard, volumes.sw};
    results_.mass = volumes.mass;
    // With a mass input this field came in as a mass; from here on it holds the indicated volume.
    calc_.uncorrectedVolume = volumes.indicated;
    // A density outside the method, or a special product without its alpha60, leaves the factors at 1.
    if (liquid.error != VolumeCorrectionError::None)
        data_.calcPeriod.previous.alarms.set(TubeAlarm::CalculationError);
    // Invalid volumes add nothing to the totals through the returned amounts, which are all zero.
    // The results stored above, among them the last period's amounts and the indicated volume,
    // stay as they were worked out.
    if (!volumes.valid) {
        data_.calcPeriod.previous.alarms.set(TubeAlarm::CalculationError);
        results_.energy = 0;
        return {};
    }
    // The energy is based on the net standard volume or on the mass times the S&W factor, while
    // the volume returned below is the gross standard one. A result that is not finite counts as
    // 0, so that it cannot spoil the running sums.
    const double energy = finiteOrZero(PeriodEnergy(volumes.netStandard, volumes.swFactor * volumes.mass));
    results_.energy = energy;
    return {.volume = volumes.grossStandard, .mass = volumes.mass, .energy = energy};
}

} // namespace qd
