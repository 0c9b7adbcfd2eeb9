/*
 * Keeps the totals of a run's periods, each as a running and a previous copy, with their extras in
 * `data_` and their double sums in `sums_`. `withGroup` picks the three blocks of a group, and
 * resetting, rolling, saving and restoring go through it so that the blocks stay in step.
 * `RollTotals` hands a finished period to the previous copy, from which the log period's density
 * and pressure sums are fed, and `ResetTotals` starts the next one. Further methods take over the
 * results of a calculation or restart the whole measurement from zero.
 */
#include "measurement/TubeApp.h"

#include "framework/Registers.h"

namespace qd {
namespace {

/// Calls `act` with both copies of the group's totals, of its extra and of its double sums.
template <class Act>
void withGroup(TubeData& data, PeriodSumsBlock& sums, TotalsGroup group, Act act)
{
    // Callers pass generic lambdas, so the groups' blocks may differ in type. A new group needs
    // its case here, as `SumsOf` relies on `act` being called.
    switch (group) {
    case TotalsGroup::FlowPeriod: return act(data.flowPeriod, data.flowPeriodExtra, sums.flowPeriod);
    case TotalsGroup::Minute: return act(data.minute, data.minuteExtra, sums.minute);
    case TotalsGroup::CalcPeriod: return act(data.calcPeriod, data.calcPeriodExtra, sums.calcPeriod);
    case TotalsGroup::LogPeriod: return act(data.logPeriod, data.logPeriodExtra, sums.logPeriod);
    case TotalsGroup::Day: return act(data.day, data.dayExtra, sums.day);
    }
}

template <class Totals, class Extra>
void reset(Totals& totals, Extra& extra, PeriodSums& sums, MeterKind kind)
{
    totals = {};
    extra = {};
    sums = {};
    totals.pressureRange = totals.temperatureRange = Extremes::none();
    // The wedge and the nozzle sample a differential like the others: from zero, their daily records would show a
    // minimum of 0 that no second had.
    using enum MeterKind;
    // For the kinds not listed, the range stays as the clearing above left it.
    if (kind == Orifice || kind == Linear || kind == Cone || kind == Wedge || kind == Nozzle || kind == Other)
        totals.meterRange = Extremes::none();
}

} // namespace

// The previous copy is left alone, so the period that ended can still be read.
void CtubeApp::ResetTotals(TotalsGroup group)
{
    withGroup(data_, sums_, group, [&](auto& totals, auto& extra, auto& sums) {
        reset(totals.current, extra.current, sums.current, config_.calc.meterKind);
    });
}

void CtubeApp::ResetPrevTotals(TotalsGroup group)
{
    withGroup(data_, sums_, group, [&](auto& totals, auto& extra, auto& sums) {
        reset(totals.previous, extra.previous, sums.previous, config_.calc.meterKind);
    });
}

// Only copies: the running values go on growing until `ResetTotals`. What the previous copy held
// is lost, so everything that needs it must have run before.
void CtubeApp::RollTotals(TotalsGroup group)
{
    withGroup(data_, sums_, group, [](auto& totals, auto& extra, auto& sums) {
        totals.previous = totals.current;
        extra.previous = extra.current;
        sums.previous = sums.current;
    });
}

Rolling<PeriodSums>& CtubeApp::SumsOf(TotalsGroup group)
{
    // `act` returns nothing, so the address is carried out through this pointer. It points into
    // `sums_`, which resets and rolls assign in place.
    Rolling<PeriodSums>* found = nullptr;
    withGroup(data_, sums_, group, [&](auto&, auto&, auto& sums) { found = &sums; });
    return *found;
}

// Puts the double sums into the matching totals of `data_`, for both copies. Call it before
// `data_` is stored if the two are to agree.
void CtubeApp::SaveSums()
{
    for (const TotalsGroup group : allTotalsGroups)
        withGroup(data_, sums_, group, [](auto& totals, auto&, auto& sums) {
            sums.current.saveTo(totals.current);
            sums.previous.saveTo(totals.previous);
        });
}

void CtubeApp::TakeBackSums(const PeriodSumsBlock& kept)
{
    sums_ = kept;
    for (const TotalsGroup group : allTotalsGroups)
        withGroup(data_, sums_, group, [](auto& totals, auto&, auto& sums) {
            // Reads the totals in `data_`, which must therefore have been restored before this
            // call.
            sums.current = sums.current.behind(totals.current);
            sums.previous = sums.previous.behind(totals.previous);
        });
}

void CtubeApp::StoreCalcState(const TubeCalcState& state)
{
    TubeCalcState& kept = data_.calc;
    kept.status = state.status;
    // Combined and not assigned, so that a change marked here since `state` was taken is not lost:
    // 1 here and 0 in `state` stays 1. A changed analysis counts as changed settings.
    kept.settingsChanged |= state.settingsChanged | state.analysisChanged;
    kept.cPrime = state.cPrime;
    kept.periodVolume = state.periodVolume;
    // Only the corrected part of these two volumes is taken over; their other parts keep what
    // `data_` has.
    kept.accumulatedVolume.corrected = state.accumulatedVolume.corrected;
    kept.todayVolume.corrected = state.todayVolume.corrected;
    kept.accumulatedEnergy = state.accumulatedEnergy;
    kept.todayEnergy = state.todayEnergy;
}

void CtubeApp::StoreVolumeState(const TubeVolumeState& volume, const TubePeriodBlock& masses)
{
    volumeState_ = volume;
    TubePeriodBlock& kept = data_.masses;
    kept.massRate = masses.massRate;
    kept.periodMass = masses.periodMass;
    kept.periodEnergy = masses.periodEnergy;
    kept.accumulatedMass = masses.accumulatedMass;
    kept.todayMass = masses.todayMass;
}

// The day's and accumulated masses grow in the block passed in, the month and log period sums
// directly in `data_`. It must run once for each calculation period, as a second call would count
// the mass twice.
void CtubeApp::AccumulatePeriodVolumes(TubePeriodBlock& masses, const TubeVolumeState& volume)
{
    // A single NaN or infinity would stay in the running sums from then on, so it counts as 0.
    const double mass = finiteOrZero(masses.periodMass);
    masses.accumulatedMass += mass;
    masses.todayMass += mass;
    data_.monthMass.current.add(mass);

    // The records divide these sums by the seconds with flow.
    const float flowSeconds = data_.calcPeriod.previous.flowSeconds;
    LongPeriodExtra& logPeriod = data_.logPeriodExtra.current;
    logPeriod.mass += mass;
    // Weighted by time: 0.75 over 60 s adds 45 and 0.6 over 30 s adds 18, and 63 / 90 s gives 0.7.
    // The seconds come from the previous copy, so the calculation period must have been rolled
    // already.
    logPeriod.baseDensity += finiteOrZero(volume.baseDensity * flowSeconds);
    logPeriod.flowingDensity += finiteOrZero(volume.flowingDensity * flowSeconds);
}

void CtubeApp::AddToRunningTotal()
{
    // Reads the previous copy too, so it belongs between one roll of the calculation period and
    // the next.
    data_.logPeriodExtra.current.barometricPressure += finiteOrZero(data_.calcPeriodExtra.previous.barometricPressure);
}

void CtubeApp::UpdateRunningTotal()
{
    AddToRunningTotal();
}

Flags<TubeAlarm> CtubeApp::ReadAlarmSummary() const
{
    // Alarms of the running minute and calculation period drop out when those are reset. From the
    // previous calculation period only the calculation's own alarms count, and they show until the
    // next roll replaces them.
    return data_.alarms | data_.minute.current.alarms | data_.calcPeriod.current.alarms |
           (data_.calcPeriod.previous.alarms & TubeAlarm::OfCalculation);
}

void CtubeApp::RestartPeriodSums()
{
    for (const TotalsGroup group : allTotalsGroups)
        ResetTotals(group);
    // The counted seconds go with the sums, or the two would cover different stretches of time.
    data_.minuteSeconds = data_.calcSeconds = {};
    data_.logSeconds = data_.daySeconds = {};
    data_.flowTimes = {};
}

void CtubeApp::ResetMeasurementData()
{
    AppLock lock(*this);
    // The hold is on during the reset. Its old value is put back below, so a hold that was already
    // on stays on.
    const u8 hold = std::exchange(data_.holdAnalogValues, 1);
    // The logs are emptied by the next save and not here, so that they change together with the
    // totals.
    CreateRecordFiles(Emptying::WithNextSave);

    RestartPeriodSums();
    // `RestartPeriodSums` clears only the running copies.
    for (const TotalsGroup group : allTotalsGroups)
        ResetPrevTotals(group);
    data_.monthVolume = data_.monthEnergy = data_.monthMass = {};
    data_.volumeBeforeReset = data_.minuteVolumeTotal = 0;
    data_.masses = {};
    data_.flow = {};
    data_.calc = {};
    // This and the flag below must follow the clearing of `data_.calc`, which would undo them.
    data_.calc.cPrime = 1;
    data_.calc.settingsChanged = 1;
    volumeState_ = {};
    // Only the volume and its set point mark start again; the rest of a contact's state is kept.
    for (ContactState& contact : data_.contacts) {
        contact.volume = 0;
        contact.setPointReached = 0;
    }

    // Numbering starts again with the emptied logs.
    data_.logSequence = data_.firstLogOfDay = data_.dailySequence = 0;
    data_.lastLogRecord = {};
    data_.lastDailyRecord = {};
    StartPeriodsAt(localTime());

    ClearCalcData();
    ApplyUnits();
    // Put back ahead of the save, so that `Save` does not run with the temporary 1.
    data_.holdAnalogValues = hold;
    // The save replaces the store's copy once the emptied logs are on the flash with the rest. Within a request it
    // waits for the request's other writes, which may change more rows, and goes to the flash with them.
    if (leaveSaveToAnswer(*this))
        saveNeeded_ = requestOwesSave_ = true;
    else
        Save(SaveScope::Everything);
}

void CtubeApp::StartPeriodsAt(LocalSeconds time)
{
    data_.dayContractHour = config_.contractHour;
    // All marks get the same time, so that none of these periods reaches back before the restart.
    data_.logStart = data_.dayStart = data_.lastDayRoll = data_.lastCalcEnd = time;
    data_.lastMinuteTest = data_.lastCalcTest = data_.lastLogTest = time;
}

} // namespace qd
