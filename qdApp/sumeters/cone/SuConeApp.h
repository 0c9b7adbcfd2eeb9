#pragma once

#include "measurement/ConfigRecords.h"
#include "measurement/equations/ConeFlow.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

/// What the cone keeps beside the settings of every differential-pressure run. Its low-low limit of the
/// differential is the back-flow limit of those settings.
struct ConeSettings {
    ConeCoefficientTable table;
};
static_assert(sizeof(ConeSettings) == 132);

/// The values of the newest log-period and daily records, as hosts of the cone find them in its data file.
struct [[gnu::packed]] ConeKeptValues {
    SuRecordValues log;
    SuRecordValues daily;
};
static_assert(sizeof(ConeKeptValues) == 40);

/// The closed contract day's values, as doubles.
struct ConeLastDay {
    double mass;
    double baseDensity;
    double flowingDensity;
    double barometricPressure;
};

struct ConeSettingsArea;
struct ConeAccumulatorArea;
struct ConeCalcExtension;
struct LegacyConeCalc;

/// The cone meter run: a cone in the pipe, the gas passing through the ring around it, measured by the cone's own
/// equation with its calibration table (method 2) or by the orifice equation of ISO 5167-2:2003 at the cone's beta
/// (method 10). Its equations work in US customary units.
class CsuConeApp : public SuDpMeterRun {
public:
    explicit CsuConeApp(const AppSetup& setup);

    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

private:
    friend struct ConeRegisterTables;

    void SetDefaultSettings() override;
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void ClearCalcData() override;
    float ShownReferenceTemperature() const override;

    // Files, each one block: SuConeFiles.cpp.

    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override;
    bool ReadAppData() override;
    bool ReadLegacyData(TubeFileReader& file);
    ConeSettingsArea SettingsArea() const;
    void TakeSettingsArea(const ConeSettingsArea& area);
    ConeAccumulatorArea AccumulatorArea() const;
    void TakeAccumulatorArea(const ConeAccumulatorArea& area);
    ConeCalcExtension CalcExtension() const;
    void TakeCalcExtension(const ConeCalcExtension& extension);
    ConeCalcExtension WidenLegacyCalc(const LegacyConeCalc& legacy) const;
    void OnLogRecord(const LogRecordBuffer& log) override;
    void OnDailyRecord(const DailyRecordBuffer& daily) override;

    bool Calculates(CalcMethod method) const override;
    bool ChangeCalcMethod(CalcMethod from, CalcMethod to) override;
    /// The cone's flow equation in place of the orifice's, on the gas properties that every run shares.
    void CalculateAga3Flow(const EquationUnits& units) override;
    float ConeFlowTerm(const EquationUnits& units) const;
    /// In lbm/ft3, for the coefficient table.
    float GasDensityOfTable(const EquationUnits& units) const;

    // Host records: SuConeHostRecords.cpp.

    /// The rows of the sections that follow the method's, for one method.
    struct RecordTables {
        ConfigFields<SuDpMeterRun> dp;
        std::optional<ConfigFields<SuDpMeterRun>> taps;
        SectionAt cone;
    };
    static RecordTables MakeTables(SectionAt cone, std::optional<SectionAt> taps);
    static const RecordTables& Tables(bool iso);
    bool UsesIso5167() const;
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    const ConfigFields<Caga3App>& ConfigFields1992() const override;
    u32 ReadCurrentDataRecord(Bytes to) override;
    u32 ReadConfigRecord(Bytes to) override;
    void ShowTable(Bytes record, size_t section) const;
    u32 ApplyConfigDownload(ConstBytes record) override;
    /// Array 80.
    u32 ReadConeDescriptor(Bytes to);

    // Registers: SuConeRegisters.cpp.
    /// Of the table at the fixed Reynolds number.
    float TableCoefficient() const;
    void LogDpCheckWithPressure();

    /// The cone's own table until a file gives another.
    ConeSettings cone_{ConeCoefficientTable::defaults()};
    ConeKeptValues kept_{};
    ConeLastDay lastDay_{};
};

struct AppCatalog;
void addConeApps(AppCatalog& catalog);

} // namespace qd
