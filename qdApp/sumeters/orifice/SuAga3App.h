#pragma once

#include "measurement/ConfigRecords.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

/// The orifice meter run: AGA Report No. 3 of 1992 or 2012, or ISO 5167-2:2003, in the units of its units table. The
/// equations work in millimetres, millibar and kilograms.
class CsuAga3App : public SuDpMeterRun {
public:
    explicit CsuAga3App(const AppSetup& setup);

    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

private:
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override { return ReadSettingsFile(spareSettings_); }
    /// The reference temperatures are in the unit of the flowing one.
    u8 ReferenceTemperatureRow(bool) const override { return SuRow::temperature; }

    bool Calculates(CalcMethod method) const override;
    /// The compressibilities are shown even while Fpv is kept out of the flow.
    bool UsesCompressibility() const override { return true; }
    FlowingCompressibility FlowingCompressibility1992(const EquationUnits& units) override;

    // SuAga3HostRecords.cpp.
    bool UsesIso5167() const { return config_.calc.method == CalcMethod::Iso5167; }
    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    u32 ReadCurrentDataRecord(Bytes to) override;
    u32 ReadConfigRecord(Bytes to) override;
    u32 ApplyConfigDownload(ConstBytes record) override;
    /// The sections that the class adds to those of the method of 1992, as each of its two layouts has them.
    struct RecordTables {
        ConfigFields<SuDpMeterRun> dp;
        std::optional<ConfigFields<SuDpMeterRun>> taps; ///< by the method of ISO 5167-2
    };
    static const RecordTables& Aga3Tables();
    static const RecordTables& IsoTables();

    std::array<u8, 16> spareSettings_{};
};

struct AppCatalog;
void addOrificeApps(AppCatalog& catalog);

} // namespace qd
