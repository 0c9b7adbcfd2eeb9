#pragma once

#include "measurement/equations/LiquidPeriod.h"
#include "sumeters/linear/SuLinearRun.h"
#include "sumeters/liquid/SuLiquidBlocks.h"

namespace qd {

/// The conversions that the liquid run needs while it measures, worked out when its units change.
struct LiquidUnitFactors {
    UnitScale pressureToPsi;            ///< from row 2
    UnitScale temperatureToDegF;        ///< from row 5
    UnitScale temperatureToDegR;        ///< from row 5
    UnitScale barometricToPsi;          ///< from row 4
    double perPulse = 1;                ///< from row 58 to row 21
    double indicatedToStandard = 1;     ///< from row 21 to row 16
    double indicatedRate = 3600;        ///< from row 21 in a second to row 24
    double indicatedToStandardRate = 1; ///< from row 24 to row 19
    double rateInputToSecond = 1;       ///< from a rate in the units of row 24 to a second's volume in those of row 21
    double massRateToKgPerSecond = 1;   ///< from row 14
    double cubicMetresToIndicated = 1;
    double standardToCubicMetres = 1;
    double kgToMass = 1;               ///< to row 11
    double inputDensityToKg = 1;       ///< row 70 to kg/m3, unless it is a gravity
    double outputDensityToKg = 1;      ///< row 71 likewise
    double alphaToPerDegF = 1;         ///< row 6
    UnitScale psiToPressure;           ///< to row 2
    UnitScale degFToTemperature;       ///< to row 5
    double periodToLogIndicated = 1;   ///< row 21 to 22
    double periodToLogStandard = 1;    ///< row 16 to 17
    double periodToTotalIndicated = 1; ///< row 21 to 23
    double periodToTotalStandard = 1;  ///< row 16 to 18
    double logToTotalIndicated = 1;    ///< row 22 to 23
    double logToTotalStandard = 1;     ///< row 17 to 18
    double logToTotalMass = 1;         ///< row 12 to 13
    UnitScale indicatedRateToShown;    ///< row 24 to 25
};

/// The liquid meter run: crude oils, refined products, lubricating oils, water, NGL and LPG through a turbine or a
/// positive-displacement meter, whose pulses, or a rate register, give the indicated volume or mass. Each calculation
/// period corrects it to 60 deg F and 0 psig by API MPMS Chapter 11.1, by the NGL method or by the density of water,
/// and gives the indicated standard, gross standard, net standard and S&W volumes and the mass.
///
/// It stands on the linear run: the flow periods, the K-factor table, the units and the records are those of the
/// linear runs in selectable units; the amounts of a period are its gross standard volume, its mass and its energy.
class CsuAga7LiqApp : public SuLinearRun {
public:
    explicit CsuAga7LiqApp(const AppSetup& setup);

    const RegisterMap& Registers() const override;
    void ResetData() override;

private:
    friend struct SuLiquidRegisterTables;

    static constexpr OwnRegister firstErrorLimit{36, 12};

    LiquidOptions& Liquid() { return su_.liquid; }
    const LiquidOptions& Liquid() const { return su_.liquid; }
    LiquidCorrectionState& Correction() { return state_.correction; }
    LiquidFlowInput FlowInput() const { return static_cast<LiquidFlowInput>(Liquid().flowInputType); }

    SuSums& Sums() override { return state_.accumulators.sums; }
    SuTotals& Totals() override { return state_.accumulators.totals; }
    ErrorLimits ErrorLimitsOf(TubeInput input) const override;
    bool HeatingValueIsByMass() const override { return Liquid().heatingValueByMass; }
    float HeatingValueInUse() const override { return static_cast<float>(calc_.heatingValue); }
    float RateDensity() const override { return results_.baseDensityOut; }

    bool Calculates(CalcMethod method) const override { return method == CalcMethod::ApiLiquid; }

    // SuLiquidApp.cpp: start-up, files and units.
    void SetDefaultSettings() override;
    void SetLiquidDefaults();
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void RepairDensityRows();
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    bool ReadVolumeFile();
    void ClearCalcData() override;
    UnitsTable GetDefaultUnitsTable() const override;
    /// Array 11 labels the flowing pressure in its gauge form.
    bool IsGaugeRow(u32 row) const override { return row == CommonUnitsRow::staticPressure; }
    void ApplyUnits() override;
    void UpdateUnitFactors() override;
    std::vector<SettingInUnits> SettingsInUnits() override;
    MultiKFactorTable& KFactorTable() override { return su_.kFactors; }
    /// The entered density follows row 70 as well, and the converted one both density rows: through kg/m3, since a
    /// gravity is no multiple of a density.
    void FollowUnitsRow(u32 row, const UnitsRow& before) override;
    const Aga7Units& Units() const override { return units_; }
    /// Rows 51, 52 and 58 follow the quantity that a pulse stands for, and whether K factors are pulses first.
    void FollowPulseUnits();
    /// The same, saved.
    void SetPulseUnitRows();
    void RestoreFromOpenRecords();

    // SuLiquidMeasurement.cpp: the second.
    float ReadPulseInput() override;
    float VolumePerPulse(float reading) override;
    Extremes FlowPeriodLimits() const override;
    /// Notes the barometric pressure in psia as well.
    void AccumulateSecond() override;
    void SamplePulses() override;
    void UpdateDerivedRates() override {}
    // SuLiquidCorrection.cpp: the calculation period.
    PeriodAmounts CalculateAga7Volume() override;
    LiquidConditions TakeConditions(double flowingPsia, LiquidState& liquid);
    void KeepCorrection(const LiquidState& liquid, const LiquidConditions& conditions, double flowingPsia);
    LiquidVolumes PeriodVolumes(const LiquidState& liquid);
    void KeepDensities(const LiquidState& liquid);
    void CorrectDensity(LiquidState& liquid, LiquidEvents& events);
    LiquidMethod Method() const;
    LiquidLimits LoadLimits() const;
    void StoreLimits(const LiquidLimits& limits);
    // SuLiquidTotals.cpp
    void AccumulateTotals(const PeriodAmounts& amounts, double uncorrectedVolume) override;
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    void SetPeriodAverages(double weight);
    void ResetTotals(TotalsGroup group) override;
    void ResetPrevTotals(TotalsGroup group) override;
    void RollTotals(TotalsGroup group) override;
    // SuLiquidMeasurement.cpp: rates and densities.
    /// The mass rate of the second, in the units of row 15.
    float CalcMassFlowRate() const;
    float ReadU32() override;
    /// A density in the units of row 70 (entered), or of `row`, in kg/m3; API gravity and relative density too.
    double DensityToKgPerM3(double density, u32 row = inputDensityRow) const;
    /// And back.
    float DensityInRow(double kgPerM3, u32 row) const;
    static constexpr u32 inputDensityRow = 70, outputDensityRow = 71;

    // SuLiquidRecords.cpp: the log period and the day.
    void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily) override;
    bool QueueLogRecord(const LogRecordBuffer& log) override;
    void BuildLogRecord(LogRecordBuffer& log) override;
    void FillDailyAverages(float percentFactor, DailyRecordBuffer& daily) override;
    bool QueueDailyRecord(const DailyRecordBuffer& daily) override;
    bool CheckContractDay(DailyRecordBuffer& daily, float percentFactor, bool noAccumulate) override;
    void ClearAccumulatedTotals() override;
    void RollCounters() override;
    LiquidRecordTail RecordTail(const SuPeriodGroup& sums, const LiquidSecondExtension& second, bool flowed) const;
    void FillRecordAverages(LiquidRecordTail& tail, const LiquidAverageSet& set) const;

    float ReadRateRegisterB(float rate) const override { return liquidFactors_.indicatedRateToShown(rate); }

    // SuLiquidHostRecords.cpp.
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    u32 ReadLiquidDescriptor(Bytes to);
    u32 GetCurrentDataRecord(Bytes to) override;
    u32 GetConfigRecord(Bytes to) override;
    u32 ApplyConfigDownload(ConstBytes record) override;
    u32 ApplyExtraConfig(ConstBytes record) override;
    static const ConfigFields<CsuAga7LiqApp>& LiquidFields();

    LiquidSettings su_{};
    LiquidCalcState state_{};
    LiquidResultBlock results_{};
    LiquidVolumeBlocks volume_{};
    RolloverTotalizer massTotalizer_{};
    /// What each limit check of the correction last passed and reported; not kept over a restart.
    std::array<RangeMemory, 13> rangeMemory_{};
    double barometricPsia_ = 0; ///< of the second
    bool volumeLoaded_ = false;
    Aga7Units units_;
    LiquidUnitFactors liquidFactors_;
};

struct AppCatalog;
void addLiquidApps(AppCatalog& catalog);

} // namespace qd
