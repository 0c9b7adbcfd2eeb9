#pragma once

#include "measurement/linear/Aga7App.h"
#include "sumeters/SuMeterRun.h"
#include "sumeters/coriolis/CoriolisDevice.h"
#include "sumeters/coriolis/CoriolisRunRegisters.h"
#include "sumeters/coriolis/SuCoriolisBlocks.h"

namespace qd {

struct CoriolisDataArea;
struct CoriolisCalcArea;

/// A gas meter run whose transmitter measures mass: a Coriolis meter, read through a Coriolis data interface app or
/// through a pulse input and a K factor, in the units of its units table.
///
/// It is a linear run whose flow periods add up kilograms in place of actual cubic feet: `meterSum` of its groups is
/// the measured mass in kg, `meterRootSum` the pulses (0 when the mass comes from the interface app). At the end of a
/// calculation period the mass is corrected for the pressure on the meter's tubes and divided by the base density of
/// the gas, which the gas law gives from its relative density.
class CsuCoriolisApp : public SuMeterRun<Caga7App> {
public:
    explicit CsuCoriolisApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;

private:
    friend struct SuCoriolisRegisterTables;

    static constexpr OwnRegister firstErrorLimit{7, 94};
    static constexpr OwnRegister heatingValueBasis{6, 7};

    /// From the units of the equations to those of the rows.
    struct CoriolisFactors {
        UnitScale toPeriodMass{};  ///< from kg
        UnitScale toDensity{};     ///< from kg/m3
        double toPeriodVolume = 1; ///< from m3 at base conditions
        double toRate = 1;         ///< from m3 an hour at base conditions
    };

    CoriolisDevice Device() const { return {su_.flowRegister.app, su_.device}; }
    SuSums& Sums() override { return accumulators_.sums; }
    SuTotals& Totals() override { return results_.totals; }
    ErrorLimits ErrorLimitsOf(TubeInput input) const override;
    bool HeatingValueIsByMass() const override { return su_.heatingValueByMass; }
    float HeatingValueInUse() const override { return static_cast<float>(calc_.heatingValue); }
    /// The average raw quantity a second.
    float RecordMeterValue(TotalsGroup group) const override;
    float RateDensity() const override { return volumeState_.baseDensity; }

    // Start-up: SuCoriolisApp.cpp.
    void SetDefaultSettings() override;
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void ClearCalcData() override;
    void ApplyUnits() override;
    void UpdateUnitFactors() override;
    std::vector<SettingInUnits> SettingsInUnits() override;
    const Aga7Units& Units() const override { return units_; }

    // Files, each one block: SuCoriolisFiles.cpp.
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    bool ReadDataFile(TubeFileReader& file);
    bool ReadVolumeFile(TubeFileReader& file);
    CoriolisDataArea DataArea() const;
    void TakeDataArea(const CoriolisDataArea& area);
    CoriolisCalcArea CalcArea() const;
    void TakeCalcArea(const CoriolisCalcArea& area);

    // The second and the flow period: SuCoriolisSampling.cpp.
    bool Calculates(CalcMethod method) const override;
    float VolumePerPulse(float pulses) override;
    bool UsesSerialLink() const;
    MassSource FindMassSource() const;
    /// Says once in the system log, when it begins, that 35.0 names a register that gives no mass.
    void NoteMassSource(MassSource source);
    MeterSecond ReadMeterSecond() override;
    Flags<InputStatus> FlowPeriodStatus(float pulses, float mass, float share) const override;
    void AccumulateSecond() override;
    void AccumulateExtraTotals() override;
    /// The rate of the last closed flow period, and its alarms.
    void SamplePulses() override;
    /// The rates are those of the last calculation period.
    void UpdateDerivedRates() override {}

    // The calculation period: SuCoriolisVolume.cpp.
    bool Offers(FpvMethod method) const override;
    float HeatingValueBtuPerScf() const override { return HeatingValueInBtuPerScf(); }
    /// Mass, volume and energy, with the factors of the linear run for the record.
    PeriodAmounts CalculateAga7Volume() override;
    double EnergyOf(double volume, double mass) const override { return PeriodEnergy(volume, mass); }
    void CheckPeriodMassLimits(double measuredKg);
    void AccumulateTotals(const PeriodAmounts& amounts, double measuredKg) override;
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    void StoreRates(const PeriodAmounts& amounts, u32 flowSeconds);
    /// Takes the words of the interface app's device into the log period, and clears them there.
    void LatchDeviceWords();

    // The log period and the day: SuCoriolisPeriods.cpp.
    void FillPeriodRecords(TubeLogRecord& log, TubeDailyRecord& daily) override;
    void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily) override;
    void FillDailyAverages(float percentFactor, DailyRecordBuffer& daily) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;
    void ClearAccumulatedTotals() override;
    bool ClearsDayValuesWithTotals() const override { return true; }
    void RollCounters() override;
    void RollTotals(TotalsGroup group) override;
    void ResetTotals(TotalsGroup group) override;

    // The rows of the units table carry the multipliers, so register 0.42 scales none of these. The limits of a flow
    // period's mass keep their power of ten: `Caga7App` applies it both ways.
    float ReadRateRegister(float rate) const override { return factors_.rateToShown(rate); }
    float ReadRateRegisterB(float rate) const override { return uncorrectedRateToShown_(rate); }
    float ReadTotalRegister1(double volume) const override { return static_cast<float>(volume); }
    float ReadTotalRegister2(double volume) const override { return static_cast<float>(volume); }
    float WriteScaledRegister(float shown) const override { return factors_.rateToShown.back(shown); }

    // Records for hosts: SuCoriolisHostRecords.cpp.
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    float RecordRateFactor() const override { return static_cast<float>(factors_.rateToShown.scale); }
    u32 GetCurrentDataRecord(Bytes to) override;
    SuCoriolisCurrentData BuildCurrentDataTail() const;
    u32 GetConfigRecord(Bytes to) override;
    u32 ApplyExtraConfig(ConstBytes record) override;
    static const ConfigFields<CsuCoriolisApp>& SectionFields();

    SuCoriolisSettings su_{};
    SuAccumulators accumulators_{}; ///< its totals are not used: this class keeps them in `results_`
    SuCoriolisData coriolis_{};
    SuCoriolisResults results_{};
    Aga7Units units_;
    CoriolisFactors coriolisFactors_;
    UnitScale uncorrectedRateToShown_;
    bool showingPulses_ = false; ///< ends the circle when the pulse input leads back to register 7.47
    MassSource massSource_ = MassSource::Pulses;
};

struct AppCatalog;
void addCoriolisRunApps(AppCatalog& catalog);

} // namespace qd
