#include "framework/Registers.h"
#include "measurement/IoPoints.h"
#include "measurement/orifice/Aga3App.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

/// The values with which a second enters the sums.
struct Sample {
    float pressure;
    float temperature;
    float dp;
    float extension;
    Flags<TubeAlarm> alarms;
};

void addValue(PreciseSampleSums& sums, float value, bool flowing, bool withRootOfAll)
{
    const double root = signedRoot(value);
    sums.all += value;
    if (withRootOfAll)
        sums.rootAll += root;
    if (flowing) {
        sums.flowing += value;
        sums.rootFlowing += root;
    }
}

void addSecond(PeriodTotals& totals, PeriodSums& sums, const Sample& sample, bool withRootOfAll)
{
    const bool flowing = !sample.alarms.has(TubeAlarm::NoFlow);
    totals.alarms.set(sample.alarms);
    addValue(sums.pressure, sample.pressure, flowing, withRootOfAll);
    addValue(sums.temperature, sample.temperature, flowing, withRootOfAll);
    totals.pressureRange.include(sample.pressure);
    totals.temperatureRange.include(sample.temperature);
    totals.meterRange.include(sample.dp);
    if (!flowing)
        return;
    ++totals.flowSeconds;
    sums.extension += sample.extension;
    totals.meterSum += sample.dp;
    totals.meterRootSum += signedRoot(sample.dp);
}

void countAlarmSeconds(PeriodTotals& totals, Flags<TubeAlarm> alarms)
{
    totals.backFlowSeconds += alarms.has(TubeAlarm::BackFlow);
    totals.pressureHighSeconds += alarms.has(TubeAlarm::PressureHigh);
    totals.pressureLowSeconds += alarms.has(TubeAlarm::PressureLow);
    totals.temperatureHighSeconds += alarms.has(TubeAlarm::TemperatureHigh);
    totals.temperatureLowSeconds += alarms.has(TubeAlarm::TemperatureLow);
    totals.meterHighSeconds += alarms.has(TubeAlarm::MeterHigh);
    totals.meterLowSeconds += alarms.has(TubeAlarm::MeterLow);
}

} // namespace

bool Caga3App::Calculates(CalcMethod method) const
{
    using enum CalcMethod;
    return method == Aga3_1985 || method == Aga3_1992 || method == Aga3_2012 || method == Iso5167;
}

void Caga3App::SampleInputs(LocalSeconds)
{
    const TubeCalcSettings& calc = config_.calc;
    if (!Calculates(calc.method))
        return;

    ReadTemperature(calc.meterOptions.has(MeterOption::RtdInstalled),
                    calc.meterOptions.has(MeterOption::UseLiveTemperature));
    ReadDiffPressure();
    ReadStaticPressure(true, true);
    data_.pressure.value += TapCorrection(meter_.dp);

    UpdateHoldStatus(!meter_.dpStatus.has(InputStatus::Valid));
    UpdateFlowRate();
    UpdateDerivedRates();
    ReadSecondInputs();
}

StatusFloat Caga3App::ReadDpSource()
{
    return readInputSource(settings_.dpSource);
}

void Caga3App::ReadDiffPressure()
{
    const StatusFloat reading = isNullRegAddr(settings_.dpSource) ? StatusFloat{0, StatusFloat::good} : ReadDpSource();
    const float dp = reading.isGood() ? ConvertReading(TubeInput::Primary, reading.value) : reading.value;
    const bool disowned = !reading.isGood() || (reading.status & sourceFailed);
    const bool failed = (reading.status & sourceFailed) || !std::isfinite(dp);
    const auto isCutOff = [this] { return meter_.dp < settings_.dpZeroCutoff || !(meter_.dp > 0); };
    meter_.dp = finiteOrZero(dp);
    // As with the static pressure: until the failure hold begins, and so for the hold itself, a differential that
    // its source disowns gives way to the last good one, and the line flows on at the rate before the failure. One
    // that is no number, from a source that stands by it, is no reading of any device and counts no flow.
    if (disowned)
        meter_.dp = finiteOrZero(meter_.lastGoodDp);
    else if (std::isfinite(dp))
        meter_.lastGoodDp = meter_.dp;
    data_.inputFaults.set(InputFault::Meter, failed);

    Flags<InputStatus>& status = meter_.dpStatus;
    const bool wasOverRange = status.has(InputStatus::OverRange);
    status = {};
    status.set(InputStatus::Valid, reading.isGood());
    status.set(InputStatus::Failed, failed);
    status.set(InputStatus::AboveHighLimit, dp > settings_.dpHighLimit);
    status.set(InputStatus::BelowLowLimit, dp < settings_.dpLowLimit);
    status.set(InputStatus::BackFlow, dp < settings_.backFlowDp);
    MarkOverRange(TubeInput::Primary, settings_.dpSource, reading, status, wasOverRange);
    if (isCutOff() && !data_.holdAnalogValues)
        meter_.dp = 0;

    SubstituteDpOutOfRange();
    status.set(InputStatus::Zero, isCutOff());
    if (!data_.holdAnalogValues)
        meter_.heldDp = meter_.dp;
}

float Caga3App::TapCorrection(float dp) const
{
    // The method of 1985 has an expansion factor for either tap; the later ones need the pressure upstream.
    if (Uses1985() || config_.calc.options1992.has(Option1992::UpstreamTap))
        return 0;
    return Units().tapCorrection(dp);
}

float Caga3App::Extension() const
{
    return ExtensionOf(meter_.dp, data_.pressure.value, data_.temperature.value);
}

float Caga3App::ExtensionOf(float dp, float pressure, float temperature) const
{
    if (Uses1985())
        return std::sqrt(dp * pressure);
    const EquationUnits& units = Units();
    return std::sqrt(units.extensionPressure(pressure) * (units.dp(dp) / units.absoluteTemperature(temperature)));
}

void Caga3App::UpdateFlowRate()
{
    FlowOfSecond& flow = data_.flow;
    const bool stopped = (data_.pressure.status | meter_.dpStatus).has(InputStatus::Zero) || IsNoFlowActive();
    const float extension = stopped ? 0 : Extension();
    // Inputs that have no root cost this one second, not the whole calculation period.
    const bool unusable = !std::isfinite(extension);

    flow.extension = finiteOrZero(extension);
    flow.rate = finiteOrZero(data_.calc.cPrime * flow.extension);
    flow.status = {};
    flow.status.set(InputStatus::Zero, stopped || unusable);
    flow.status.set(InputStatus::Failed, unusable);
    flow.status.set(InputStatus::AboveHighLimit, flow.rate > config_.rateHighLimit);
    flow.status.set(InputStatus::BelowLowLimit, flow.rate < config_.rateLowLimit);
}

void Caga3App::UpdateDerivedRates()
{
    FlowOfSecond& flow = data_.flow;
    flow.thousandsPerDay = flow.rate * thousandsPerDayPerHourly;
    flow.energyRate = flow.rate * calc_.heatingValue * 0.001f;
    data_.masses.massRate = flow.rate * volumeState_.baseDensity;
}

Flags<TubeAlarm> Caga3App::AlarmsOfSecond() const
{
    Flags<TubeAlarm> alarms = CommonAlarms();
    alarms.set(TubeAlarm::MeterLow, meter_.dpStatus.has(InputStatus::BelowLowLimit));
    alarms.set(TubeAlarm::MeterHigh, meter_.dpStatus.has({InputStatus::AboveHighLimit, InputStatus::OverRange}));
    alarms.set(TubeAlarm::MeterFault, meter_.dpStatus.has(InputStatus::Failed));
    alarms.set(TubeAlarm::BackFlow, meter_.dpStatus.has(InputStatus::BackFlow));
    alarms.set(TubeAlarm::CalculationError, data_.flow.status.has(InputStatus::Failed));
    return alarms;
}

void Caga3App::ReadSecondInputs()
{
    const Flags<TubeAlarm> alarms = AlarmsOfSecond();
    if (data_.holdAnalogValues || data_.inputFailureHold) {
        data_.alarms.clear(TubeAlarm::LiveDuringHold);
        data_.alarms.set(alarms & TubeAlarm::LiveDuringHold);
    } else {
        data_.alarms = alarms;
        meter_.heldDp = meter_.dp;
        data_.pressure.held = data_.pressure.value;
        data_.temperature.held = data_.temperature.asRead;
        data_.flow.heldExtension = data_.flow.extension;
    }

    const Sample sample{finiteOrZero(data_.pressure.held), finiteOrZero(data_.temperature.held),
                        finiteOrZero(meter_.heldDp), data_.flow.heldExtension, data_.alarms};
    addSecond(data_.minute.current, sums_.minute.current, sample, false);
    addSecond(data_.calcPeriod.current, sums_.calcPeriod.current, sample, true);
    countAlarmSeconds(data_.calcPeriod.current, sample.alarms);

    PeriodExtra& extra = data_.calcPeriodExtra.current;
    extra.barometricPressure += finiteOrZero(config_.calc.barometricPressure);
    if (const RegAddr input = config_.density.liveInput; !isNullRegAddr(input))
        extra.liveDensity += regFloat(input);
}

double Caga3App::CloseMinute()
{
    data_.minuteSeconds.restart();
    RollTotals(TotalsGroup::Minute);
    ResetTotals(TotalsGroup::Minute);
    return finiteOrZero(sums_.minute.previous.extension * data_.calc.cPrime * hoursPerSecond);
}

void Caga3App::UpdateMinuteRates()
{
    const double volume = CloseMinute();
    data_.flow.lastMinuteRate = static_cast<float>(perSecond(volume * secondsPerHour, data_.minuteSeconds.previous));
    data_.minuteVolumeTotal += volume * perThousand;
}

} // namespace qd
