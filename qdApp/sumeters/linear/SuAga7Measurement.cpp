/*
 * Turns pulses into volume with the selected K factor, adds each period's amounts to the log and
 * running totals, and keeps the results for registers and records. The uncorrected total is the
 * closed periods' total plus the open log period, and CheckContractDay adds an ended period to the
 * closed total.
 */
#include "sumeters/linear/SuAga7App.h"

namespace qd {

float CsuAga7App::VolumePerPulse(float pulses)
{
    return static_cast<float>(uncorrected_.ofKFactor * su_.kFactors.SelectKFactor(pulses, settings_.kFactor));
}

bool CsuAga7App::AcceptsFailed(const FlowingCompressibility&)
{
    data_.calc.status.set(CalcStateBit::Error);
    return false;
}

void CsuAga7App::AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume)
{
    AddAmountsToLogPeriod(amounts);
    AddAmountsToTotals(amounts, factors_.periodToTotal);

    TubeCalcState& totals = data_.calc;
    // The assignment yields the new sum, so the total is recomputed, not increased: closed 100 and
    // an open sum of 5, then 10, give 105, then 110 at factors of 1.
    const double ofLogPeriod = data_.logPeriod.current.meterSum += uncorrectedVolume * uncorrected_.periodToLog;
    // From the closed periods' total, which register 7.14 sets to the meter's index.
    totals.accumulatedVolume.uncorrected = totals.closedVolume.uncorrected + ofLogPeriod * uncorrected_.logToTotal;
    totals.todayVolume.uncorrected += uncorrectedVolume * uncorrected_.periodToTotal;
}

void CsuAga7App::StoreCalcResults(const PeriodAmounts& amounts)
{
    SuMeterRun::StoreCalcResults(amounts);
    state_.baseZ = calc_.baseZ;
    state_.flowingZ = calc_.flowingZ;
    state_.heatingValueByMass = su_.heatingValueByMass;
    state_.amounts = {calc_.uncorrectedVolume, amounts.volume, amounts.energy, amounts.mass};
    state_.baseDensity = volumeState_.baseDensity;
    state_.flowingDensity = volumeState_.flowingDensity;
    state_.totals.periodMass = amounts.mass;
}

float CsuAga7App::RecordMeterValue(TotalsGroup group) const
{
    return static_cast<float>(group == TotalsGroup::Day
                                  ? perSecond(data_.day.current.meterRootSum, data_.daySeconds.current)
                                  : perSecond(data_.logPeriod.previous.meterRootSum, data_.logSeconds.previous));
}

bool CsuAga7App::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    // Reads the previous log period, so the roll must come first; otherwise the period just ended
    // would be missing from the closed total.
    if (!noAccumulate)
        data_.calc.closedVolume.uncorrected += data_.logPeriod.previous.meterSum * uncorrected_.logToTotal;
    return SuMeterRun::CheckContractDay(daily, percentFactor, noAccumulate);
}

} // namespace qd
