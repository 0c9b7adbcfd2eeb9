#include "sumeters/linear/SuLinearRun.h"

#include <cmath>

namespace qd {

void SuLinearRun::FollowUnitsRow(u32 row, const UnitsRow& before)
{
    SuMeterRun::FollowUnitsRow(row, before);
    constexpr u16 pulseFlags = UnitFlag::perPulse | UnitFlag::pulsesFirst;
    const UnitsRow now = GetUnitsRow(row);
    const bool pulsesFirst = now.flags & UnitFlag::pulsesFirst;
    if (row != SuRow::kFactor || classOf(now) != classOf(before) ||
        pulsesFirst != bool(before.flags & UnitFlag::pulsesFirst))
        return;
    const auto quantity = [](const UnitsRow& of) {
        return Unit{of.unitCode, static_cast<u16>(of.flags & ~pulseFlags)};
    };
    const double scale = cSuBaseApp::ConvertUnits(1, classOf(now), quantity(before), quantity(now));
    // A quantity a pulse goes by the scale, pulses a quantity against it.
    const double factor = pulsesFirst ? 1 / scale : scale;
    if (!std::isfinite(factor) || !(factor > 0))
        return;
    const auto follow = [factor](float& kFactor) { kFactor = static_cast<float>(kFactor * factor); };
    follow(settings_.kFactor);
    MultiKFactorTable& table = KFactorTable();
    for (KFactorCurve* curve : {&table.active, &table.pending})
        for (KFactorPoint& point : curve->points) {
            float kFactor = point.kFactor;
            follow(kFactor);
            point.kFactor = kFactor;
        }
    saveNeeded_ = true;
}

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
