/*
 * Sets up a Coriolis run: its defaults, the choices that it offers, its state at start and its
 * unit factors. Most overrides call the linear run's version first and then replace what differs
 * for a meter that measures mass. The unit factors made here are kept in members for the
 * calculations to use.
 */
#include "sumeters/coriolis/SuCoriolisApp.h"

#include "framework/AppCatalog.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

constexpr u16 appVersion = 5;

} // namespace

CsuCoriolisApp::CsuCoriolisApp(const AppSetup& setup) : SuMeterRun(setup, AppType::CoriolisRun, appVersion, "SUCOR")
{
    logFormat_ = {suCoriolisLogRecordSize, 1};
    dailyFormat_ = {suCoriolisDailyRecordSize, 1};
}

/// Only for a run without files: a run that loaded its settings keeps the factors that it was set to use.
void CsuCoriolisApp::SetDefaultSettings()
{
    Caga7App::SetDefaultSettings();
    settings_.volumeHighLimit = 0;
    // Copied after the base class has set its defaults, so both limits start equal.
    config_.uncorrectedRolloverLimit = config_.rolloverLimit;
    TubeCalcSettings& calc = config_.calc;
    calc.meterKind = MeterKind::Coriolis;
    calc.fpvMethod = FpvMethod::Aga8Gross;
    calc.staticFactors.set({StaticFactor::LinearUseFpc, StaticFactor::LinearUseFtc, StaticFactor::LinearUseFs});
}

AllowedValueMasks CsuCoriolisApp::OfferedValues() const
{
    return offeredMasks(offering(FpvMethod::Aga8Gross, FpvMethod::Aga8Detail), offering(CalcMethod::Aga7),
                        UnitSystem::Metric, MeterKind::Coriolis);
}

// Drops the interface status and device words kept from before the start; the other fields of the
// block stay as loaded.
void CsuCoriolisApp::StartMeter(bool configured)
{
    SuMeterRun::StartMeter(configured);
    data_.calc.settingsChanged = true;
    coriolis_.interfaceStatus = {};
    coriolis_.deviceAlarms = coriolis_.diagnostics = {};
}

// Any input other than pressure gets the temperature limits.
ErrorLimits CsuCoriolisApp::ErrorLimitsOf(TubeInput input) const
{
    return input == TubeInput::Pressure ? su_.pressureErrorLimits : su_.temperatureErrorLimits;
}

void CsuCoriolisApp::ClearCalcData()
{
    Caga7App::ClearCalcData();
    accumulators_ = {};
    coriolis_ = {};
    results_ = {};
}

void CsuCoriolisApp::ApplyUnits()
{
    SuMeterRun::ApplyUnits();
    su_.kFactors.followUnits(*this);
}

void CsuCoriolisApp::UpdateUnitFactors()
{
    using namespace SuRow;
    // Has to come first: the lines below read the factors and the corrected volume unit that the
    // base class leaves.
    SuMeterRun::UpdateUnitFactors();
    const auto toRow = [this](Unit from, u32 row) { return scaleToRow(*this, from, row); };
    const UnitScale toVolume = toRow({UnitCode::cubicMetre, UnitFlag::ones}, periodVolume);
    const UnitScale toMass = toRow({UnitCode::kg}, periodMass);
    coriolisFactors_ = {.toPeriodMass = toMass,
                        .toDensity = toRow({UnitCode::kgPerM3}, density),
                        .toPeriodVolume = toVolume.scale,
                        .toRate = toRow({UnitCode::cubicMetre, UnitFlag::ones | UnitFlag::perHour}, rate).scale};
    // The right side is complete before it is assigned, so correctedVolume keeps its present value
    // while the other fields are replaced. The sums are in kilograms, hence a mass factor of 1,
    // and 0.5 kg a second becomes 1800 kg an hour.
    units_ = {.psia = scaleFromRow(*this, staticPressure, {UnitCode::psi}),
              .degF = scaleFromRow(*this, temperature, {UnitCode::degF}),
              .poundsPerCubicFoot = scaleFromRow(*this, density, {UnitCode::lbmPerFt3}),
              .correctedVolume = units_.correctedVolume,
              .mass = 1,
              .uncorrectedRate = secondsPerHour,
              .correctedRate = 1,
              .totalVolume = factors_.periodToTotal.volume};
    uncorrectedRateToShown_ = scaleBetweenRows(*this, uncorrectedRate, shownUncorrectedRate);
}

void addCoriolisRunApps(AppCatalog& catalog)
{
    catalog.add<CsuCoriolisApp>(AppType::CoriolisRun);
}

auto CsuCoriolisApp::SettingsInUnits() -> std::vector<SettingInUnits>
{
    return SettingsInUnitsWith(su_);
}

} // namespace qd
