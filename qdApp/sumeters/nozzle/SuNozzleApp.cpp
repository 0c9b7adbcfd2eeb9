/*
 * Sets up a nozzle run on top of SuDpMeterRun: its registration, start-up defaults, stored blocks
 * and the two calculation methods it accepts. The base does the common work, and these overrides
 * add the settings in nozzle_ to it. Calculates is the gate that ChangeCalcMethod asks before it
 * touches the configuration.
 */
#include "sumeters/nozzle/SuNozzleApp.h"

#include "framework/AppCatalog.h"

namespace qd {
namespace {

// The versions of the nozzle's own files and blocks: it has no older layouts.
constexpr u16 headVersion = 1;
constexpr u16 settingsBlockVersion = 1;
constexpr u16 dataBlockVersion = 1;
constexpr u16 appVersion = 3;

// NozzleSettings takes 12 of these 56 bytes. A change of size would shift the stored block, so it
// stops the build.
static_assert(sizeof(ExtendedBlock<SuDpSettings, NozzleSettings>) == 56);

} // namespace

void addNozzleApps(AppCatalog& catalog)
{
    catalog.add<CsuNozzleApp>(AppType::NozzleRun);
}

CsuNozzleApp::CsuNozzleApp(const AppSetup& setup)
    : SuDpMeterRun(setup, AppType::NozzleRun, appVersion, "SUNOZZLE", UnitSystem::Metric, headVersion)
{
    // Replaces the log and daily sizes held by the base, so it has to follow the base's
    // constructor.
    CutRecordsToSize();
}

AllowedValueMasks CsuNozzleApp::OfferedValues() const
{
    return offeredMasks(offeredFpvMethods, offering(CalcMethod::Aga3_1992, CalcMethod::Iso5167), UnitSystem::Metric,
                        MeterKind::Nozzle);
}

void CsuNozzleApp::StartMeter(bool configured)
{
    SuDpMeterRun::StartMeter(configured);
    if (!configured) {
        config_.calc.method = CalcMethod::Aga3_1992;
        SetDefaultExpansionCoefficients();
    }
    // Set on configured starts too, and after the base's start, so a stored meter kind does not
    // survive.
    config_.calc.meterKind = MeterKind::Nozzle;
}

auto CsuNozzleApp::SettingsInUnits() -> std::vector<SettingInUnits>
{
    std::vector<SettingInUnits> settings = SuDpMeterRun::SettingsInUnits();
    // Points into this run's own nozzle_, so the list must not outlive the run.
    settings.push_back({SuRow::density, &nozzle_.fixedWaterDensity});
    return settings;
}

std::string CsuNozzleApp::GetPartNumber() const
{
    return PartNumberEdition(0);
}

void CsuNozzleApp::WriteAppCfg(TubeFileSet& files)
{
    WriteSettingsFile(files, settingsBlockVersion, nozzle_);
}

void CsuNozzleApp::WriteAppData(TubeFileSet& files)
{
    WriteDataFiles(files, dataBlockVersion, SuDpSpareResults{});
}

bool CsuNozzleApp::Calculates(CalcMethod method) const
{
    return method == CalcMethod::Aga3_1992 || method == CalcMethod::Iso5167;
}

float CsuNozzleApp::ConvertReading(TubeInput input, float value)
{
    if (InputIsOnboardAnalog(input) || InputIsJmtRegister(input))
        return value;
    // An input that is neither the differential nor the pressure takes the temperature scale.
    const UnitScale& fromSource = input == TubeInput::Primary    ? factors_.dpSource
                                  : input == TubeInput::Pressure ? factors_.pressureSource
                                                                 : factors_.temperatureSource;
    return fromSource(value);
}

/// The two methods share their defaults.
bool CsuNozzleApp::ChangeCalcMethod(CalcMethod from, CalcMethod to)
{
    // False stands for two cases: a refused method, which leaves the configuration alone, and a
    // method equal to the old one.
    if (!Calculates(to))
        return false;
    config_.calc.method = to;
    return from != to;
}

} // namespace qd
