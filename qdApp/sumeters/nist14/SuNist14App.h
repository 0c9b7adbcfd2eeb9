#pragma once

#include "sumeters/differential/SuDpMeterRun.h"
#include "sumeters/nist14/Nist14Queue.h"

namespace qd {

class AppGroup;

/// An orifice run on a gas (methods 16 and 18) or a liquid (method 17) of any composition, whose densities,
/// compressibilities, isentropic exponent and viscosity come from the NIST14 property engine. The flow is the orifice
/// equation in its mass form with the coefficient of AGA Report No. 3 (1992); the equations work in millimetres,
/// millibar and kilograms.
///
/// Its second is split between two threads. "Flow Measurement" only samples the three inputs into the run's queue
/// (`SkipSecond`), and "NIST Measurement", which serves every NIST14 run at the lowest priority, measures the queued
/// seconds in order with their own time and values, so that a slow property calculation delays neither the sampling
/// nor the other runs.
class CsuNist14App : public SuDpMeterRun {
public:
    std::string GetPartNumber() const override;
    const RegisterMap& Registers() const override;

    /// Queues the second's inputs, read now, and leaves the rest to "NIST Measurement". Called without the lock.
    bool SkipSecond(LocalSeconds now) override;
    /// On "NIST Measurement", without the lock: measures the oldest queued second. False when there was none.
    bool MeasureQueuedSecond();

protected:
    CsuNist14App(const AppSetup& setup, AppType type, std::string_view internalName);

private:
    friend struct Nist14RegisterTables;

    bool IsGas() const { return GetType() == AppType::Nist14GasRun; }

    // Start-up, files and settings: SuNist14App.cpp.

    void PrepareMeterBlocks() override;
    AllowedValueMasks OfferedValues() const override;
    void StartMeter(bool configured) override;
    void WriteAppCfg(TubeFileSet& files) override;
    void WriteAppData(TubeFileSet& files) override;
    bool ReadAppCfg() override { return ReadSettingsFile(nist_); }
    bool ReadAppData() override { return ReadDataFiles(nistResults_); }
    bool Calculates(CalcMethod method) const override;
    void ClearCalcData() override;

    // The second: SuNist14App.cpp.

    StatusFloat ReadSource(TubeInput input, RegAddr source) override;
    StatusFloat ReadDpSource() override { return second_.dp; }
    /// The root of the differential in mbar: the flowing density is in the flow factor.
    float ExtensionOf(float dp, float pressure, float temperature) const override;

    // The calculation period: Nist14Flow.cpp.

    /// Takes the isentropic exponent and the viscosity for the period, from the settings or the last period's
    /// properties.
    void GetCalcInputs() override;
    void ChooseTransportValues();
    void CalculateAga3Flow(const EquationUnits& units) override;
    std::array<double, nist14InputSlots> Composition() const;
    void CalculateBaseProperties(const EquationUnits& units);
    void CalculateFlowingProperties(const EquationUnits& units);
    float ExpansionFactor(const EquationUnits& units) override;
    float FlowTerm(const EquationUnits& units) const override;

    // Host records: Nist14HostRecords.cpp.

    HostRecordFormats RecordFormats() const override;
    std::optional<SuDescriptorLayout> DescriptorLayout() const override;
    TubeArchiveDescriptor BuildArchiveDescriptor() override;
    u32 ReadCurrentDataRecord(Bytes to) override;
    u32 ReadConfigRecord(Bytes to) override;
    u32 ApplyConfigDownload(ConstBytes record) override;
    static const ConfigFields<SuDpMeterRun>& DpFields();
    static const ConfigFields<CsuNist14App>& NistFields();

    Nist14Settings nist_{};
    Nist14PeriodResults nistResults_{};
    Nist14Queue queue_;
    /// Of the second being measured; "NIST Measurement" alone sets and reads it.
    Nist14Second second_{};
};

class CsuNist14GasApp final : public CsuNist14App {
public:
    explicit CsuNist14GasApp(const AppSetup& setup);
};

class CsuNist14LiqApp final : public CsuNist14App {
public:
    explicit CsuNist14LiqApp(const AppSetup& setup);
};

/// One pass of "NIST Measurement": every run's queued seconds, a second of each run in turn, until none is left.
void nist14MeasurementPass(const AppGroup& runs);

struct AppCatalog;
void addNist14Apps(AppCatalog& catalog);

} // namespace qd
