#pragma once

#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

/// The end of the nozzle run's settings block, after what every differential-pressure run in selectable units keeps.
struct NozzleSettings {
    u8 volumeAtBase = 1; ///< 1 volumes at base conditions, 0 at flowing conditions
    u8 waterOrSteam = 0; ///< the fluid: 0 natural gas, 1 water or steam
    u8 spare46[2]{};
    u8 useFixedWaterDensity = 0;
    u8 fixedWaterDensityOnError = 0;
    u8 calculateWaterViscosity = 0;
    u8 spare51 = 0;
    float fixedWaterDensity = 32.3663f; ///< units row 8
};
static_assert(sizeof(NozzleSettings) == 12);

struct NozzleRecordTables;

/// A long-radius flow nozzle (method 2), or an orifice plate by ISO 5167-2:2003 (method 10), on natural gas or on
/// water and steam, in the units of its units table. Water and steam take their densities from the table of
/// gasprops/steam, and expand nowhere.
class CsuNozzleApp : public SuDpMeterRun {
public:
    explicit CsuNozzleApp(const AppSetup& setup);

    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

private:
    friend struct NozzleRegisterTables;

    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override { return ReadSettingsFile(nozzle_); }
    /// Those of every differential run and the fixed water density, which is kept in the unit of row 8.
    std::vector<SettingInUnits> SettingsInUnits() override;
    bool Calculates(CalcMethod method) const override;
    bool ChangeCalcMethod(CalcMethod from, CalcMethod to) override;
    void ApplyMethodDefaults(CalcMethod, CalcMethod) override {}
    bool KeepsMonthMasses() const override { return false; }

    /// The on-board analog inputs and the transmitters' registers read in the run's own units; any other source is
    /// converted from its source row. Each input is judged by its own source, the temperature too.
    float ConvertReading(TubeInput input, float value) override;

    // The flow: SuNozzleFlow.cpp.
    bool OnWater() const { return nozzle_.waterOrSteam == 1; }
    bool UsesCompressibility() const override;
    float ExtensionOf(float dp, float pressure, float temperature) const override;
    void CalculateAga3Flow(const EquationUnits& units) override;
    void TakeWaterProperties(const EquationUnits& units);
    float ExpansionFactor(const EquationUnits& units) override;
    float FlowTerm(const EquationUnits& units) const override;
    float DischargeCoefficient(const MeterGeometry& geometry, const EquationUnits& units) override;
    /// That by which the volume was found from the mass: at base or at flowing conditions, in units row 8.
    float VolumeDensity() const;
    float RateDensity() const override { return VolumeDensity(); }
    /// Of an ideal gas at the period's temperature and pressure, in units row 8: the flowing density of a gas whose
    /// compressibility is not calculated, which the base leaves at 0.
    float IdealGasFlowingDensity(const EquationUnits& units) const;

    // SuNozzleHostRecords.cpp.
    bool UsesIso5167() const { return config_.calc.method == CalcMethod::Iso5167; }
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    u32 ReadCurrentDataRecord(Bytes to) override;
    /// Array 80: shorter than that of the other runs in selectable units, for the nozzle's shorter records.
    u32 ReadUnitsBlockRecord(Bytes to);
    /// The log and daily records end before the meter's own value, which the nozzle has not.
    void CutRecordsToSize();
    u32 ReadConfigRecord(Bytes to) override;
    u32 ApplyConfigDownload(ConstBytes record) override;
    /// The sections that the nozzle adds to those of the method of 1992, in either layout.
    static const NozzleRecordTables& Tables(bool iso);
    static ConfigFields<CsuNozzleApp> WaterFields(SectionAt at);

    NozzleSettings nozzle_{};
    /// Of the period being calculated, in kg/m3.
    struct {
        float base = 0;
        float flowing = 0;
    } water_;
};

struct AppCatalog;
void addNozzleApps(AppCatalog& catalog);

} // namespace qd
