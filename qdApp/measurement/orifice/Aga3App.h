#pragma once

#include "measurement/Compressibility.h"
#include "measurement/TubeApp.h"
#include "measurement/orifice/Aga3Blocks.h"
#include "measurement/orifice/Aga3HostRecords.h"
#include "measurement/orifice/EquationUnits.h"

namespace qd {

template <class App>
class ConfigFields;

/// A meter run with a differential-pressure input: an orifice by AGA Report No. 3, in one of the fixed unit systems.
/// It is the base of the orifice, nozzle, wedge and NIST14 runs in selectable units.
///
/// Each second adds pressure, differential, temperature and their root, the extension, to the calculation period. At
/// its end the averages go through the flow equation, which yields the period's volume, mass and energy, and the
/// factor C' with which the following seconds estimate their rate from the extension alone.
///
/// A calculation works in `calc_` itself, as the run's lock is held from its start to its end.
class Caga3App : public CtubeApp {
public:
    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

protected:
    using CtubeApp::CtubeApp;

    static constexpr u16 fileVersion = 5;
    /// Older files have no lengths before their blocks, and no VOL file beside them.
    static constexpr u16 firstVersionWithLengths = 3;
    static constexpr float defaultReferenceTemperature = 68;
    static constexpr double perThousand = 0.001;
    static constexpr float hoursPerSecond = 0.00027777778f;
    static constexpr float thousandsPerDayPerHourly = 0.024f;

    // Start-up and files: Aga3App.cpp.

    void PrepareMeterBlocks() override;
    void SetDefaultSettings() override;
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    /// This class's blocks of a file of any version. A subclass reads its own from `file` afterwards.
    bool ReadMeterConfig(TubeFileReader& file);
    bool ReadLegacyMeterData(TubeFileReader& file);
    void ClearCalcData() override;
    /// What the calculation block shows as its reference temperature once it is reset: that of the diameters.
    virtual float ShownReferenceTemperature() const;
    /// The type's part number, in the edition that a class gives to one of its methods.
    std::string PartNumberEdition(u32 edition) const;

    // The second: Aga3Sampling.cpp.

    void SampleInputs(LocalSeconds now) override;
    /// Seconds are sampled for these methods too.
    bool Calculates(CalcMethod method) const override;
    /// Value and status of the differential pressure's source.
    virtual StatusFloat ReadDpSource();
    /// May replace `meter_.dp`.
    virtual void SubstituteDpOutOfRange() {}
    /// Of this second's inputs. The flow rate is proportional to it.
    virtual float Extension() const;
    virtual float ExtensionOf(float dp, float pressure, float temperature) const;
    /// What brings a static pressure to the upstream tap, where the equations want it.
    float TapCorrection(float dp) const;
    /// The rates that follow from `data_.flow.rate`.
    virtual void UpdateDerivedRates();
    /// Adds the second to the minute and to the calculation period.
    virtual void ReadSecondInputs();
    void UpdateMinuteRates() override;
    /// Rolls the minute, and returns its volume in the unit of the rate times an hour.
    double CloseMinute();
    RegAddr PrimaryInput() const override { return settings_.dpSource; }
    float PrimaryReading() const override { return meter_.dp; }
    u16 ReadMeterWordRegister() override { return meter_.dpStatus.word; }

    // The end of a calculation period, in the order of the calls: Aga3Periods.cpp.

    PeriodAmounts CalculatePeriod() override;
    /// The meter's sums, then `AddToLogPeriod`.
    void AddFlowingPeriod(const PeriodAmounts& amounts) override;
    /// Copies the settings into `calc_`, and the gas when it may have changed.
    virtual void GetCalcInputs();
    /// For a period with flow, from the rates that `CalculateAga3Flow` left: C' and the amounts.
    virtual PeriodAmounts ComputeAverages();
    /// For a period with flow. The amounts are finite and not negative, here and below.
    virtual void AddToLogPeriod(const PeriodAmounts& amounts);
    void AccumulateRunningTotals(const PeriodAmounts& amounts) override;
    /// The period's results in `calc_` and the state. An override calls this one first.
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    /// From `calc_.volumeRate`, which must be in the run's unit by now.
    void UpdateCPrime();
    /// With the seconds in which the run was not served.
    double FlowHours() const;
    /// The hours at the rate of the period's averages that its integrated extension amounts to.
    double IntegralHours() const;

    void FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;

    // The flow equation since 1992: Aga3Flow.cpp. What the steps return is in the units of the equations.

    virtual const EquationUnits& Units() const { return EquationUnits::of(config_.calc.unitSystem); }
    /// From the averages in `calc_` to its mass rate and volume rate, per hour and in the units of the equations.
    virtual void CalculateAga3Flow(const EquationUnits& units);
    /// Heating value and relative density from the analysis, when the gas factors are on.
    virtual void ComputeGasFactors();
    /// Compressibilities and densities at base conditions, when the gas has changed, and at flowing conditions.
    void CalculateGasProperties(const EquationUnits& units);
    virtual bool UsesCompressibility() const;
    virtual FlowingCompressibility FlowingCompressibility1992(const EquationUnits& units);
    virtual float HeatingValueBtuPerScf() const;
    /// Corrected to the flowing temperature, and kept in `calc_`.
    MeterGeometry GeometryAndCoefficients1992(const EquationUnits& units);
    /// Keeps a geometry at flowing temperature in `calc_`, the diameters in the run's units.
    void KeepGeometry(const MeterGeometry& geometry, const EquationUnits& units);
    /// Only asked for when its option is on, like the coefficient.
    virtual float ExpansionFactor(const EquationUnits& units);
    virtual float FlowTerm(const EquationUnits& units) const;
    virtual float DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units);
    float WaterVapourFactor(const EquationUnits& units) const;
    double ComputeSpeedOfSound() override;

    // Changes of settings: Aga3Methods.cpp.

    bool ChangeCalcMethod(CalcMethod from, CalcMethod to) override;
    void ApplyMethodDefaults(CalcMethod from, CalcMethod to) override;
    /// The editions of 1992 and 2012 list other coefficients of expansion for the same materials: moves those that
    /// are standard values to the other edition's.
    void ConvertExpansionCoefficients(bool to2012, bool perDegC);
    void RecalculateCoefficients() override;
    void ShareInputSetting(TubeEvent code, const CalibrationCheck& check) override;
    bool LogInputChange(const InputCalibrationChange& change) override;

    // Registers in display units: Aga3Registers.cpp.

    virtual float ReadRateRegister(float rate) const;
    /// Returns the rate to store.
    virtual float WriteRateRegister(float shown) const;
    virtual float ReadVolumeRegister(double volume) const;
    /// Today's and yesterday's volume.
    virtual float ReadTotalRegister(double volume) const;
    std::string GetUnitLabel(u32 index) const;

    // Records for hosts: Aga3HostRecords.cpp, Aga3Download.cpp.

    virtual HostRecordFormats RecordFormats() const;
    TubeRecordFormatDescriptor GetRecordFormat(u8 array) override;
    TubeArchiveDescriptor BuildArchiveDescriptor() override;
    /// From the unit of the run's rates to that of the records.
    virtual float RecordRateFactor() const { return thousandsPerDayPerHourly; }
    virtual u32 ReadCurrentDataRecord(Bytes to);
    TubeCurrentDataRecord BuildCurrentDataRecord() const;
    LastCalcFactors CopyLastCalcFactors() const;
    virtual u32 ReadConfigRecord(Bytes to);
    TubeConfigRecord BuildConfigRecord() const;
    /// The common fields of the head of array 82 and of array 90, as this class keeps them: Aga3ConfigRecords.cpp.
    static const ConfigFields<CtubeApp>& CommonFields();
    /// Those of the method of 1992, which follow the head in both; the reference temperatures are shown from
    /// where the class keeps them.
    static ConfigFields<Caga3App> Fields1992(Place<float> orificeReference, Place<float> pipeReference,
                                             OwnRegister orificeTarget = DpRegister::orificeReferenceTemperature,
                                             OwnRegister pipeTarget = DpRegister::pipeReferenceTemperature);
    virtual const ConfigFields<Caga3App>& ConfigFields1992() const;
    /// A record of the class's `Sections`, with the common sections filled; the class's tables show the rest.
    template <class Sections>
    Aga3ConfigRecord<Sections> ConfigRecordOf() const
    {
        Aga3ConfigRecord<Sections> record{};
        record.head = BuildConfigRecord();
        record.inputRanges = InputRanges();
        record.densities = GetDensityAndGasFactorSettings();
        return record;
    }
    u32 ApplyConfigDownload(ConstBytes record) override;

    Aga3MeterConfig settings_{};
    Aga3MeterData meter_{};
    Aga3CalcBlock calc_{};

private:
    friend struct Aga3RegisterRows;
    friend struct Aga3RegisterTables;

    bool Uses1985() const { return config_.calc.method == CalcMethod::Aga3_1985; }
    void ResetCalcBlock();
    void ImportLegacyMeterData(const LegacyAga3CalcBlock& legacy);

    void ReadDiffPressure();
    void UpdateFlowRate();
    Flags<TubeAlarm> AlarmsOfSecond() const;

    void TakeAnalysis();
    void AverageInputs();
    PeriodAmounts CalculateAmounts();
    PeriodAmounts EndCalcPeriodAga3();

    Compressibility Gas(const EquationUnits& units);
    void BaseCompressibility1992(const EquationUnits& units);
    void UpdateBaseDensity(const EquationUnits& units);
    void UpdateFlowingDensity(const EquationUnits& units, bool compressibilityUsed);
    void SetRelativeDensity(float relativeDensity);

    // The method of 1985: Aga3Flow1985.cpp.
    PeriodAmounts EndCalcPeriod1985();
    void StaticFactors1985();
    void CalculateFlow1985();
    float BasicOrificeFactor1985() const;

    void ConvertOpenSums(bool to1992);
    void LogDpCheckWithSp();

    InputRangeArea InputRanges() const;
    LastCalcFactors CopyLastCalcFactors1985() const;
    static const ConfigFields<Caga3App>& ConfigFields1985();

    /// As it was before the detail method scaled the copy in `calc_`.
    GasAnalysis analysisTaken_{};
};

} // namespace qd
