/*
 * Adds each calculation period of a liquid run to its log-period sums, running totals and rollover
 * totalizers, and keeps weighted averages beside them. The amounts arrive in calculation units and
 * are scaled once for each destination. StoreCalcResults prepares the period's results for the
 * registers, while the reset and roll methods let the base class act first and then treat the
 * liquid sums the same way.
 */
#include "framework/Registers.h"
#include "measurement/equations/LiquidNumbers.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/liquid/SuLiquidEvents.h"

/// \file
/// The totals of a liquid run: accumulated each calculation period, with the period's averages, reset and rolled.

namespace qd {

// Needs lastPeriod, swFactor and the correction state to belong to the same period as `amounts`;
// they are read here and not recalculated.
void CsuAga7LiqApp::AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume)
{
    AddAmountsToLogPeriod(amounts);
    AddAmountsToTotals(amounts, factors_.periodToTotal);
    const LiquidUnitFactors& to = liquidFactors_;
    TubeCalcState& base = data_.calc;
    // The value of the assignment is the sum after the addition. The accumulated volume is then
    // rebuilt from the closed volume: with 1000 closed, 40 in the log period, 10 new and factors
    // of 1, it becomes 1050.
    const double ofLogPeriod = data_.logPeriod.current.meterSum += uncorrectedVolume * to.periodToLogIndicated;
    base.accumulatedVolume.uncorrected = base.closedVolume.uncorrected + ofLogPeriod * to.logToTotalIndicated;
    base.todayVolume.uncorrected += uncorrectedVolume * to.periodToTotalIndicated;

    const LiquidAmounts& period = results_.lastPeriod;
    // The order must match the LiquidSum items from indicatedStandard on, since the loop below
    // fills them by position.
    const double standard[] = {period.indicatedStandard, period.grossStandard, period.netStandard, period.sw};
    LiquidSecondExtension& log = state_.second.logPeriod.current;
    log.sums[LiquidSum::indicated] += period.indicated * to.periodToLogIndicated;
    for (size_t i = 0; i < std::size(standard); ++i)
        log.sums[LiquidSum::indicatedStandard + i] += standard[i] * to.periodToLogStandard;
    // The factors are summed unweighted, once a period, so a mean needs the number of periods.
    log.sums[LiquidSum::swFactor] += results_.swFactor;
    log.sums[LiquidSum::ctl] += Correction().ctl;
    log.sums[LiquidSum::cpl] += Correction().cpl;

    // Filled by position, so the order has to follow the members of LiquidAmounts.
    const LiquidAmounts shown{
        period.mass * factors_.periodToTotal.mass,           period.indicated * to.periodToTotalIndicated,
        period.indicatedStandard * to.periodToTotalStandard, period.grossStandard * to.periodToTotalStandard,
        period.netStandard * to.periodToTotalStandard,       period.sw * to.periodToTotalStandard};
    for (LiquidAmounts* totals : {&results_.accumulated, &results_.today}) {
        totals->mass += shown.mass;
        totals->indicated += shown.indicated;
        totals->indicatedStandard += shown.indicatedStandard;
        totals->grossStandard += shown.grossStandard;
        totals->netStandard += shown.netStandard;
        totals->sw += shown.sw;
    }

    RolloverTotalizer& indicated = volume_.indicatedTotalizer;
    // When add() reports a rollover, the event carries the limit and the value held afterwards.
    if (indicated.add(shown.indicated, Liquid().totalizer1Rollover))
        LogRegisterChange(LiquidEventCode::indicatedRollover, Liquid().totalizer1Rollover,
                          static_cast<float>(indicated.value));
    if (massTotalizer_.add(shown.mass, Liquid().totalizer2Rollover))
        LogRegisterChange(LiquidEventCode::massRollover, Liquid().totalizer2Rollover,
                          static_cast<float>(massTotalizer_.value));
    // Averages are weighted by the quantity the meter measures, mass or indicated volume, so a
    // period with no flow has a weight of 0.
    SetPeriodAverages(isMassInput(FlowInput()) ? shown.mass : shown.indicated);
}

void CsuAga7LiqApp::SetPeriodAverages(double weight)
{
    const LiquidCorrectionState& correction = state_.correction;
    // An entry left out of the list below would shift the later ones and leave the last at 0,
    // without a compile error.
    const PeriodTotals& group = data_.calcPeriod.previous;
    // In the order of `LiquidAverageSet::Item`.
    const double values[LiquidAverageSet::count] = {
        factors_.barometricToPressure(config_.calc.barometricPressure),
        config_.calc.logGaugePressure ? correction.pressure
                                      : roundFloatDigits(liquidFactors_.pressureToPsi(calc_.averagePressure)),
        correction.temperature90,
        correction.baseDensity,
        correction.flowingDensity,
        perSecond(group.meterRootSum, group.flowSeconds),
        correction.ctl,
        correction.cpl,
        results_.swFactor,
        correction.densityUsed,
        correction.pressureUsed,
        correction.temperatureUsed,
        correction.meterCorrectionFactor,
    };
    LiquidAverageSet& set = volume_.logSet;
    // Every item must have its new value before addAll applies the weight to the set.
    for (size_t i = 0; i < LiquidAverageSet::count; ++i)
        set.items[i].SetValue(values[i]);
    set.addAll(weight);
}

void CsuAga7LiqApp::StoreCalcResults(const PeriodAmounts& amounts)
{
    SuMeterRun::StoreCalcResults(amounts);
    // Without flow the last period is cleared. This has to come before the volumes are copied, or
    // the registers would go on showing the earlier flow.
    if (data_.calcPeriod.previous.flowSeconds == 0) {
        results_.lastPeriod = {};
        results_.mass = results_.energy = 0;
    }
    const LiquidAmounts& period = results_.lastPeriod;
    const double volumes[] = {period.indicated, period.indicatedStandard, period.grossStandard, period.netStandard,
                              period.sw};
    std::ranges::copy(volumes, results_.volumes);
    results_.heatingValueByMass = Liquid().heatingValueByMass;
    results_.periodQuantity = calc_.uncorrectedVolume;
    results_.periodStandardVolume = amounts.volume;
    // A fixed 1 makes the supercompressibility register, its square root, read 1 as well.
    results_.fpvSquared = 1;
    Totals().periodMass = amounts.mass;
}

void CsuAga7LiqApp::ResetTotals(TotalsGroup group)
{
    SuMeterRun::ResetTotals(group);
    // The flag picks the current sums (false) or the previous ones (true); a null result means
    // there is nothing to clear.
    if (LiquidSecondExtension* sums = state_.second.of(group, false))
        *sums = {};
}

void CsuAga7LiqApp::ResetPrevTotals(TotalsGroup group)
{
    SuMeterRun::ResetPrevTotals(group);
    if (LiquidSecondExtension* sums = state_.second.of(group, true))
        *sums = {};
}

void CsuAga7LiqApp::RollTotals(TotalsGroup group)
{
    SuMeterRun::RollTotals(group);
    // Only the current pointer is tested, so of() must give both sets for a group or neither. The
    // current sums stay as they are until ResetTotals.
    if (LiquidSecondExtension* current = state_.second.of(group, false))
        *state_.second.of(group, true) = *current;
}

} // namespace qd
