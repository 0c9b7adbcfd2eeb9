#pragma once

#include "sumeters/linear/SuAga7Blocks.h"
#include "sumeters/linear/SuLinearRun.h"

namespace qd {

/// The linear gas meter run: a pulse meter by AGA Report No. 7, with one K factor or a table of them, in the units of
/// its units table.
class CsuAga7App : public SuLinearRun {
public:
    explicit CsuAga7App(const AppSetup& setup);

    const RegisterMap& Registers() const override;

private:
    friend struct SuAga7RegisterTables;

    static constexpr OwnRegister heatingValueBasis{35, 0};
    static constexpr OwnRegister firstErrorLimit{36, 12};

    /// Those between the rows of the uncorrected volume.
    struct UncorrectedFactors {
        double ofKFactor = 1; ///< to the period's row
        double periodToLog = 1;
        double periodToTotal = 1;
        double logToTotal = 1;
        UnitScale rateToShown;
    };

    SuSums& Sums() override { return accumulators_.sums; }
    SuTotals& Totals() override { return state_.totals; }
    ErrorLimits ErrorLimitsOf(TubeInput input) const override;
    bool HeatingValueIsByMass() const override { return su_.heatingValueByMass; }
    float HeatingValueInUse() const override { return static_cast<float>(calc_.heatingValue); }
    /// The average pulse rate.
    float RecordMeterValue(TotalsGroup group) const override;

    /// A run without settings of its own rolls its uncorrected volume over with the corrected one, and uses AGA-8
    /// detail.
    void StartMeter(bool configured) override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    bool ReadLegacyData(TubeFileReader& file);
    void WidenLegacyCalcState(const LegacySuAga7CalcState& legacy);
    void ClearCalcData() override;

    void ApplyUnits() override;
    void UpdateUnitFactors() override;
    std::vector<SettingInUnits> SettingsInUnits() override;
    MultiKFactorTable& KFactorTable() override { return su_.kFactors; }
    const Aga7Units& Units() const override { return units_; }

    // SuAga7Measurement.cpp.
    float VolumePerPulse(float pulses) override;
    /// The rates of mass and energy are worked out when they are read.
    void UpdateDerivedRates() override {}
    /// NX-19 as well: register 1.4 offers it, as on the base linear run.
    bool Offers(FpvMethod method) const override { return isCompressibilityMethod(method); }
    float HeatingValueBtuPerScf() const override { return HeatingValueInBtuPerScf(); }
    bool AcceptsFailed(const FlowingCompressibility&) override;
    double EnergyOf(double volume, double mass) const override { return PeriodEnergy(volume, mass); }
    void AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume) override;
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;
    bool ClearsDayValuesWithTotals() const override { return true; }

    float ReadRateRegisterB(float rate) const override { return uncorrected_.rateToShown(rate); }

    // SuAga7HostRecords.cpp.
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    u32 GetCurrentDataRecord(Bytes to) override;
    u32 GetConfigRecord(Bytes to) override;
    u32 ApplyExtraConfig(ConstBytes record) override;
    static const ConfigFields<CsuAga7App>& SectionFields();

    SuAga7Settings su_{};
    SuAccumulators accumulators_{}; ///< its totals are not used: this class keeps them in `state_`
    SuAga7CalcState state_{};
    Aga7Units units_;
    UncorrectedFactors uncorrected_;
    bool showingPulses_ = false; ///< ends the circle when the pulse input leads back to register 36.10
};

struct AppCatalog;
void addLinearApps(AppCatalog& catalog);

} // namespace qd
