#include "sumeters/wedge/SuWedgeApp.h"

#include "framework/AppCatalog.h"

namespace qd {
namespace {

// The versions of the wedge's own files and blocks: it has no older layouts.
constexpr u16 headVersion = 1;
constexpr u16 blockVersion = 1;
constexpr u16 appVersion = 2;

constexpr float defaultFixedKd2 = 3.56f;
constexpr float defaultHeightRatio = 0.5f;

/// A coefficient of expansion of one edition's list is moved to the value that the other lists for that material.
struct ExpansionBand {
    float low, high, replacement;
};
constexpr ExpansionBand expansionBands[] = {
    {7.94f, 7.96f, 7.72f},    {6.19f, 6.21f, 6.2f},     {9.24f, 9.26f, 9.61f},
    {14.3f, 14.32f, 13.896f}, {11.15f, 11.17f, 11.16f}, {16.64f, 16.66f, 17.298f},
};

float replacedByBand(float coefficient)
{
    for (const ExpansionBand& band : expansionBands)
        if (coefficient >= band.low && coefficient <= band.high)
            return band.replacement;
    return coefficient;
}

} // namespace

void addWedgeApps(AppCatalog& catalog)
{
    catalog.add<CsuWedgeGasApp>(AppType::WedgeRun);
}

CsuWedgeGasApp::CsuWedgeGasApp(const AppSetup& setup)
    : SuDpMeterRun(setup, AppType::WedgeRun, appVersion, "SUWGAS", UnitSystem::Us, headVersion)
{
}

std::string CsuWedgeGasApp::GetPartNumber() const
{
    const AppLock lock(*this);
    return Calculates(config_.calc.method) ? PartNumberEdition(0) : std::string{};
}

AllowedValueMasks CsuWedgeGasApp::OfferedValues() const
{
    return offeredMasks(nx19OrAga8, offering(CalcMethod::Aga3_1992), UnitSystem::Metric, MeterKind::Orifice);
}

/// The wedge is offered under method 2 and measures under method 12, into which every start turns the first.
void CsuWedgeGasApp::StartMeter(bool configured)
{
    SuDpMeterRun::StartMeter(configured);
    if (config_.calc.method == CalcMethod::Aga3_1992)
        config_.calc.method = CalcMethod::Wedge;
    if (!configured)
        SetDefaultWedge();
}

void CsuWedgeGasApp::SetDefaultWedge()
{
    if (config_.calc.method == CalcMethod::Wedge)
        SetDefaultExpansionCoefficients();
    config_.calc.meterKind = MeterKind::Wedge;
    WedgeCoefficientBlock& block = wedge_.coefficients;
    block = {.findMethod = Kd2FindMethod::Fixed,
             .fixedKd2 = defaultFixedKd2,
             .heightRatio = defaultHeightRatio,
             .volumeAccumulationMethod = 1,
             .pointCount = 0,
             .points = {},
             .spare = 0};
    config_.calc.orificeDiameter = config_.calc.pipeDiameter * defaultHeightRatio;
    data_.calc.settingsChanged = 1;
}

void CsuWedgeGasApp::WriteAppCfg(TubeFileSet& files)
{
    WriteSettingsFile(files, blockVersion, wedge_);
}

void CsuWedgeGasApp::WriteAppData(TubeFileSet& files)
{
    WriteDataFiles(files, blockVersion, wedgeResults_);
}

/// A write of method 2 asks for the wedge's own method.
bool CsuWedgeGasApp::ChangeCalcMethod(CalcMethod from, CalcMethod to)
{
    return SuDpMeterRun::ChangeCalcMethod(from, to == CalcMethod::Aga3_1992 ? CalcMethod::Wedge : to);
}

/// Both coefficients are logged, changed or not, so that the record shows what the new method measures with.
void CsuWedgeGasApp::ApplyMethodDefaults(CalcMethod, CalcMethod)
{
    TubeCalcSettings& calc = config_.calc;
    const float element = std::exchange(calc.orificeExpansion, replacedByBand(calc.orificeExpansion));
    const float pipe = std::exchange(calc.pipeExpansion, replacedByBand(calc.pipeExpansion));
    LogRegisterChange(TubeEvent::OrificeExpansion, element, calc.orificeExpansion);
    LogRegisterChange(TubeEvent::PipeExpansion, pipe, calc.pipeExpansion);
}

void CsuWedgeGasApp::ClearCalcData()
{
    SuDpMeterRun::ClearCalcData();
    wedgeResults_ = {};
    dayKd2Average_ = 0;
}

void CsuWedgeGasApp::FollowHeight()
{
    config_.calc.orificeDiameter = config_.calc.pipeDiameter * wedge_.coefficients.heightRatio;
    data_.calc.settingsChanged = 1;
    Recalculate();
}

bool CsuWedgeGasApp::WritePipeDiameter(float diameter)
{
    ChangeSetting(config_.calc.pipeDiameter, diameter, TubeEvent::PipeDiameter);
    FollowHeight();
    return true;
}

bool CsuWedgeGasApp::WriteHeightRatio(float ratio)
{
    if (!(ratio >= 0 && ratio < 1))
        return false;
    float setting = wedge_.coefficients.heightRatio;
    ChangeSetting(setting, ratio, TubeEvent{595});
    wedge_.coefficients.heightRatio = setting;
    FollowHeight();
    return true;
}

} // namespace qd
