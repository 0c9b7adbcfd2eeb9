/*
 * Lets a meter class measure and report in the units chosen in its units table. The table is
 * loaded before the meter starts, and the factors derived from it serve the inputs, amounts, rates
 * and records, so they must be refreshed whenever the table changes. A calculation period adds its
 * amounts and densities to the log period; the closed log period goes into the day and the closed
 * totals, and both give their records a tail. The seconds stay in the base's `data_` while the
 * sums lie in `Sums()`, so the two have to be rolled and reset together.
 */
#pragma once

#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/ConfigRecords.h"
#include "measurement/IoPoints.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"
#include "sumeters/SuMeterRun.h"

#include <algorithm>
#include <cstring>
#include <fmt/core.h>

/// \file
/// The members of `SuMeterRun`, for the one source file that says `template class SuMeterRun<...>;` of a meter class.

namespace qd {

template <class Meter>
SuMeterRun<Meter>::SuMeterRun(const AppSetup& setup, AppType type, u16 version, std::string_view internalName)
    : Meter(setup, type, version, internalName)
{
    // The record sizes must have room for the tails that `AccumulateDaily` and `FillDailyAverages`
    // attach later.
    this->logFormat_ = {suLogRecordSize, 1};
    this->dailyFormat_ = {suDailyRecordSize, 1};
}

template <class Meter>
void SuMeterRun<Meter>::SaveToCold()
{
    if (this->AppDir().empty())
        return;
    Meter::SaveToCold();
    saveToCold(this->AppDir(), "*.usf");
}

template <class Meter>
void SuMeterRun<Meter>::ResetData()
{
    this->ResetMeasurementData();
    // There may be no gas factors object yet; one that exists takes on the new units after the
    // measurement data are reset.
    if (this->gasFactors_)
        this->gasFactors_->FollowOwnerUnits();
}

template <class Meter>
void SuMeterRun<Meter>::PrepareMeterBlocks()
{
    Meter::PrepareMeterBlocks();
    // The table has to be in place before the factors are taken from it; in the reverse order they
    // would belong to whatever the table held before.
    this->LoadUnitsFile();
    UpdateUnitFactors();
}

template <class Meter>
void SuMeterRun<Meter>::StartMeter(bool configured)
{
    Meter::StartMeter(configured);
    ApplyUnits();
    // From the default: Tube.CFG may have loaded without the meter's file, with a density in the run's unit already.
    if (!configured)
        config_.density.userBaseDensity = this->ConvertToRow(defaultTubeConfig().density.userBaseDensity,
                                                             UnitClass::Density, {UnitCode::lbmPerFt3}, SuRow::density);
    this->gasFactors_->PushUnitCodes();
    this->saveNeeded_ = true;
    // Whatever register 0.10 said: the units table stands for it.
    config_.calc.unitSystem = EquationSystem();
    config_.calc.unitVariant = static_cast<u8>(EquationSystem());
}

template <class Meter>
void SuMeterRun<Meter>::ApplyUnits()
{
    // Comes before the sources are told, so that a reading taken afterwards finds factors for the
    // new units.
    UpdateUnitFactors();
    // A run by pulses or by mass has no differential pressure whose source would take its unit.
    const MeterKind kind = config_.calc.meterKind;
    const bool hasDifferential = kind != MeterKind::Linear && kind != MeterKind::Coriolis;
    // The sources are told whether or not their code changed, since nothing here knows which rows
    // of a replaced table differ.
    for (const u8 row : {SuRow::temperature, SuRow::differentialPressure, SuRow::staticPressure})
        if (row != SuRow::differentialPressure || hasDifferential)
            this->OnUnitCodeChanged(row, this->GetUnitsRow(row).unitCode);
}

// Built afresh at each call, because the row of the heating value depends on its present basis.
// The sums and averages of the heating value stand beside the latest value, so that a running
// average does not mix two units. Each pointer must lead to a float, as `FollowUnitsRow` copies
// just that many bytes. A setting missing here keeps its number, and so changes its meaning, when
// its row changes.
template <class Meter>
auto SuMeterRun<Meter>::SettingsInUnits() -> std::vector<SettingInUnits>
{
    using namespace SuRow;
    TubeCalcSettings& calc = config_.calc;
    return {
        {length, &calc.orificeDiameter},
        {length, &calc.pipeDiameter},
        {staticPressure, &calc.basePressure},
        {staticPressure, &config_.pressure.fixed},
        {staticPressure, &config_.pressure.lowLimit},
        {staticPressure, &config_.pressure.highLimit},
        {staticPressure, &data_.pressure.lastGood}, // what a failure measures at
        {barometricPressure, &calc.barometricPressure},
        {temperature, &calc.baseTemperature},
        {temperature, &config_.temperature.fixed},
        {temperature, &config_.temperature.lowLimit},
        {temperature, &config_.temperature.highLimit},
        {expansion, &calc.orificeExpansion},
        {expansion, &calc.pipeExpansion},
        {rate, &config_.rateLowLimit},
        {rate, &config_.rateHighLimit},
        {viscosity, &config_.analysis[AnalysisItem::Viscosity]},
        {density, &config_.density.userBaseDensity},
        {density, &config_.density.userFlowingDensity},
        {HeatingValueIsByMass() ? heatingValueMass : heatingValueVolume, &config_.analysis[AnalysisItem::HeatingValue]},
        {HeatingValueIsByMass() ? heatingValueMass : heatingValueVolume,
         &data_.live.latest[AnalysisItem::HeatingValue]},
        {HeatingValueIsByMass() ? heatingValueMass : heatingValueVolume, &data_.live.sums[AnalysisItem::HeatingValue]},
        {HeatingValueIsByMass() ? heatingValueMass : heatingValueVolume,
         &data_.live.copiedSums[AnalysisItem::HeatingValue]},
        {HeatingValueIsByMass() ? heatingValueMass : heatingValueVolume,
         &data_.live.averages[AnalysisItem::HeatingValue]},
        {setPointVolume, &config_.contacts[0].volumeSetPoint},
        {setPointVolume, &config_.contacts[1].volumeSetPoint}};
}

// Runs after the row has been replaced: `before` is the old row, and the table holds the new one.
// When a row goes from degF to degC, a setting of 60 becomes (60 - 32) * 5 / 9 = 15.56 and stays
// the same temperature. Nothing is converted between two classes, a change that `RefusedUnit`
// turns down for rows with settings.
template <class Meter>
void SuMeterRun<Meter>::FollowUnitsRow(u32 row, const UnitsRow& before)
{
    this->NoteUnitsRowChange(row, before);
    const UnitsRow now = this->GetUnitsRow(row);
    if (classOf(now) != classOf(before))
        return;
    const UnitScale scale = scaleBetween(classOf(now), unitOf(before), unitOf(now));
    for (const SettingInUnits& setting : SettingsInUnits()) {
        float value;
        std::memcpy(&value, setting.value, sizeof value);
        value = scale(value);
        // A result that is not finite is dropped, and the setting keeps its old number.
        if (setting.row == row && std::isfinite(value))
            std::memcpy(setting.value, &value, sizeof value);
    }
    this->saveNeeded_ = true;
}

template <class Meter>
std::optional<std::string> SuMeterRun<Meter>::RefusedUnit(u32 row, const UnitsRow& to)
{
    if (auto reason = Meter::RefusedUnit(row, to))
        return reason;
    // This is asked before the change, while the table still has the old row. A row without
    // settings may change its class as far as this check goes.
    const bool holdsSettings = std::ranges::any_of(SettingsInUnits(), [row](auto& s) { return s.row == row; });
    if (holdsSettings && classOf(to) != classOf(this->GetUnitsRow(row)))
        return fmt::format("its settings cannot be converted from class {} to class {}",
                           this->GetUnitsRow(row).unitClass, to.unitClass);
    return std::nullopt;
}

template <class Meter>
StatusFloat SuMeterRun<Meter>::ReadSource(TubeInput input, RegAddr source)
{
    // An input other than pressure is read in the unit of the temperature row.
    const u8 row = input == TubeInput::Pressure ? SuRow::staticPressure : SuRow::temperature;
    return readInUnitOf(source, this->GetUnitsRow(row));
}

template <class Meter>
float SuMeterRun<Meter>::ConvertReading(TubeInput input, float value)
{
    const UnitScale& scale = input == TubeInput::Primary    ? factors_.dpSource
                             : input == TubeInput::Pressure ? factors_.pressureSource
                                                            : factors_.temperatureSource;
    const float converted = scale(value);
    // A value that the scale leaves alone is returned without a look at its source. One from an
    // I/O app register is passed on unconverted.
    return converted == value || isIoAppRegister(this->InputSource(input)) ? value : converted;
}

template <class Meter>
Extremes SuMeterRun<Meter>::GetLimitTable() const
{
    // One range in four units, indexed by the unit code: -300 degF is (-300 - 32) * 5 / 9 =
    // -184.44 degC, or -300 + 459.67 = 159.67 on the Rankine scale. A code past the table takes
    // the degF pair instead of reading beyond the end.
    static constexpr Extremes byUnitCode[] = {
        {-184.44444f, 593.33f}, {-300, 1100}, {159.67f, 1559.67f}, {88.70556f, 866.48f}};
    const u8 code = this->GetUnitsRow(SuRow::temperature).unitCode;
    return byUnitCode[code < std::size(byUnitCode) ? code : UnitCode::degF];
}

template <class Meter>
bool SuMeterRun<Meter>::MustSubstitute(TubeInput input, Flags<InputStatus> status, float value)
{
    // Indexed by `TubeInput`, so the rows must stay in the order of that enum.
    static constexpr std::pair<TubeOption, InputFault> ofInput[] = {
        {TubeOption::FixedDpOnError, InputFault::Meter},
        {TubeOption::FixedPressureOnError, InputFault::Pressure},
        {TubeOption::FixedTemperatureOnError, InputFault::Temperature}};
    const auto [option, fault] = ofInput[static_cast<size_t>(input)];
    if (!config_.options.has(option))
        return false;

    const ErrorLimits limits = ErrorLimitsOf(input);
    // The limits themselves still pass: with 0 to 1000, a value of 1000 stands and 1000.1 is
    // replaced. A value that is not a number fails the comparisons and is replaced too.
    if (!status.has(InputStatus::Failed) && !data_.inputFailureHold && value >= limits.low && value <= limits.high)
        return false;
    data_.inputFaults.set(fault);
    return true;
}

template <class Meter>
void SuMeterRun<Meter>::SubstitutePressure()
{
    PressureInput& input = data_.pressure;
    if (!MustSubstitute(TubeInput::Pressure, input.status, input.asRead))
        return;
    // The value as read is overwritten as well, so the check against the limits has to come before
    // this.
    input.asRead = input.value = config_.pressure.fixed;
    // A dead transmitter's zero would otherwise stop the flow that the fixed pressure is there to measure.
    if (input.value > 0)
        input.status.clear(InputStatus::Zero);
}

template <class Meter>
void SuMeterRun<Meter>::SubstituteTemperature()
{
    TemperatureInput& input = data_.temperature;
    if (MustSubstitute(TubeInput::Temperature, input.status, input.asRead))
        input.asRead = input.value = config_.temperature.fixed;
}

template <class Meter>
void SuMeterRun<Meter>::RefreshInputStatus(SuInputKinds& kinds, TubeInput input) const
{
    kinds.onboardAnalog[static_cast<size_t>(input)] = this->InputIsOnboardAnalog(input);
    kinds.transmitter[static_cast<size_t>(input)] = this->InputIsJmtRegister(input);
}

template <class Meter>
void SuMeterRun<Meter>::ToRunUnits(LiveAnalysisRecord& record) const
{
    using namespace SuRow;
    float& heatingValue = record[AnalysisItem::HeatingValue];
    if (HeatingValueIsByMass()) {
        // The record arrives in Btu/scf. Energy per volume over mass per volume leaves energy per
        // mass, so both go to metric units first: 37.5 MJ/m3 at 0.75 kg/m3 is 50 MJ/kg.
        const float mjPerM3 =
            this->Convert(heatingValue, UnitClass::HeatingValueVolume, {UnitCode::btuPerScf}, {UnitCode::mjPerM3});
        const float kgPerM3 = this->Convert(volumeState_.baseDensity, UnitClass::Density,
                                            {this->GetUnitsRow(density).unitCode}, {UnitCode::kgPerM3});
        // The test fails for a density of 0 and for one that is not a number, so neither is
        // divided by.
        heatingValue = kgPerM3 > 0 ? this->ConvertToRow(mjPerM3 / kgPerM3, UnitClass::HeatingValueMass,
                                                        {UnitCode::mjPerKg}, heatingValueMass)
                                   : NAN;
    } else {
        heatingValue =
            this->ConvertToRow(heatingValue, UnitClass::HeatingValueVolume, {UnitCode::btuPerScf}, heatingValueVolume);
    }
    float& viscosity = record[AnalysisItem::Viscosity];
    viscosity = this->ConvertToRow(viscosity, UnitClass::Viscosity, {UnitCode::centipoise}, SuRow::viscosity);
}

template <class Meter>
double SuMeterRun<Meter>::PeriodEnergy(double volume, double mass) const
{
    const UnitsRow to = this->GetUnitsRow(SuRow::periodEnergy);
    // The basis of the heating value decides which of the two amounts counts; the other is
    // ignored. Both are expected in the units of the period rows, which the conversion is given as
    // its starting point.
    return HeatingValueIsByMass()
               ? this->ConvertEnergyFromMass(HeatingValueInUse(), static_cast<float>(mass), SuRow::periodMass, to)
               : this->ConvertEnergyFromVolume(HeatingValueInUse(), static_cast<float>(volume), SuRow::periodVolume,
                                               to);
}

template <class Meter>
float SuMeterRun<Meter>::HeatingValueInBtuPerScf() const
{
    const bool byMass = HeatingValueIsByMass();
    const u8 code = this->GetUnitsRow(byMass ? SuRow::heatingValueMass : SuRow::heatingValueVolume).unitCode;
    return this->ConvertHeatingValueToVolume(HeatingValueInUse(), byMass, code, UnitCode::btuPerScf,
                                             volumeState_.baseDensity, this->GetUnitsRow(SuRow::density).unitCode);
}

template <class Meter>
void SuMeterRun<Meter>::AddBarometricPressureToLogPeriod()
{
    SuSums& sums = Sums();
    // Reads the closed calculation period, so it must follow that period's roll. A sum that is not
    // finite adds 0; it would otherwise spoil the log period until the next reset.
    sums.logPeriod.current.barometricPressure += finiteOrZero(sums.calcPeriod.previous.barometricPressure);
}

template <class Meter>
void SuMeterRun<Meter>::UpdateRunningTotal()
{
    Meter::UpdateRunningTotal();
    // The pressure is already added here; a class that also called this for the same period would
    // count it twice.
    AddBarometricPressureToLogPeriod();
}

template <class Meter>
void SuMeterRun<Meter>::AddAmountsToLogPeriod(const PeriodAmounts& amounts)
{
    const AmountFactors& toLog = factors_.periodToLog;
    data_.logPeriod.current.volume += amounts.volume * toLog.volume;
    data_.logPeriod.current.energy += amounts.energy * toLog.energy;

    const double flowSeconds = data_.calcPeriod.previous.flowSeconds;
    SuPeriodGroup& sums = Sums().logPeriod.current;
    sums.mass += amounts.mass * toLog.mass;
    // Weighted by the seconds with flow: 60 s at 0.75 and 30 s at 0.78 add up to 45 + 23.4 = 68.4,
    // which over 90 s averages 0.76.
    sums.baseDensity += finiteOrZero(flowSeconds * volumeState_.baseDensity);
    sums.flowingDensity += finiteOrZero(flowSeconds * volumeState_.flowingDensity);
}

template <class Meter>
void SuMeterRun<Meter>::AddAmountsToTotals(const PeriodAmounts& amounts, const AmountFactors& toMonth)
{
    // The accumulated totals and today's share one set of factors, while those for the month come
    // from the caller.
    const AmountFactors& toTotal = factors_.periodToTotal;
    TubeCalcState& state = data_.calc;
    state.accumulatedVolume.corrected += amounts.volume * toTotal.volume;
    state.todayVolume.corrected += amounts.volume * toTotal.volume;
    state.accumulatedEnergy += amounts.energy * toTotal.energy;
    state.todayEnergy += amounts.energy * toTotal.energy;
    Totals().accumulatedMass += amounts.mass * toTotal.mass;
    Totals().todayMass += amounts.mass * toTotal.mass;

    data_.monthVolume.current.add(amounts.volume * toMonth.volume);
    data_.monthEnergy.current.add(amounts.energy * toMonth.energy);
    if (KeepsMonthMasses())
        Sums().monthMass.current.add(amounts.mass * toMonth.mass);
}

template <class Meter>
float SuMeterRun<Meter>::ReadMassRate() const
{
    return this->ConvertMassRateFromVolumeRate(data_.flow.rate, SuRow::rate, SuRow::shownMassRate, RateDensity());
}

template <class Meter>
float SuMeterRun<Meter>::ReadU32()
{
    const UnitsRow to = this->GetUnitsRow(SuRow::shownEnergyRate);
    // With a heating value by mass the volume rate first becomes a mass rate, and the row of that
    // result is passed on so that the conversion starts from the right unit.
    return HeatingValueIsByMass()
               ? this->ConvertEnergyRateFromMass(HeatingValueInUse(), ReadMassRate(), SuRow::shownMassRate, to)
               : this->ConvertEnergyRateFromVolume(HeatingValueInUse(), data_.flow.rate, SuRow::rate, to);
}

template <class Meter>
void SuMeterRun<Meter>::AccumulateSetPointVolume(size_t contact)
{
    this->AccumulatePulseOutput(contact, factors_.rateSecondToSetPoint);
}

template <class Meter>
void SuMeterRun<Meter>::ResetTotals(TotalsGroup group)
{
    Meter::ResetTotals(group);
    // The base's group holds the flow seconds over which these sums are averaged; clearing one
    // without the other would give averages over the wrong time.
    Sums().reset(group);
}

template <class Meter>
void SuMeterRun<Meter>::ResetPrevTotals(TotalsGroup group)
{
    Meter::ResetPrevTotals(group);
    Sums().resetPrevious(group);
}

template <class Meter>
void SuMeterRun<Meter>::RollTotals(TotalsGroup group)
{
    Meter::RollTotals(group);
    Sums().roll(group);
}

template <class Meter>
float SuMeterRun<Meter>::LoggedGaugeOffset(float barometricPressure) const
{
    // Both settings have to be on; otherwise the offset is 0 and the record keeps its average
    // pressure unchanged.
    const bool logGauge = config_.calc.logGaugePressure && config_.options.has(TubeOption::GaugePressure);
    return logGauge ? factors_.barometricToPressure(barometricPressure) : 0;
}

template <class Meter>
void SuMeterRun<Meter>::AddLogPeriodSumsToDay()
{
    // Taken from the closed log period, so this must follow its roll. The count and the `further`
    // sums are not added here.
    const SuPeriodGroup& period = Sums().logPeriod.previous;
    SuPeriodGroup& day = Sums().day.current;
    day.barometricPressure += period.barometricPressure;
    // The barometric pressure is averaged over all seconds and the densities over those with flow,
    // so a period without flow counts for the one and not for the others.
    if (data_.logPeriod.previous.flowSeconds) {
        day.mass += period.mass;
        day.baseDensity += period.baseDensity;
        day.flowingDensity += period.flowingDensity;
    }
}

template <class Meter>
void SuMeterRun<Meter>::AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer&)
{
    AddLogPeriodSumsToDay();
    const u32 flowSeconds = data_.logPeriod.previous.flowSeconds;
    const SuPeriodGroup& period = Sums().logPeriod.previous;
    const auto values =
        SuRecordValues::of(period, flowSeconds, data_.logSeconds.previous, RecordMeterValue(TotalsGroup::LogPeriod));
    log.setTail(SuLogTail{{}, values});
    // With the offset in use, an average of 114.7 at a barometric pressure of 14.7 in the same
    // unit is logged as 100.
    log.base.pressure -= LoggedGaugeOffset(values.barometricPressure);
}

template <class Meter>
void SuMeterRun<Meter>::FillDailyAverages(float, DailyRecordBuffer& daily)
{
    // Works on the current day, so it must run before that day's sums are rolled and reset.
    const auto values = SuRecordValues::of(Sums().day.current, data_.day.current.flowSeconds, data_.daySeconds.current,
                                           RecordMeterValue(TotalsGroup::Day));
    daily.setTail(SuDailyTail{{}, values});
    daily.base.pressure.average -= LoggedGaugeOffset(values.barometricPressure);

    SuTotals& totals = Totals();
    // A day without any seconds, or without flow for the values further down, leaves what the last
    // such day put there.
    if (data_.daySeconds.current)
        totals.dayBarometricPressure = values.barometricPressure;
    if (data_.day.current.flowSeconds) {
        totals.dayMeterValue = values.meterValue;
        totals.dayMass = values.mass;
        totals.dayBaseDensity = values.baseDensity;
        totals.dayFlowingDensity = values.flowingDensity;
    }
}

template <class Meter>
bool SuMeterRun<Meter>::CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate)
{
    SuSums& sums = Sums();
    SuTotals& totals = Totals();
    // The closed totals take the last log period here, by this run's own factors, and the base is
    // then told not to accumulate, so that nothing is added twice.
    if (!noAccumulate) {
        data_.calc.closedVolume.corrected += data_.logPeriod.previous.volume * factors_.logToTotal.volume;
        data_.calc.closedEnergy += data_.logPeriod.previous.energy * factors_.logToTotal.energy;
        totals.closedMass += sums.logPeriod.previous.mass * factors_.logToTotal.mass;
    }

    const bool dayClosed = Meter::CheckContractDay(daily, percentFactor, true);
    if (this->dayEnd_.volumeReset)
        sums.monthMass.current.sinceReset = sums.monthMass.previous.sinceReset = 0;
    if (!dayClosed)
        return false;

    // The day has been closed by now, so its amounts are found under `previous`.
    totals.lastDayEnergy = data_.day.previous.energy;
    totals.lastDayMass = sums.day.previous.mass;
    // Both conditions must hold: a day that closes without a roll, or whose last calculation ended
    // on another day of the month, leaves the month running.
    if (this->dayEnd_.dayRolled && secondsToDate(data_.lastCalcEnd).day == 1)
        sums.monthMass.restart();
    return true;
}

template <class Meter>
void SuMeterRun<Meter>::ClearAccumulatedTotals()
{
    Meter::ClearAccumulatedTotals();
    SuTotals& totals = Totals();
    // Today's and yesterday's masses are not touched here.
    totals.closedMass = totals.accumulatedMass = 0;
    if (ClearsDayValuesWithTotals()) {
        totals.dayMeterValue = totals.dayMass = 0;
        totals.dayBaseDensity = totals.dayFlowingDensity = totals.dayBarometricPressure = 0;
    }
}

template <class Meter>
void SuMeterRun<Meter>::RollCounters()
{
    Meter::RollCounters();
    Totals().yesterdayMass = std::exchange(Totals().todayMass, 0);
}

template <class Meter>
u32 SuMeterRun<Meter>::ReadArchiveDescriptor(Bytes to)
{
    constexpr u32 dayBaseDensityArray = 231;

    // Both drop the lock for a while, so they come before anything that must agree.
    const float dayBaseDensity = this->template ReadOwn<float>(dayBaseDensityArray, 0);
    TubeArchiveDescriptor head = this->BuildArchiveDescriptor();
    const std::optional<SuDescriptorLayout> layout = DescriptorLayout();
    // Without a layout nothing is written, and the length returned is 0.
    if (!layout)
        return 0;

    const TubeRecordFormatDescriptor currentData = this->GetRecordFormat(TubeArray::CurrentData);
    const TubeRecordFormatDescriptor configuration = this->GetRecordFormat(TubeArray::Configuration);
    head.currentDataFormat = currentData.format;
    head.currentDataLength = currentData.recordSize;
    head.configurationFormat = configuration.format;
    head.configurationLength = configuration.recordSize;
    describeSuRun(head, *layout, config_, HeatingValueIsByMass());
    // The base density read at the start goes in here; reading it at this point would drop the
    // lock between the head and the units section.
    return static_cast<u32>(
        store(to, SuArchiveDescriptor{head, SuUnitsSection::of(this->GetUnitsTable(), layout->host, dayBaseDensity)}));
}

template <class Meter>
ConfigFields<SuMeterRun<Meter>> SuMeterRun<Meter>::SubstitutionFields(SectionAt at, OwnRegister firstErrorLimit)
{
    using S = SubstitutionSettings;
    using Run = SuMeterRun<Meter>;
    using namespace TubeRegister;
    // Through a function, since clang takes no pointer to a member that a using-declaration brings in here.
    const auto config = place([](Run& run) -> TubeConfig& { return run.config_; });
    const auto options = config[&TubeConfig::options];
    // The limits belong to the class, so they are read through the virtual `ErrorLimitsOf` and
    // written through a register. For i = 2 both offsets move by 2 * 4 = 8 bytes and the register
    // index by 2. The section and the registers must therefore share one order: high before low,
    // pressure before temperature.
    const auto errorLimit = [at, firstErrorLimit](u16 i, TubeInput input, float ErrorLimits::*side) {
        const FieldAt first = in(at, &S::errorLimits);
        const OwnRegister target{firstErrorLimit.array, static_cast<u16>(firstErrorLimit.index + i)};
        return computed<float, Run>(
            {*first.upload + i * sizeof(float), *first.download + i * sizeof(float)},
            [input, side](const Run& run) { return run.ErrorLimitsOf(input).*side; },
            [target](Run& run, float limit) { run.WriteOwn(target, limit); });
    };

    return {
        flag<Run>(in(at, &S::fixedPressureOnError), fixedPressureOnError, options, TubeOption::FixedPressureOnError),
        flag<Run>(in(at, &S::fixedTemperatureOnError), fixedTemperatureOnError, options,
                  TubeOption::FixedTemperatureOnError),
        field<Run>(in(at, &S::fixedPressure), fixedPressure,
                   config[&TubeConfig::pressure][&AnalogInputSettings::fixed]),
        field<Run>(in(at, &S::fixedTemperature), fixedTemperature,
                   config[&TubeConfig::temperature][&AnalogInputSettings::fixed]),
        errorLimit(0, TubeInput::Pressure, &ErrorLimits::high),
        errorLimit(1, TubeInput::Pressure, &ErrorLimits::low),
        errorLimit(2, TubeInput::Temperature, &ErrorLimits::high),
        errorLimit(3, TubeInput::Temperature, &ErrorLimits::low),
    };
}

} // namespace qd
