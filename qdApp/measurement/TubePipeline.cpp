/*
 * Drives a meter run once a second: `OnSecond` samples the inputs, finds out which periods have
 * ended and closes them, all under the app lock. Totals climb from the calculation period to the
 * log period, so the two close in that order. `TestPeriods` has the calculation period rolled and
 * sets flags in `ended_`, which `OnSecond` takes and clears. `FlushRecordQueues` is a separate
 * pass that takes in the system inputs, saves and sets the display status, holding the lock only
 * for short stretches.
 */
#include "measurement/TubeApp.h"

#include "framework/Registers.h"
#include "qdCommon/Time.h"

namespace qd {

void CtubeApp::OnSecond(LocalSeconds now)
{
    AppLock lock(*this);
    if (stopped_)
        return;
    secondTime_ = now;

    FollowSleepRequest();
    if (data_.sleepHold == SleepHold::Measuring) {
        CountSecond();
        SampleInputs(now);
        UpdateContactOutputs();
    }
    // `Entering` still passes, so that the last period before a sleep is closed; `Held` does not.
    if (data_.sleepHold < SleepHold::Held)
        TestPeriods();

    if (std::exchange(ended_.calcPeriod, false))
        EndCalcPeriod();
    // After the calculation period, whose amounts have to be in the log totals before these roll.
    if (std::exchange(ended_.logPeriod, false)) {
        EndLogPeriod();
        saveNeeded_ = true;
    }
    if (std::exchange(ended_.minute, false)) {
        UpdateMinuteRates();
        saveNeeded_ = true;
    }
    statistics_ = PassStatistics::shared();
    KeepInBattery();
}

void CtubeApp::FollowSleepRequest()
{
    const bool measuring = data_.sleepHold == SleepHold::Measuring;
    // Equal means that something is to change: a sleep is asked for while measuring, or an end to
    // it while not.
    if (system_.sleepRequested != measuring)
        return;
    // Waking from `Entering` has no held time to discard.
    if (data_.sleepHold == SleepHold::Held)
        data_.holdEnded = 1;
    data_.sleepHold = measuring ? SleepHold::Entering : SleepHold::Measuring;
    saveNeeded_ = true;
}

void CtubeApp::CountSecond()
{
    MissedSeconds& missed = data_.missed;
    const u32 uptime = secondTime_ - startupSeconds();
    // Uptimes of 100 and then 104 give a gap of 4 and so 3 missed seconds. The signed type makes a
    // step back negative instead of huge.
    const auto gap = static_cast<s32>(uptime - missed.previousUptime);
    if (missed.previousUptime != 0 && config_.countMissedSeconds && gap > 1) {
        missed.running += static_cast<u32>(gap - 1);
        missed.lastTime = secondTime_;
    }
    missed.previousUptime = uptime;
    ++data_.minuteSeconds.current;
    ++data_.calcSeconds.current;
}

void CtubeApp::TestPeriods()
{
    const LocalSeconds now = secondTime_;
    if (periodElapsed(now, data_.lastMinuteTest, secondsPerMinute))
        ended_.minute = true;
    if (periodElapsed(now, data_.lastAnalysisTest, config_.analysisPeriod))
        ended_.analysisPeriod = true;

    const bool forced = data_.requests.forceClose || data_.sleepHold == SleepHold::Entering || data_.holdEnded;
    if (!data_.requests.calculationDisabled && (forced || periodElapsed(now, data_.lastCalcTest, config_.calcPeriod))) {
        CalculateFlow();
        // After a hold there is no calculation period to add, but the log period still ends, so
        // that `EndLogPeriod` discards it.
        ended_.calcPeriod = !data_.holdEnded;
        ended_.logPeriod = forced || periodElapsed(now, data_.lastLogTest, config_.logPeriod);
        // Only here: a log period whose end falls within a calculation period closes with that period.
        data_.lastLogTest = now;
    }
    data_.lastMinuteTest = data_.lastAnalysisTest = data_.lastCalcTest = now;
    // If the clock is set back, this follows it, so that the last test does not lie in the future.
    data_.lastLogTest = std::min(data_.lastLogTest, now);
}

void CtubeApp::CalculateFlow()
{
    LatchCalcPeriodCounters();
    FlushOpenSamples();
    if (Calculates(config_.calc.method))
        CloseCalcPeriodGroups();
}

void CtubeApp::LatchCalcPeriodCounters()
{
    data_.calcSeconds.restart();
    data_.lastCalcEnd = secondTime_;

    // A gap as long as the period is a change of the clock or a stop, for which no flow is made up.
    MissedSeconds& missed = data_.missed;
    const u32 seconds = std::exchange(missed.running, 0);
    // With a calculation period of 60, 59 missed seconds are kept and 60 count as none.
    missed.lastPeriod = seconds < config_.calcPeriod ? seconds : 0;
    missed.total += missed.lastPeriod;
}

void CtubeApp::CloseCalcPeriodGroups()
{
    RollTotals(TotalsGroup::CalcPeriod);
    ResetTotals(TotalsGroup::CalcPeriod);
    data_.flowTimes.calcPeriodSeconds.restart();
}

void CtubeApp::EndCalcPeriod()
{
    AverageLiveAnalysis();
    if (Calculates(config_.calc.method))
        AddCalcPeriodToLog();
    data_.calcPeriodDone = true;
}

void CtubeApp::AddCalcPeriodToLog()
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    LongPeriodTotals& log = data_.logPeriod.current;
    data_.logSeconds.current += data_.calcSeconds.previous;
    const PeriodSums& periodSums = sums_.calcPeriod.previous;
    PeriodSums& logSums = sums_.logPeriod.current;
    log.addAllSeconds(period);
    logSums.addAllSeconds(periodSums);
    log.addMeterLimits(period);

    UpdateRunningTotal();
    const PeriodAmounts amounts = CalculatePeriod();
    data_.masses.periodMass = amounts.mass;
    data_.masses.periodEnergy = amounts.energy;
    // Without flow, the seconds, meter limits and alarms still reach the log period.
    if (period.flowSeconds) {
        logSums.addFlowingConditions(periodSums);
        AddFlowingPeriod(amounts);
        AccumulatePeriodVolumes(data_.masses, volumeState_);
    }
    log.alarms.set(period.alarms);
    AccumulateRunningTotals(amounts);
    StoreCalcResults(amounts);
}

void CtubeApp::EndLogPeriod()
{
    LogRecordBuffer log{};
    DailyRecordBuffer daily{};
    if (data_.holdEnded)
        DiscardHeldPeriod();
    else
        FillPeriodRecords(log.base, daily.base);
    // Unless a hold has ended, `lastCalcEnd` becomes the start of the next period in this call, so
    // `RecoverLogPeriods` sets it before closing a period again.
    CompletePeriodRecords(log, daily);
    data_.logPeriodDone = true;
}

/// What a meter gathered in its flow period while the hold went on is not flow of the period that follows.
void CtubeApp::DiscardHeldPeriod()
{
    ResetTotals(TotalsGroup::FlowPeriod);
    data_.flowTimes.logPeriodMinutes.current = data_.flowTimes.calcPeriodSeconds.current = 0;
}

void CtubeApp::FlushRecordQueues(const SystemInputs& system)
{
    RegAddr noFlowSource;
    {
        AppLock lock(*this);
        saveMode_ = SaveMode::OnPass;
        system_ = system;
        data_.chargerAlarm = system.chargerAlarm;
        // Only the address is copied under the lock; the register is read after its release, and
        // the value is stored under a second one.
        noFlowSource = config_.noFlowInput;
        RunHoldAnalogTimer();
    }
    const u8 noFlow = regU8(noFlowSource);
    PollLiveAnalysis();
    Save(SaveScope::Pending);
    DriveContacts();
    NotifyInterfaceApps();

    u8 status;
    {
        AppLock lock(*this);
        noFlowInput_ = noFlow;
        status = StatusCode();
    }
    SetStatus(status);
}

u8 CtubeApp::StatusCode() const
{
    // Characters of the display.
    enum : u8 { inputFailure = 5, backFlow = 6, limitAlarm = 'A', held = 'H', noFlow = 'Z', normal = 0xFF };

    // The first match wins: with a failed input and back flow at once, the display shows 5 and not
    // 6.
    if (data_.inputFailureHold || data_.alarms.has(TubeAlarm::InputFaults))
        return inputFailure;
    if (data_.holdAnalogValues)
        return held;
    if (data_.alarms.has(TubeAlarm::BackFlow))
        return backFlow;
    if (data_.alarms.has(TubeAlarm::NoFlow))
        return noFlow;
    return data_.alarms.has(TubeAlarm::Limits) ? limitAlarm : normal;
}

} // namespace qd
