#pragma once

#include "measurement/Compressibility.h"
#include "measurement/TubeApp.h"
#include "measurement/UnitScale.h"
#include "measurement/UnitSystem.h"
#include "measurement/linear/Aga7Blocks.h"
#include "measurement/linear/Aga7HostRecords.h"

namespace qd {

/// From the units in which a linear meter keeps its values. The defaults suit a run in psia, deg F and cubic feet.
struct Aga7Units {
    UnitScale psia;
    UnitScale degF;
    UnitScale poundsPerCubicFoot;
    double correctedVolume = 1;    ///< of a period, from its uncorrected volume
    double mass = 1;               ///< of a period, from its corrected volume times the base density
    double uncorrectedRate = 3600; ///< from a period's uncorrected volume per second
    double correctedRate = 1;      ///< from the uncorrected rate
    double totalVolume = 0.001f;   ///< from a period's corrected volume
};

/// A meter run with a pulse input: a turbine, rotary or ultrasonic meter by AGA Report No. 7, in US units. It is the
/// base of the linear gas and liquid runs in selectable units.
///
/// Each second's pulses go through the K factor into the flow period, whose volume gives the rates. The flow periods
/// add up to the calculation period, at whose end the factor C' takes their volume to base conditions.
///
/// In this class's groups `meterSum` is the uncorrected volume, `meterRootSum` the pulses, and `meterRange` the
/// extremes of a flow period's pulses. A calculation works in `calc_` itself, under the run's lock.
class Caga7App : public CtubeApp {
public:
    const RegisterMap& Registers() const override;

protected:
    using CtubeApp::CtubeApp;

    static constexpr u16 configVersion = 4;
    static constexpr u16 dataVersion = 3;
    static constexpr u16 volumeVersion = 4;
    /// Older files have no lengths before their blocks, and no VOL file beside them.
    static constexpr u16 firstVersionWithLengths = 3;
    static constexpr float perThousand = 0.001f;
    static constexpr float thousandsPerDayPerHourly = 0.024f;

    // Start-up and files: Aga7App.cpp.

    void PrepareMeterBlocks() override;
    void SetDefaultSettings() override;
    AllowedValueMasks OfferedValues() const override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    /// This class's blocks of a file. A subclass reads its own from `file` afterwards.
    bool ReadSettingsBlock(TubeFileReader& file);
    bool ReadLegacyMeterData(TubeFileReader& file);
    void ClearCalcData() override;
    virtual const Aga7Units& Units() const;

    // The second and the flow period: Aga7Sampling.cpp.

    void SampleInputs(LocalSeconds now) override;
    /// Seconds are sampled for these methods too.
    bool Calculates(CalcMethod method) const override { return method == CalcMethod::Aga7; }
    /// Reads the inputs, and closes the flow period when it is complete.
    virtual void ProcessSecond();
    /// What the pulse input brought this second.
    virtual float ReadPulseInput();
    /// The value of a meter input's register. One that cannot be read counts nothing and marks the meter's input as
    /// failed for this second.
    float ReadMeterRegister(RegAddr source);
    /// The uncorrected volume of one pulse, in a second that brought so many.
    virtual float VolumePerPulse(float pulses);
    /// What one second brought: pulses, and the uncorrected volume that they stand for.
    struct MeterSecond {
        float pulses;
        float volume;
    };
    /// By default the pulses of the pulse input, none while the no-flow input says so.
    virtual MeterSecond ReadMeterSecond();
    /// The limits of a whole flow period's quantity.
    virtual Extremes FlowPeriodLimits() const { return {settings_.volumeLowLimit, settings_.volumeHighLimit}; }
    /// Of a closed flow period that is `share` of a whole one long: no flow without pulses, and the limits.
    virtual Flags<InputStatus> FlowPeriodStatus(float pulses, float volume, float share) const;
    virtual void AccumulateSecond();
    /// Closes the flow period, and adds it to the minute and to the calculation period.
    void RecalculateVolume();
    /// A subclass's part of that.
    virtual void AccumulateExtraTotals() {}
    /// The rates, from the last closed flow period.
    virtual void SamplePulses();
    /// Those that follow from `data_.flow.rate`.
    virtual void UpdateDerivedRates();
    void UpdateMinuteRates() override;
    RegAddr PrimaryInput() const override { return settings_.pulseSource; }
    float PrimaryReading() const override { return meter_.pulses.measured; }
    u16 ReadMeterWordRegister() override { return meter_.status.measured.word; }

    // The end of a calculation period, in the order of the calls: Aga7Volume.cpp.

    /// The flow period that is still open closes with the calculation period.
    void FlushOpenSamples() override;
    PeriodAmounts CalculatePeriod() override;
    /// The pulses, then `AccumulateTotals`, then the minutes of flow.
    void AddFlowingPeriod(const PeriodAmounts& amounts) override;
    /// Copies the fixed conditions into `calc_`, and the gas when it may have changed.
    virtual void GetCalcInputs();
    /// For a period with flow: C' and the amounts.
    virtual PeriodAmounts CalculateAga7Volume();
    /// Heating value and relative density from the analysis, when the gas factors are on.
    virtual void ComputeGasFactors();
    /// Under any other method the gas counts as ideal, and no alarm says so.
    virtual bool Offers(FpvMethod method) const;
    virtual float HeatingValueBtuPerScf() const { return static_cast<float>(calc_.heatingValue); }
    /// Whether to calculate with a result that its method reports as failed.
    virtual bool AcceptsFailed(const FlowingCompressibility& result);
    virtual double EnergyOf(double volume, double mass) const;
    /// For a period with flow. The amounts are finite and not negative, here and below.
    virtual void AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume);
    /// The period's volumes and pulses in the state. An override calls this one first.
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    double ComputeSpeedOfSound() override { return SpeedOfSoundIn(calc_.analysis); }

    // The log period and the day: Aga7Periods.cpp.

    void FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily) override;
    void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily) override;
    void FillDailyAverages(float percentFactor, DailyRecordBuffer& daily) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;
    void ClearAccumulatedTotals() override;

    // Registers in display units: Aga7Registers.cpp.

    virtual float ReadRateRegister(float rate) const;
    /// The uncorrected rate.
    virtual float ReadRateRegisterB(float rate) const;
    /// A corrected volume; one that is kept in thousands; an uncorrected one.
    virtual float ReadTotalRegister1(double volume) const;
    virtual float ReadTotalRegister2(double thousands) const;
    virtual float ReadTotalRegister3(double volume) const;
    /// These two return the value to store: a corrected rate, and an uncorrected volume.
    virtual float WriteScaledRegister(float shown) const;
    virtual float WriteUncorrectedScaled(float shown) const;
    /// Keeps the flow period a divisor of the new one.
    void WriteCalcPeriod(u16 seconds) override;

    // Records for hosts: Aga7HostRecords.cpp, Aga7Download.cpp.

    virtual HostRecordFormats RecordFormats() const;
    TubeRecordFormatDescriptor GetRecordFormat(u8 array) override { return DescribeRecord(array, RecordFormats()); }
    TubeArchiveDescriptor BuildArchiveDescriptor() override;
    /// From the unit of the run's corrected rates to that of the records.
    virtual float RecordRateFactor() const { return thousandsPerDayPerHourly; }
    virtual u32 GetCurrentDataRecord(Bytes to);
    Aga7CurrentDataHead BuildCurrentDataRecord() const;
    /// Over the last calculation period's seconds with flow.
    float AveragePulseRate() const;
    virtual u32 GetConfigRecord(Bytes to);
    Aga7ConfigHead BuildConfigRecord() const;
    /// The fields of the head of array 82 and of array 90 alike: Aga7ConfigRecords.cpp.
    static const ConfigFields<Caga7App>& HeadFields();
    u32 ApplyConfigDownload(ConstBytes record) override;
    /// Of a download whose common part has been applied. Returns the bytes that the class uses, or 0.
    virtual u32 ApplyExtraConfig(ConstBytes) { return sizeof(Aga7ConfigDownload); }

    Aga7MeterSettings settings_{};
    Aga7PulseState meter_{};
    Aga7WorkBlock calc_{};

private:
    friend struct Aga7RegisterTables;

    void ResetWorkBlock();
    void ImportLegacyMeterData(const Aga7LegacyWorkBlock& legacy);

    void IntegratePulses();
    void CloseFlowPeriod();
    void AccumulateFlowPeriod();

    void AverageInputs();
    PeriodAmounts CalculateAmounts();
    bool UsesCompressibility() const;
    Compressibility Gas();
    GasConditions BaseConditions() const;
    void CharacterizeGas();
    void UpdateBaseDensity();
    bool ComputeFpvSquared();
    void UpdateFlowingDensity(bool compressibilityUsed);

    float RateInDisplayTime(float hourly) const;
    /// False for a period that does not divide the calculation period.
    bool WriteFlowPeriod(float seconds);

    bool flowPeriodClosed_ = false; ///< since the minute was last rolled
};

} // namespace qd
