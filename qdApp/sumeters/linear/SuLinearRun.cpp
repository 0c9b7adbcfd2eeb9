/*
 * Converts the K factors when their units row changes, and carries the barometric pressure from
 * the sum of each second into the sums of the calculation period and the minute.
 */
#include "sumeters/linear/SuLinearRun.h"

namespace qd {

void SuLinearRun::FollowUnitsRow(u32 row, const UnitsRow& before)
{
    SuMeterRun::FollowUnitsRow(row, before);
    if (row == SuRow::kFactor)
        KFactorTable().followRow(before, GetUnitsRow(row), settings_.kFactor);
}

void SuLinearRun::AccumulateSecond()
{
    Sums().flowPeriod.current.barometricPressure += finiteOrZero(config_.calc.barometricPressure);
    Caga7App::AccumulateSecond();
}

void SuLinearRun::AccumulateExtraTotals()
{
    // Reads the previous flow period, so that period must have been closed already.
    SuSums& sums = Sums();
    sums.calcPeriod.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
    sums.minute.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
}

} // namespace qd
