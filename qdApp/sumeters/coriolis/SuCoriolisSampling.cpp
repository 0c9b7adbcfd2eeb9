#include "framework/Registers.h"
#include "qdCommon/Logs.h"
#include "qdCommon/Time.h"
#include "sumeters/coriolis/SuCoriolisApp.h"

#include <fmt/format.h>

namespace qd {

using namespace CoriolisRegister;

namespace {

/// The methods that stand for a linear meter's calculation.
constexpr u8 alsoLinear = 15;

} // namespace

bool CsuCoriolisApp::Calculates(CalcMethod method) const
{
    return method == CalcMethod::Aga7 || static_cast<u8>(method) == alsoLinear;
}

float CsuCoriolisApp::VolumePerPulse(float pulses)
{
    return su_.kFactors.SelectKFactor(pulses, settings_.kFactor);
}

bool CsuCoriolisApp::UsesSerialLink() const
{
    return Device().word(CoriolisRegister::useSerialLink) != 0;
}

MassSource CsuCoriolisApp::FindMassSource() const
{
    if (su_.flowRegister == RegAddr{})
        return MassSource::Pulses;
    if (!Device().present())
        return MassSource::NoInterface;
    return UsesSerialLink() ? MassSource::Interface : MassSource::SerialLinkOff;
}

void CsuCoriolisApp::NoteMassSource(MassSource source)
{
    if (source == massSource_)
        return;
    massSource_ = source;
    const u8 interface = su_.flowRegister.app;
    if (source == MassSource::NoInterface)
        writeSystemLog(
            fmt::format("Coriolis run {}: 35.0 names no Coriolis interface; it counts pulses of 4.3", Slot()));
    else if (source == MassSource::SerialLinkOff)
        writeSystemLog(fmt::format("Coriolis run {}: {} (serial link) is 0; it counts pulses of 4.3", Slot(),
                                   formatDottedAddress(useSerialLink.next(wordsPerDevice * su_.device).in(interface))));
}

/// Through the serial link the flow register holds the mass of the second, in kg, and no pulses come.
CsuCoriolisApp::MeterSecond CsuCoriolisApp::ReadMeterSecond()
{
    NoteMassSource(FindMassSource());
    const bool serialLink = massSource_ == MassSource::Interface;
    coriolis_.flowValue = regFloat(su_.flowRegister);
    if (serialLink)
        return {0, coriolis_.flowValue};
    return Caga7App::ReadMeterSecond();
}

/// Through the serial link only a flow period that brought no mass at all is one without flow: a last second of 0 is
/// not enough, for the mass of the seconds before it would be lost. A high limit of 0 is no limit.
Flags<InputStatus> CsuCoriolisApp::FlowPeriodStatus(float pulses, float mass, float share) const
{
    const Extremes limits = FlowPeriodLimits();
    Flags<InputStatus> status;
    status.set(InputStatus::Zero, UsesSerialLink() ? mass == 0 : pulses == 0);
    status.set(InputStatus::AboveHighLimit, limits.max > 0 && mass > limits.max * share);
    status.set(InputStatus::BelowLowLimit, mass < limits.min * share);
    return status;
}

void CsuCoriolisApp::AccumulateSecond()
{
    Sums().flowPeriod.current.barometricPressure += finiteOrZero(config_.calc.barometricPressure);
    Caga7App::AccumulateSecond();
}

void CsuCoriolisApp::AccumulateExtraTotals()
{
    SuSums& sums = Sums();
    sums.calcPeriod.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
    sums.minute.current.barometricPressure += sums.flowPeriod.previous.barometricPressure;
}

/// The limits of the rate are volumes at base conditions an hour, so the mass goes through the last base density.
void CsuCoriolisApp::SamplePulses()
{
    const float kilogramsPerHour = perSecond(meter_.volume.measured * secondsPerHour, meter_.seconds.measured);
    coriolis_.flowPeriodRate = kilogramsPerHour;

    const double kgPerM3 = coriolisFactors_.toDensity.back(volumeState_.baseDensity);
    const double rate = kgPerM3 > 0 ? kilogramsPerHour / kgPerM3 * coriolisFactors_.toRate : 0;
    FlowOfSecond& flow = data_.flow;
    flow.status = {};
    flow.status.set(InputStatus::AboveHighLimit, rate > config_.rateHighLimit);
    flow.status.set(InputStatus::BelowLowLimit, rate < config_.rateLowLimit);
}

} // namespace qd
