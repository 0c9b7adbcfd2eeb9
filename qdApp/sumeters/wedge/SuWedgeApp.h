#pragma once

#include "measurement/ConfigRecords.h"
#include "measurement/equations/Wedge.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

/// What the wedge adds to the common settings of the CFG file.
struct [[gnu::packed]] WedgeSettings {
    u8 spare44[16];
    WedgeCoefficientBlock coefficients;
};
static_assert(sizeof(ExtendedBlock<SuDpSettings, WedgeSettings>) == 200);

/// What the wedge adds to the results of the VOL file: the coefficient block as the last period used it, with the
/// KD2 that it applied in place of the fixed one.
struct [[gnu::packed]] WedgeResults {
    u8 spare368[96];
    WedgeCoefficientBlock used;
    u8 spare604[4];
};
static_assert(sizeof(ExtendedBlock<SuDpResults, WedgeResults>) == 608);

/// The wedge meter run: a segmental restriction of height H in a pipe of diameter D, in the units of its units table.
/// The equations work in inches, psia, inches of water and lbm.
class CsuWedgeGasApp : public SuDpMeterRun {
public:
    explicit CsuWedgeGasApp(const AppSetup& setup);

    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

private:
    friend struct WedgeRegisterTables;

    // Start-up, files and settings: SuWedgeApp.cpp.

    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void SetDefaultWedge();
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override { return ReadSettingsFile(wedge_); }
    bool ReadAppData() override { return ReadDataFiles(wedgeResults_); }
    bool Calculates(CalcMethod method) const override { return method == CalcMethod::Wedge; }
    bool ChangeCalcMethod(CalcMethod from, CalcMethod to) override;
    void ApplyMethodDefaults(CalcMethod from, CalcMethod to) override;
    void ClearCalcData() override;
    /// H follows D and the ratio; the calculation sees the change.
    void FollowHeight();
    bool WritePipeDiameter(float diameter);
    bool WriteHeightRatio(float ratio);

    // Measurement: SuWedgeMeasurement.cpp.

    void CalculateAga3Flow(const EquationUnits& units) override;
    void GetCalcInputs() override;
    void StoreCalcResults(const PeriodAmounts& amounts) override;
    void AddToLogPeriod(const PeriodAmounts& amounts) override;
    void AccumulateDaily(LogRecordBuffer& log, DailyRecordBuffer& daily) override;
    float RecordMeterValue(TotalsGroup group) const override;

    // Host records: SuWedgeHostRecords.cpp.

    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    TubeRecordFormatDescriptor GetRecordFormat(u8 array) override;
    /// Array 80: the archive descriptor in the layout that hosts of the wedge read.
    u32 ReadUnitsBlock(Bytes to);
    u32 ReadCurrentDataRecord(Bytes to) override;
    u32 ReadConfigRecord(Bytes to) override;
    u32 ApplyConfigDownload(ConstBytes record) override;
    static const ConfigFields<SuDpMeterRun>& WedgeDpFields();

    WedgeSettings wedge_{};
    WedgeResults wedgeResults_{};
    WedgeCoefficientBlock periodCoefficients_{}; ///< as the running period takes them
    double dayKd2Average_ = 0;
};

struct AppCatalog;
void addWedgeApps(AppCatalog& catalog);

} // namespace qd
