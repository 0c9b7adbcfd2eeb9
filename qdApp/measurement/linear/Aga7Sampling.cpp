/*
 * Turns the pulses of each second into volume and rates. A second's pulses gather in meter_ until
 * the flow period is full; closing it settles what was measured and what is used, and the result
 * is added to the calculation period and the minute. The live rates are worked out every second
 * from the last closed flow period. UpdateMinuteRates closes the minute separately, told by
 * flowPeriodClosed_ that there is something new.
 */
#include "framework/Registers.h"
#include "measurement/IoPoints.h"
#include "measurement/linear/Aga7App.h"

namespace qd {
namespace {

/// The alarms that a flow period raises as a whole, and that stand through the seconds of the next.
constexpr std::pair<InputStatus, TubeAlarm> flowPeriodAlarms[] = {{InputStatus::BelowLowLimit, TubeAlarm::MeterLow},
                                                                  {InputStatus::AboveHighLimit, TubeAlarm::MeterHigh},
                                                                  {InputStatus::Failed, TubeAlarm::MeterFault},
                                                                  {InputStatus::Zero, TubeAlarm::NoFlow}};

void addValue(PreciseSampleSums& sums, Extremes& range, float value)
{
    // A value that is no number spoils the sums, which carries the failure on to the averages, but
    // it is kept out of the range so that the extremes stay usable.
    sums.all += value;
    sums.rootAll += signedRoot(value);
    if (std::isfinite(value))
        range.include(value);
}

/// A sum that is no number stays none, so that the calculation cannot take it for a low average.
void addAsFlowing(PreciseSampleSums& sums, const PreciseSampleSums& flowPeriod)
{
    // A flow period has flow as a whole or not at all, so all its seconds count as flowing seconds
    // in the larger group.
    sums.flowing += flowPeriod.all;
    sums.rootFlowing += flowPeriod.rootAll;
}

/// The totals of a group, its extra and its double sums.
struct GroupOf {
    PeriodTotals& totals;
    PeriodExtra& extra;
    PeriodSums& sums;
};

void addFlowPeriod(GroupOf group, const PeriodTotals& period, const PeriodExtra& periodExtra, const PeriodSums& sums)
{
    auto& [totals, extra, groupSums] = group;
    // Without flow, the flowing sums, flow seconds, volume and pulses are left out, while the
    // alarms, the sums over all seconds and the ranges below still take the period in.
    if (!period.alarms.has(TubeAlarm::NoFlow)) {
        addAsFlowing(groupSums.pressure, sums.pressure);
        addAsFlowing(groupSums.temperature, sums.temperature);
        totals.flowSeconds += period.flowSeconds;
        totals.meterSum += period.meterSum;
        totals.meterRootSum += period.meterRootSum;
    }
    totals.alarms.set(period.alarms);
    totals.addAllSeconds(period);
    groupSums.addAllSeconds(sums);
    totals.meterRange.include(static_cast<float>(period.meterRootSum));
    // The volume is judged per flow period, so a period of 60 s above the limit adds all its 60 s.
    if (period.alarms.has(TubeAlarm::MeterHigh))
        totals.meterHighSeconds += period.flowSeconds;
    if (period.alarms.has(TubeAlarm::MeterLow))
        totals.meterLowSeconds += period.flowSeconds;
    extra.liveDensity += periodExtra.liveDensity;
    extra.barometricPressure += periodExtra.barometricPressure;
}

} // namespace

void Caga7App::SampleInputs(LocalSeconds)
{
    if (Calculates(config_.calc.method))
        ProcessSecond();
    // Runs for any method, and after ProcessSecond, so that a flow period closed in this second
    // already sets the rate.
    SamplePulses();
}

void Caga7App::ProcessSecond()
{
    // The order below matters. Reading the pulses sets the meter fault that AccumulateSecond turns
    // into an alarm, and the closing second is added before RecalculateVolume rolls the totals, so
    // a flow period of 60 s holds 60 samples of pressure and temperature.
    const Flags<MeterOption> options = config_.calc.meterOptions;
    ReadTemperature(options.has(MeterOption::RtdInstalled), options.has(MeterOption::UseLiveTemperature));
    ReadStaticPressure(true, options.has(MeterOption::LinearUseLivePressure));
    IntegratePulses();
    UpdateHoldStatus(false);
    AccumulateSecond();
    if (meter_.periodComplete)
        RecalculateVolume();
}

float Caga7App::ReadPulseInput()
{
    return ReadMeterRegister(settings_.pulseSource);
}

float Caga7App::ReadMeterRegister(RegAddr source)
{
    // A null address means that no input is assigned and does not count as a fault. The fault flag
    // is renewed at each read, so it clears by itself once the register reads as a number again.
    const bool failed = !isNullRegAddr(source) && !readsAsNumber(source);
    data_.inputFaults.set(InputFault::Meter, failed);
    return failed ? 0 : regFloat(source);
}

float Caga7App::VolumePerPulse(float)
{
    // With a K factor of 4 pulses per volume, one pulse is 1 / 4 = 0.25; otherwise the factor
    // already is the volume of a pulse.
    return config_.options.has(TubeOption::PulsesPerVolume) ? 1 / settings_.kFactor : settings_.kFactor;
}

Caga7App::MeterSecond Caga7App::ReadMeterSecond()
{
    const float reading = ReadPulseInput();
    const float perPulse = VolumePerPulse(reading);
    // The register is read even when no flow is in force, so its fault status stays current; the
    // pulses are then dropped and the volume with them.
    const float pulses = IsNoFlowActive() ? 0 : reading;
    return {pulses, perPulse * pulses};
}

void Caga7App::IntegratePulses()
{
    const auto [pulses, ofSecond] = ReadMeterSecond();
    const float volume = meter_.openVolume + ofSecond;

    // Pulses or a K factor that are no number cost this one second.
    if (std::isfinite(volume) && std::isfinite(meter_.openPulses + pulses)) {
        meter_.openPulses += pulses;
        meter_.openVolume = volume;
    } else {
        data_.flowPeriod.current.alarms.set(TubeAlarm::CalculationError);
    }
    // A second counts even if its pulses were dropped. The comparison is not for equality because
    // the flow period can be shortened while one is open: at 45 s open and a new length of 30 s,
    // the next second closes it.
    meter_.periodComplete = ++meter_.openSeconds >= settings_.flowPeriod;
}

void Caga7App::AccumulateSecond()
{
    Flags<TubeAlarm> alarms = CommonAlarms();
    for (const auto& [status, alarm] : flowPeriodAlarms)
        alarms.set(data_.flowPeriod.previous.alarms & alarm);
    // Overrides what the loop carried over, since the fault is known second by second and need not
    // wait for the flow period to close.
    alarms.set(TubeAlarm::MeterFault, data_.inputFaults.has(InputFault::Meter));
    data_.alarms = data_.latchedAlarms = alarms;

    // In this group every second counts as one with flow; whether there was any shows when it closes.
    PeriodTotals& period = data_.flowPeriod.current;
    ++period.flowSeconds;
    period.alarms.set(alarms);
    // What a failure froze gives way to the fixed value, where that is to stand in.
    const auto used = [this](const auto& input, TubeOption fixedOnError) {
        return data_.inputFailureHold && config_.options.has(fixedOnError) ? input.value : input.held;
    };
    PeriodSums& sums = sums_.flowPeriod.current;
    addValue(sums.pressure, period.pressureRange, used(data_.pressure, TubeOption::FixedPressureOnError));
    addValue(sums.temperature, period.temperatureRange, used(data_.temperature, TubeOption::FixedTemperatureOnError));
    period.pressureHighSeconds += alarms.has(TubeAlarm::PressureHigh);
    period.pressureLowSeconds += alarms.has(TubeAlarm::PressureLow);
    period.temperatureHighSeconds += alarms.has(TubeAlarm::TemperatureHigh);
    period.temperatureLowSeconds += alarms.has(TubeAlarm::TemperatureLow);

    PeriodExtra& extra = data_.flowPeriodExtra.current;
    extra.barometricPressure += finiteOrZero(config_.calc.barometricPressure);
    if (const RegAddr input = config_.density.liveInput; !isNullRegAddr(input))
        extra.liveDensity += regFloat(input);
}

void Caga7App::RecalculateVolume()
{
    // Closing comes first because it settles the used volume, pulses and status that the totals
    // are filled from. The flag is left for UpdateMinuteRates to take and clear.
    CloseFlowPeriod();
    AccumulateFlowPeriod();
    flowPeriodClosed_ = true;
}

void Caga7App::CloseFlowPeriod()
{
    // The exchanges empty the open sums in the same step, so the next second starts a new flow
    // period.
    const u16 seconds = meter_.seconds.measured = std::exchange(meter_.openSeconds, 0);
    const float volume = meter_.volume.measured = std::exchange(meter_.openVolume, 0.0f);
    const float pulses = meter_.pulses.measured = std::exchange(meter_.openPulses, 0.0f);

    // Usually 1. It differs when the length was changed with a period open: 46 s closed against a
    // new length of 30 s gives 1.53, and the volume limits are stretched alike.
    const float share = perSecond(static_cast<float>(seconds), settings_.flowPeriod);
    const Flags<InputStatus> status = meter_.status.measured = FlowPeriodStatus(pulses, volume, share);

    if (!data_.holdAnalogValues) {
        meter_.status.used = status;
        meter_.volume.used = volume;
        meter_.pulses.used = pulses;
    } else if (meter_.seconds.used != seconds) {
        // The flow goes on as it was before the hold.
        const float stretch = static_cast<float>(seconds) / std::max<u16>(meter_.seconds.used, 1);
        meter_.volume.used *= stretch;
        meter_.pulses.used *= stretch;
    }
    // Set last, since the stretch above needs the length that the held amounts belong to.
    meter_.seconds.used = seconds;
}

Flags<InputStatus> Caga7App::FlowPeriodStatus(float pulses, float volume, float share) const
{
    const Extremes limits = FlowPeriodLimits();
    Flags<InputStatus> status;
    // The comparisons are strict, so a volume right at a limit raises nothing. With a low limit of
    // 10 and half a period, the alarm starts below 5.
    status.set(InputStatus::Zero, pulses == 0);
    status.set(InputStatus::AboveHighLimit, volume > limits.max * share);
    status.set(InputStatus::BelowLowLimit, volume < limits.min * share);
    return status;
}

void Caga7App::AccumulateFlowPeriod()
{
    // The roll hands the finished period to previous before the reset clears current; everything
    // below works on previous.
    RollTotals(TotalsGroup::FlowPeriod);
    ResetTotals(TotalsGroup::FlowPeriod);

    PeriodTotals& period = data_.flowPeriod.previous;
    for (const auto& [status, alarm] : flowPeriodAlarms)
        period.alarms.set(alarm, meter_.status.used.has(status));
    period.meterSum = meter_.volume.used;
    period.meterRootSum = meter_.pulses.used;
    const PeriodSums& sums = sums_.flowPeriod.previous;
    // AccumulateSecond counts each second of this group as flowing, so this averages over the
    // whole flow period, with or without pulses.
    data_.pressure.flowPeriodAverage = static_cast<float>(perSecond(sums.pressure.all, period.flowSeconds));
    data_.temperature.flowPeriodAverage = static_cast<float>(perSecond(sums.temperature.all, period.flowSeconds));

    if (!period.alarms.has(TubeAlarm::NoFlow))
        data_.flowTimes.calcPeriodSeconds.current += period.flowSeconds;
    const PeriodExtra& periodExtra = data_.flowPeriodExtra.previous;
    addFlowPeriod({data_.calcPeriod.current, data_.calcPeriodExtra.current, sums_.calcPeriod.current}, period,
                  periodExtra, sums);
    addFlowPeriod({data_.minute.current, data_.minuteExtra.current, sums_.minute.current}, period, periodExtra, sums);
    AccumulateExtraTotals();
}

void Caga7App::SamplePulses()
{
    const PeriodTotals& period = data_.flowPeriod.previous;
    const Aga7Units& units = Units();
    TubeCalcState& state = data_.calc;
    FlowOfSecond& flow = data_.flow;

    // The last closed flow period gives the rate, so it holds steady until the next one closes.
    // The corrected rate builds on it with the cPrime of the latest calculation.
    state.uncorrectedRate = static_cast<float>(perSecond(period.meterSum * units.uncorrectedRate, period.flowSeconds));
    flow.rate = state.correctedRate = static_cast<float>(state.uncorrectedRate * units.correctedRate * state.cPrime);
    // Cleared first, so that a limit no longer exceeded drops out of the status at once.
    flow.status = {};
    flow.status.set(InputStatus::AboveHighLimit, flow.rate > config_.rateHighLimit);
    flow.status.set(InputStatus::BelowLowLimit, flow.rate < config_.rateLowLimit);
    UpdateDerivedRates();
}

void Caga7App::UpdateDerivedRates()
{
    FlowOfSecond& flow = data_.flow;
    flow.thousandsPerDay = flow.rate * thousandsPerDayPerHourly;
    flow.energyRate = static_cast<float>(flow.rate * calc_.heatingValue * perThousand);
    data_.masses.massRate = flow.rate * volumeState_.baseDensity;
}

void Caga7App::UpdateMinuteRates()
{
    // Without a newly closed flow period the minute stays open and its seconds run on. With a flow
    // period of 300 s and a call every minute, four calls in five return here.
    if (!std::exchange(flowPeriodClosed_, false))
        return;
    data_.minuteSeconds.restart();
    RollTotals(TotalsGroup::Minute);
    ResetTotals(TotalsGroup::Minute);

    PeriodTotals& minute = data_.minute.previous;
    const double volume = minute.meterSum * Units().correctedVolume * data_.calc.cPrime;
    // A result that is no usable quantity counts as 0, so one bad minute cannot spoil the running
    // total below.
    minute.volume = isQuantity(volume) ? volume : 0;
    data_.minuteVolumeTotal += minute.volume * Units().totalVolume;
}

} // namespace qd
