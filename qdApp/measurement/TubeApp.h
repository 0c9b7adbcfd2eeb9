#pragma once

#include "gasprops/Aga8Detail.h"
#include "gasprops/FpvCoefficients.h"
#include "measurement/HostRecordParts.h"
#include "measurement/RecordRing.h"
#include "measurement/TrendApp.h"
#include "measurement/TubeBattery.h"
#include "measurement/TubeData.h"
#include "measurement/TubeDescriptors.h"
#include "measurement/TubeRegisters.h"
#include "measurement/TubeRequests.h"
#include "measurement/TubeRuntime.h"
#include "measurement/TubeStore.h"
#include "qdCommon/FileQue.h"

#include <atomic>
#include <utility>

namespace qd {

class CGasFactors;
struct CommonRecordSources;
template <class App>
class ConfigFields;

/// A meter run, whatever its meter: the clock of measurement, the three legal logs, the gas analysis, the pressure and
/// temperature inputs, the contacts, the files, and the register arrays 0 to 5 and 70 up.
///
/// Two threads serve all runs. Each tick "Flow Measurement" calls `OnSecond`, which holds the run's lock throughout,
/// reads the inputs of other apps under it, and touches a file only to record an event. "Flow File Que" then calls
/// `FlushRecordQueues`, which does all other writing, without the lock. Unless a comment says otherwise, protected
/// members are called and used under the lock.
///
/// The run owns the fixed sequences of start-up, of a new run and of the close of a period; a meter class fills in
/// their hooks, marked "Hook" below, and its equations and register tables. Start-up (`Initialize`) goes:
///
///     Init();                          // the defaults of every run, the threads
///     PrepareMeterBlocks();            // the meter's blocks before its files are read
///     if (!LoadTubeConfig()) SetDefaultSettings();
///     LoadRunData();                   // the data of the battery store's copy, when it kept one, else of the files
///     if (either failed) StartNewRun();   // every totals group afresh
///     LoadFpvCoefficients();
///     StartRecords();                  // record files, start events, start-up state
///     data_.allowed = OfferedValues(); // what the meter offers
///     StartMeter(configured);
class CtubeApp : public CtrendApp, protected CAGA8 {
public:
    std::string GetName() override;
    bool SetName(std::string_view name) override;
    std::string GetStation() override;
    bool SetStation(std::string_view station) override;
    /// The device's location while this is the only run.
    virtual std::string GetTubeId();
    bool IsCalibrating() override;

    const RegisterMap& Registers() const override;
    /// After every write that a register takes, under the lock: the run is saved at the next file pass, or before
    /// the answer to a write from outside (`SaveUnsaved`).
    void SettingsWritten();
    /// The same, once the lock is dropped: the interface apps hear of new events.
    void NotifyAfterWrite();
    /// A run has none of the trend app's structures.
    u32 ReadStructure(u32, u32, Bytes) override { return 0; }
    /// The requests of TubeRequests.h, and the transfers of the run's trends.
    u32 ServeRequest(u32 array, u32 index, RegisterRequest& request) override;
    /// A row's `logs` goes to the run's own event log. A change under the code of a diameter or of the Fb switch also
    /// asks for a new Fb, and one of the meter factor's kind for a volume reset.
    void OnLoggedChange(const RegisterChange& change) override;
    void OnSettingWritten() override;

    /// Runs the start-up sequence above, once, before the other threads may reach the run.
    void Initialize() final;

    /// Saves all files now.
    void WriteCfg() override;
    /// What the next file pass would save, now.
    bool SaveUnsaved() override;
    void SaveToCold() override;
    /// Ends the measurement, then writes what is queued or unsaved.
    void RequestStop() override;

    /// One second of measurement.
    void OnSecond(LocalSeconds now);
    /// True when the class calls `OnSecond` from a thread of its own. Called without the lock.
    virtual bool SkipSecond(LocalSeconds /*now*/) { return false; }
    /// One file pass. Called without the lock.
    void FlushRecordQueues(const SystemInputs& system);

    /// Records an event, or one for each changed bit when the code is that of a flag register. Takes the lock.
    void LogRegisterChange(TubeEvent code, EventValue oldValue = {}, EventValue newValue = {});

    /// For interface apps, which hold the run's lock meanwhile.
    const TubeConfig& Config() const { return config_; }
    const TubeData& Data() const { return data_; }
    /// Among the runs, in the order of their creation.
    u8 TubeIndex() const { return tubeIndex_; }

protected:
    /// `internalName` is the stem of the directory and of the meter's files.
    CtubeApp(const AppSetup& setup, AppType type, u16 version, std::string_view internalName);

    // Start-up and files: TubeApp.cpp, TubeFiles.cpp.

    /// Hook: the meter's blocks as they stand before any file is read.
    virtual void PrepareMeterBlocks() {}
    /// Hook: the meter's defaults, for a run that has no configuration to load. The run's own are set already.
    virtual void SetDefaultSettings() = 0;
    /// Hook: the values that registers 1.0 to 1.4 offer for the selections, which every start sets anew.
    virtual AllowedValueMasks OfferedValues() const { return {}; }
    /// Hook: the last step of start-up. `configured`: the settings came from the files. An override calls its base
    /// first.
    virtual void StartMeter(bool /*configured*/) {}
    /// Each goes on to the meter's own file, and is false when one is missing, foreign or short.
    bool LoadTubeConfig();
    bool LoadTubeData();

    /// These two only copy the meter's blocks into `files`.
    virtual void WriteAppCfg(TubeFileSet& files) = 0;
    virtual void WriteAppData(TubeFileSet& files) = 0;
    virtual bool ReadAppCfg() = 0;
    virtual bool ReadAppData() = 0;
    /// At start, a data file comes from the battery store when that kept a newer copy than the flash.
    TubeFileReader OpenTubeFile(TubeFile file) const;

    // The second, in the order of the calls: TubePipeline.cpp, TubePeriods.cpp, TubeContractDay.cpp.

    /// Reads the inputs and adds the second to the groups. Not called during a sleep hold.
    virtual void SampleInputs(LocalSeconds now) = 0;
    /// Adds the second's flow toward the contact's set point.
    virtual void AccumulateSetPointVolume(size_t contact);
    /// Rolls and resets the minute's group.
    virtual void UpdateMinuteRates() = 0;

    // The close of a calculation period, in the order of the calls: TubePipeline.cpp. Periods of a method that the
    // class does not calculate only count their seconds.

    /// Hook: the methods for which the class calculates periods.
    virtual bool Calculates(CalcMethod) const { return true; }
    /// Hook: adds what the meter still gathers apart, such as an open flow period, to the ending calculation period.
    virtual void FlushOpenSamples() {}
    /// Hook: adds the closed calculation period's barometric pressure, and what goes with it, to the log period.
    virtual void UpdateRunningTotal();
    /// Hook: calculate the period. Takes the settings and the averages of `data_.calcPeriod.previous`, and returns
    /// its volume, mass and energy, finite and not negative; none for a period without flow.
    virtual PeriodAmounts CalculatePeriod() = 0;
    /// Hook: for a period with flow, the meter's sums and the amounts into the log period.
    virtual void AddFlowingPeriod(const PeriodAmounts&) {}
    /// Hook: for every period, the accumulated totals and those of the day and the month.
    virtual void AccumulateRunningTotals(const PeriodAmounts&) {}
    /// Hook: for every period, what the meter keeps of it besides.
    virtual void StoreCalcResults(const PeriodAmounts&) {}

    // The close of a log period: TubePipeline.cpp.

    /// Hook: the method's own records. Fills the meter's fields of both records from the log period and the day, and
    /// adds the log period's seconds and flow seconds to the day.
    virtual void FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily) = 0;
    /// Rolls the log period, fills and queues both records, and looks for the end of the day. False when it only
    /// discarded the time of a sleep hold.
    bool CompletePeriodRecords(LogRecordBuffer& log, DailyRecordBuffer& daily);

    // What `CompletePeriodRecords` calls, in this order. It sets the check bytes afterwards.

    /// From the volumes and energies of the groups to those of the records: thousands, unless the class says else.
    virtual float GetRecordVolumeScale() const;
    /// The log record's fields beyond the base; the closed period is the previous copy of its group by now.
    virtual void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily);
    virtual bool QueueLogRecord(const LogRecordBuffer& log);
    virtual void OnLogRecord(const LogRecordBuffer&) {}
    /// Queues the placeholder of the period that has just begun.
    virtual void BuildLogRecord(LogRecordBuffer& log);
    /// The daily record's fields beyond the base. `percentFactor` is 100 over the seconds of the day.
    virtual void FillDailyAverages(float percentFactor, DailyRecordBuffer& daily);
    virtual bool QueueDailyRecord(const DailyRecordBuffer& daily);
    /// Accumulates, resets and rolls over the totals. True when it began a new daily record; `dayEnd_` tells why.
    virtual bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate);
    /// After a volume reset or a rollover.
    virtual void ClearAccumulatedTotals();
    /// At the contract hour: today's mass becomes yesterday's.
    virtual void RollCounters();
    virtual void OnDailyRecord(const DailyRecordBuffer&) {}

    /// A class that keeps sums of its own beside a group calls the base and then treats them likewise.
    virtual void ResetTotals(TotalsGroup group);
    virtual void ResetPrevTotals(TotalsGroup group);
    /// Copies the current totals onto the previous ones.
    virtual void RollTotals(TotalsGroup group);
    /// The double sums of a group, both copies.
    Rolling<PeriodSums>& SumsOf(TotalsGroup group);
    /// Writes the double sums into the float fields of `data_`.
    void SaveSums();
    /// After `data_` was read: the kept double sums of each float field that was saved from them, the field where not.
    void TakeBackSums(const PeriodSumsBlock& kept);

    // Around the meter's volume calculation: TubeTotals.cpp.

    /// Takes back the status, C-prime, and the period's, accumulated and today's volume and energy, from a copy of
    /// `data_.calc` that a calculation worked on.
    void StoreCalcState(const TubeCalcState& state);
    /// Likewise for copies of `volumeState_` and `data_.masses`.
    void StoreVolumeState(const TubeVolumeState& volume, const TubePeriodBlock& masses);
    /// Adds `masses.periodMass` to the running masses, and the densities to the log period.
    void AccumulatePeriodVolumes(TubePeriodBlock& masses, const TubeVolumeState& volume);
    /// Adds the closed calculation period's barometric pressure to the log period.
    void AddToRunningTotal();
    /// Puts the live averages in place of those items of `analysis` whose source is live, and forms the root of the
    /// relative density. True when the live analysis is in error.
    bool MergeLiveAnalysis(GasAnalysis& analysis) const;
    /// An analyser gives its heating value in Btu/SCF and its viscosity in cP, the units of a run that has no units
    /// table. A run that has one converts them into the units of its rows before they are stored.
    virtual void ToRunUnits(LiveAnalysisRecord&) const {}
    /// True while the composition of `analysis` sums outside 98 to 102 mol %, when the run normalises it (by
    /// AGA-8 detail or for the gas factors). Leaving the band, each new sum outside it and the return into it are
    /// events that name the sum.
    bool AnalysisTotalIsOutside(const GasAnalysis& analysis);
    /// Has the gas factors, which must be enabled, computed if the gas or their settings changed. True when it did.
    bool UpdateGasFactors(GasAnalysis& analysis, float pressure, float temperature, bool gasChanged);
    /// At the live conditions; 0 unless that is enabled.
    double SpeedOfSoundIn(GasAnalysis& analysis);
    /// The alarms of the second, the minute and the calculation period, and what the last calculation raised.
    Flags<TubeAlarm> ReadAlarmSummary() const;

    // Inputs and contacts: TubeInputs.cpp, TubeContacts.cpp.

    /// `read`: there is a sensor; `use`: the calculation takes its value in place of the fixed one.
    void ReadStaticPressure(bool read, bool use);
    void ReadTemperature(bool read, bool use);
    /// The value and status of the input's source now. A class that samples its sources elsewhere answers with
    /// what it sampled.
    virtual StatusFloat ReadSource(TubeInput input, RegAddr source);
    /// From the unit of the input's source to the run's.
    virtual float ConvertReading(TubeInput, float value) { return value; }
    /// The barometric pressure in the unit of the static pressure.
    virtual float GaugeOffset() const;
    /// The temperatures that a sensor can plausibly report.
    virtual Extremes GetLimitTable() const;
    /// May replace `asRead` and `value` of the input that was just read. A gauge pressure is not yet absolute.
    virtual void SubstitutePressure() {}
    virtual void SubstituteTemperature() {}
    bool GetNoFlowState() const;
    /// The meter counts no flow while this is true.
    bool IsNoFlowActive() const;
    /// Once a second, after the inputs were read: holds them after a run of failures, and lets them go again.
    void UpdateHoldStatus(bool primaryFailed);
    /// The alarms of this second that do not depend on the meter: power, contacts, no-flow input, pressure,
    /// temperature, and `data_.flow.status`.
    Flags<TubeAlarm> CommonAlarms() const;
    /// Sets or clears `OverRange` in `status` by whether `reading`, in its source's unit, lies above the top of the
    /// source's calibrated span; `wasOver` is the mark of the second before. Each change of the mark is recorded, with
    /// the top of the span and the reading in the run's unit. A source without a span is never over it.
    void MarkOverRange(TubeInput input, RegAddr source, StatusFloat reading, Flags<InputStatus>& status, bool wasOver);
    /// Adds the rate of the second times `scale` toward the contact's set point.
    void AccumulatePulseOutput(size_t contact, double scale);

    /// The source of the differential pressure or the pulses, and its value now.
    virtual RegAddr PrimaryInput() const { return {}; }
    virtual float PrimaryReading() const { return 0; }
    RegAddr InputSource(TubeInput input) const;
    bool InputIsOnboardAnalog(TubeInput input) const;
    bool InputIsJmtRegister(TubeInput input) const;

    // Events: TubeEvents.cpp.

    /// Straight into the file, and synced. False when it could not be written.
    virtual bool WriteEventRecord(TubeEvent code, EventValue oldValue, EventValue newValue);
    /// Sets the value and records the change, if it is one.
    template <class T>
    void ChangeSetting(T& setting, T value, TubeEvent code);
    /// Records a check of the pressure or the temperature with `LogCheckOnRunsSharing`; ignores other codes.
    virtual void ShareInputSetting(TubeEvent code, const CalibrationCheck& check);
    /// In every run that has the same source for that input; for the primary one, only in runs of the same type. Drops
    /// the lock meanwhile.
    void LogCheckOnRunsSharing(TubeInput input, TubeEvent code, const CalibrationCheck& check);
    /// Calls `LogCalibration` when the pressure or the temperature comes from that input; else false.
    virtual bool LogInputChange(const InputCalibrationChange& change);
    void LogCalibration(TubeInput input, const InputCalibrationChange& change);

    // Settings: TubeSettings.cpp. TubeRegisterRows.h has parts for a meter class's tables.

    /// The effect of a setting that enters the calculation: `.then(&CtubeApp::Recalculate)`.
    void Recalculate();
    virtual void RecalculateCoefficients() {}
    /// Converts the settings and stores the new method. False refuses.
    virtual bool ChangeCalcMethod(CalcMethod /*from*/, CalcMethod /*to*/) { return false; }
    virtual void ApplyMethodDefaults(CalcMethod /*from*/, CalcMethod /*to*/) {}
    /// Register 0.9: ignores the method in use and those that are not offered.
    /// False when the run does not take the method.
    bool WriteCalcMethod(CalcMethod method);
    /// Stores and records register 1.6.
    virtual void WriteCalcPeriod(u16 seconds);
    /// Registers 1.19 and 1.22: the status of the primary input.
    virtual u16 ReadMeterWordRegister() = 0;
    /// Register 3.73: the energy rate.
    virtual float ReadU32();
    /// At the live conditions, for the gas factors' register.
    virtual double ComputeSpeedOfSound() { return 0; }

    /// Through the run's own registers, so that the write is checked and recorded like any other.
    template <Stored T>
    u32 WriteOwn(u32 array, u32 index, T value);
    template <Stored T>
    u32 WriteOwn(OwnRegister target, T value);
    template <Stored T>
    T ReadOwn(u32 array, u32 index);

    // Records for hosts: TubeArchive.cpp, TubeDescriptors.cpp.

    /// Array 80. An override adds the lengths and formats of the meter's own records.
    virtual TubeArchiveDescriptor BuildArchiveDescriptor();
    TubeStatusRecord BuildStatusRecord() const;
    /// Array 99. An override answers for the meter's own records, and with `GetRecordFormatDescriptor` for others.
    virtual TubeRecordFormatDescriptor GetRecordFormat(u8 array) = 0;
    TubeRecordFormatDescriptor GetRecordFormatDescriptor(u8 array) const;
    /// That, or one of the meter's own records.
    TubeRecordFormatDescriptor DescribeRecord(u8 array, const HostRecordFormats& formats) const;
    CalcMethodGroup GetCalcMethodGroup(u8 section) const;
    /// All but the primary input's range, which `inputRangeOf` (HostRecordParts.h) gives.
    InputRangeArea GetPrimaryInputRanges() const;
    DensitySection GetDensityAndGasFactorSettings() const;
    MassBlock FillMassBlock(float baseZ, float flowingZ) const;
    /// Array 90: returns the bytes that it used, or 0 to refuse the record.
    virtual u32 ApplyConfigDownload(ConstBytes /*record*/) { return 0; }
    /// `rateScale` takes the record's rate limits to the run's unit.
    void ApplyConfigRecord(const TubeConfigDownload& record, float rateScale);
    /// The fields of that download, and those of the record that a differential-pressure run shows for it, in the
    /// order in which a download applies them: TubeConfigRecords.cpp.
    static ConfigFields<CtubeApp> CommonConfigFields(const CommonRecordSources& sources);

    /// Floats: the heating value, the relative density and the composition.
    void WriteAnalysisRegisters(ConstBytes values);

    RecordRing Ring(TubeFile log) const;
    /// Of the record `age` places back: 0 is the newest closed log period, the running day, or the newest event.
    /// `noSequence` for an age that the ring cannot hold.
    u16 SequenceByAge(TubeFile log, u32 age) const;
    /// Fills `into` from `offset` within a record, with the lock dropped meanwhile. Returns the bytes read.
    u32 ReadRecordPart(TubeFile log, u32 sequence, Bytes into, u32 offset = 0);

    // Selectable units: TubeUnits.cpp.

    /// These three tell the sources of the inputs their new units.
    void OnUnitRowsChanged(std::span<const bool> changed) override;
    void OnUnitCodeChanged(u32 row, u8 code) override;
    void PushUnitsToSource(u32 row) override;
    /// Sets a row from a line such as "5,3,0,2000", without saving it. Returns the size of a row; 0 for a bad line.
    u32 ParseUnitsRow(std::string_view text, bool quiet);
    /// Recomputes the class's conversion factors from the units table.
    virtual void UpdateUnitFactors() {}
    /// Empties the three logs and restarts every total, on the flash in one journal with the settings and the units.
    void ResetMeasurementData();
    /// Once the run has read its files, in one journal with the settings kept in its units, the data and the events
    /// that tell of the change; before that, alone.
    bool SaveUnitsTable() override;
    /// The row has become what it is from `before`: the next save records the change in the event log.
    void NoteUnitsRowChange(u32 row, const UnitsRow& before);
    /// The meter's own part of that.
    virtual void ClearCalcData() {}

    TubeConfig config_{};
    TubeData data_{};
    /// The groups' sums of pressure, temperature and extension, in double: add to these, not to the float fields of
    /// `data_`, which hold them as the data file keeps them and follow them at every save and at the end of a second.
    PeriodSumsBlock sums_{};
    TubeVolumeState volumeState_{};
    Aga8GrossState gross_{};
    FpvCoefficients fpv_{};
    /// From `Init` on.
    std::shared_ptr<CGasFactors> gasFactors_;

    /// A constructor sets these; loading the configuration adds the extension, when that is on.
    RecordFormat logFormat_{sizeof(TubeLogRecord), 0};
    RecordFormat dailyFormat_{sizeof(TubeDailyRecord), 0};

    bool newTube_ = false; ///< a file was missing or unusable at this start
    bool saveNeeded_ = false;
    LocalSeconds secondTime_ = 0;
    SystemInputs system_;
    DayEnd dayEnd_;

private:
    /// Whether this is the only run, with the app table's generation at which that was counted; in one word, so that
    /// any thread can keep it without a lock.
    std::atomic<u64> onlyRunCounted_ = 0;
    friend struct TubeRegisterRows;
    friend struct TubeRegisterTables;
    friend class TubeGasFactorsOwner;

    // Start-up: TubeApp.cpp, with the files and the battery store in TubeFiles.cpp, the chart in TubeChart.cpp, the
    // gas factors in TubeUnits.cpp and the periods' sums in TubeTotals.cpp.

    u8 CountTubeIndex() const;
    /// A device with one run lends it its own name and location.
    bool IsOnlyRun();
    void CreateGasFactors();
    std::string ChartFolder() const;
    void CreateChartDefinition();
    void Init();
    void LoadFpvCoefficients();
    /// A run that continues nothing: every totals group starts afresh, whichever file was missing.
    void StartNewRun();
    /// From the battery store, when it kept a copy of this run, else from the files. False when neither loads.
    bool LoadRunData();
    /// Whose copies the battery store holds: the app, and the layout of its files and records.
    u64 BatteryOwner() const;
    /// Seals the data as it stands, with the records not yet on the flash, in the battery store.
    void KeepInBattery();
    /// The same, of the data files that a save made in this hold of the lock.
    void KeepInBattery(std::span<const FileWrite> dataFiles);
    /// Not after the stop, nor while a change of units or emptied logs waits for its save.
    bool KeepsInBattery();
    /// The current copy of every group, and the seconds and flow times that go with them.
    void RestartPeriodSums();
    /// Creates or recovers the record files and records the start.
    void StartRecords();
    void LogRestart();
    void StampRevision();
    void ResetForStart();
    /// The running log period and the running day begin at `time`: the first of each ends at its next boundary.
    void StartPeriodsAt(LocalSeconds time);

    // Files: TubeFiles.cpp, with the recovery of the record files in TubeRecovery.cpp.

    bool TubeFilesExist() const;
    /// When the logs are emptied: at once, or with the next save, in its journal.
    enum class Emptying : u8 { AtOnce, WithNextSave };
    void CreateRecordFiles(Emptying when = Emptying::AtOnce);
    void RelayRecordFiles();
    void RecoverEvents();
    void RecoverLogPeriods();
    SaveOutcome Save(SaveScope scope);
    void SaveTubeConfig(TubeFileSet& files);
    void SaveTubeData(TubeFileSet& files);
    void TakeQueuedRecords(CFileQue& queue, TubeFile log);
    bool EmptyRecordFile(TubeFile log, Emptying when = Emptying::AtOnce);
    /// The log as the next save writes it, while it is emptied with that save.
    FileWrite* EmptiedRing(TubeFile log);
    /// A hash of the units table, 0 for a run without one. Under the lock; worked out again only after a write into the
    /// table, which every pass asks whether it changed since its save.
    u64 UnitsHash();
    void LogUnitsChanges();
    /// False for 0, and when the file could not be resized: the capacity is then as it was.
    bool ResizeRecordFile(TubeFile log, u16 capacity, TubeEvent event);

    // The second and the close of a calculation period: TubePipeline.cpp.

    void FollowSleepRequest();
    void CountSecond();
    void TestPeriods();
    /// A calculation period is over: latches its counters and, for a method that is calculated, rolls its groups.
    void CalculateFlow();
    void LatchCalcPeriodCounters();
    void CloseCalcPeriodGroups();
    /// Averages the live analysis, then calculates the period and adds it to the log period and the totals.
    void EndCalcPeriod();
    void AddCalcPeriodToLog();
    /// Fills two zeroed records and calls `CompletePeriodRecords`. The first period after a hold only discards.
    void EndLogPeriod();
    void DiscardHeldPeriod();
    u8 StatusCode() const;

    // The records of a log period and a day: TubePeriods.cpp, TubeContractDay.cpp.

    void DiscardSleep(DailyRecordBuffer& daily);
    void CarryVolumeRemainder();
    void AddLogPeriodToDay();
    void FillLogRecord(TubeLogRecord& record) const;
    void FillDailyHeader(TubeDailyRecord& record, u16 lastLog) const;
    void FillDailyRecord(TubeDailyRecord& record, float percentFactor) const;
    bool QueueRecord(CFileQue& queue, TubeFile log, ConstBytes record);
    void AccumulateClosedPeriod();
    void ResetOrRollOverTotals();
    void CountTestDay();
    void RollDay();
    void StartDailyRecord(DailyRecordBuffer& daily);

    // Inputs and contacts: TubeInputs.cpp, TubeContacts.cpp.

    void RunHoldAnalogTimer();
    void StartContacts();
    void UpdateContactOutputs();
    void DriveContacts();
    bool NextContactState(size_t contact, bool tripped);
    bool EvaluateContactTrip(size_t contact);

    // Events: TubeEvents.cpp.

    void LogFlagBitChanges(TubeEvent code, u8 oldBits, u8 newBits);
    Flags<EventFlag> GetEventCloseFlag(TubeEvent code, EventValue oldValue, EventValue newValue);
    bool WriteWaitingEvents();
    void CountEvent(u16 sequence);
    float EventOffset(TubeInput input) const;
    void LogFloatChange(TubeInput input, TubeEvent code, const CalibrationCheck& check);
    bool LogCalibrationChecks(const CalibrationChecksRequest& request);
    void NotifyInterfaceApps();

    // The live analysis: TubeAnalysis.cpp.

    void AverageLiveAnalysis();
    void PollLiveAnalysis();
    void ApplyLiveAnalysis(LiveAnalysisRecord record);
    void WriteAnalysisValue(size_t item, float value);
    void AddAnalysisValue(size_t item, float value);
    void AcceptFirstAnalysis();
    void UpdateStreamSource();
    void SetupStreamItems();
    void ApplyFixedOnAnalysisError();
    void SetStreamItemSources(Flags<ItemSource> bits, bool on);

    // Settings, units and records for hosts: TubeSettings.cpp, TubeUnits.cpp, TubeDescriptors.cpp, TubeArchive.cpp.

    void WriteHoldTimeout(u32 seconds);
    void ResetPassStatistics();
    bool ApplyCommandRecord(const TubeCommandRecord& record);
    void PushUnitCode(u32 row, const UnitsRow& unit);
    TubeLayoutRecord BuildLayoutRecord() const;
    u16 NewestSequence(TubeFile log) const;
    u32 UploadRecords(u32 array, RecordUploadRequest& request);
    RecordIndexQuery QueryRecordIndex(RecordIndexQuery query);

    const std::string internalName_;
    u8 tubeIndex_ = 0;
    TubeStore store_;
    TubeBattery battery_;
    TubeFileSet batteryFiles_; ///< what the battery store gets, made anew every second in the room of the last
    CFileQue logQueue_;
    CFileQue dailyQueue_;
    std::vector<TubeEventRecord> unwrittenEvents_;
    /// `UnitsHash` of the table on the flash, whose units the files and the battery store's copy are in.
    u64 unitsOnFlash_ = 0;
    /// `UnitsHash` as of the table's `UnitsTableWrites` count `unitsHashedAt_`; none yet at the count's impossible end.
    u64 unitsHash_ = 0;
    u64 unitsHashedAt_ = ~u64{0};
    /// A request changed units or emptied logs, and saves them when it has made all its writes; the passes leave it.
    bool requestOwesSave_ = false;
    /// The rows before and after each change not yet saved.
    std::vector<std::pair<UnitsRow, UnitsRow>> unitsChanges_;
    std::vector<FileWrite> emptiedRings_;
    std::vector<TubeEventRecord> untoldEvents_;
    Mutex tellingEvents_; ///< held by the one thread that passes them on, which keeps them in order

    /// When a written setting reaches the files: at once until the first file pass, and after the stop, when none
    /// would save it in time.
    enum class SaveMode : u8 { Starting, AtOnce, OnPass };

    PeriodFlags ended_;
    bool stopped_ = false;
    SaveMode saveMode_ = SaveMode::Starting;
    PassStatistics statistics_;
    TestLog testLog_;
    HoldAnalogTimer holdTimer_;
    u8 noFlowInput_ = 0;
    u8 remoteInputs_[contactCount] = {};
    u32 lastAnalysisId_ = 0;    ///< of "Flow File Que" alone
    float analysisTotal_ = 100; ///< mol %, as last checked
    bool analysisTotalOutside_ = false;
};

template <class T>
void CtubeApp::ChangeSetting(T& setting, T value, TubeEvent code)
{
    const T old = std::exchange(setting, value);
    if (!(old == value))
        LogRegisterChange(code, old, value);
}

template <Stored T>
u32 CtubeApp::WriteOwn(u32 array, u32 index, T value)
{
    return WriteRegister(array, index, bytesOf(value));
}

template <Stored T>
u32 CtubeApp::WriteOwn(OwnRegister target, T value)
{
    return WriteOwn(target.array, target.index, value);
}

template <Stored T>
T CtubeApp::ReadOwn(u32 array, u32 index)
{
    T value{};
    ReadRegister(array, index, writableBytesOf(value));
    return value;
}

} // namespace qd
