#include "sumeters/linear/SuLinearRun.h"

namespace qd {

void SuLinearRun::AccumulateSecond()
{
    Sums().flowPeriod.current.barometricPressure += finiteOrZero(config_.calc.barometricPressure);
    Caga7App::AccumulateSecond();
}

void SuLinearRun::AccumulateExtraTotals()
{
    SuSums& sums = Sums();
    sums.calcPeriod.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
    sums.minute.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
}

void SuLinearRun::UpdateRunningTotal()
{
    Caga7App::UpdateRunningTotal();
    AddBarometricPressureToLogPeriod();
}

} // namespace qd
