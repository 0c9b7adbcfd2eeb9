/*
 * Stores, restores and scales the data of a linear pulse-meter run. Settings go into the
 * configuration file behind those of the base, while running data is split between a data file and
 * a volume file. Files older than `firstVersionWithLengths` hold all running data in one file, in
 * narrower blocks that are widened on reading. `UpdateUnitFactors` derives the conversions between
 * the units table and the equations, with the unit of the period's uncorrected volume as the
 * starting point for volumes.
 */
#include "sumeters/linear/SuAga7App.h"

#include "framework/AppCatalog.h"
#include "sumeters/SuMeterRunImpl.h"

namespace qd {

template class SuMeterRun<Caga7App>;

namespace {

constexpr u16 appVersion = 5;
// One number heads all three blocks of this class: `su_`, `accumulators_` and `state_`.
constexpr u16 blockVersion = 3;

} // namespace

CsuAga7App::CsuAga7App(const AppSetup& setup) : SuLinearRun(setup, AppType::LinearRun, appVersion, "SUAGA7") {}

void CsuAga7App::StartMeter(bool configured)
{
    // The base starts first, so the defaults below have the last word and the rollover limit
    // copied is the one in force after its start. A configured run keeps its stored values.
    SuLinearRun::StartMeter(configured);
    if (!configured) {
        config_.uncorrectedRolloverLimit = config_.rolloverLimit;
        config_.calc.fpvMethod = FpvMethod::Aga8Detail;
    }
}

ErrorLimits CsuAga7App::ErrorLimitsOf(TubeInput input) const
{
    // Every input other than pressure gets the temperature limits.
    return input == TubeInput::Pressure ? su_.pressureErrorLimits : su_.temperatureErrorLimits;
}

void CsuAga7App::WriteAppCfg(TubeFileSet& files)
{
    Caga7App::WriteAppCfg(files);
    // Appended straight after what the base wrote, which is the order in which `ReadAppCfg` takes
    // the blocks back.
    files.headedBlock(blockVersion, su_);
}

void CsuAga7App::WriteAppData(TubeFileSet& files)
{
    // Must come before the write, since `inputKinds` is part of the accumulators stored next.
    RefreshInputStatus(accumulators_.inputKinds, TubeInput::Pressure);
    files.add(TubeFile::MeterData, dataVersion).block(meter_).headedBlock(blockVersion, accumulators_);
    files.add(TubeFile::MeterVolume, volumeVersion).block(calc_).headedBlock(blockVersion, state_);
}

bool CsuAga7App::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    return ReadSettingsBlock(file) &&
           (file.version() < firstVersionWithLengths ? file.raw(su_) : file.headedBlock(su_));
}

bool CsuAga7App::ReadAppData()
{
    TubeFileReader data = OpenTubeFile(TubeFile::MeterData);
    // The old layout keeps the calculation state in this same file, so the volume file is not
    // opened for it.
    if (data.version() < firstVersionWithLengths)
        return ReadLegacyData(data);
    TubeFileReader volume = OpenTubeFile(TubeFile::MeterVolume);
    return data.block(meter_) && data.headedBlock(accumulators_) && volume.block(calc_) && volume.headedBlock(state_);
}

bool CsuAga7App::ReadLegacyData(TubeFileReader& file)
{
    // Both blocks are read into locals, so `accumulators_` and `state_` change only once
    // everything has been read.
    LegacySuAccumulators accumulators;
    LegacySuAga7CalcState state;
    if (!ReadLegacyMeterData(file) || !file.raw(accumulators) || !file.raw(state))
        return false;
    accumulators_ = WidenLegacyTotals(accumulators);
    WidenLegacyCalcState(state);
    return true;
}

void CsuAga7App::WidenLegacyCalcState(const LegacySuAga7CalcState& legacy)
{
    const auto [uncorrectedVolume, volume, energy, mass] = legacy.amounts;
    // The head is stored as bytes over the front of `state_`; the rest is assigned field by field
    // because its layout differs.
    store(writableBytesOf(state_), legacy.head);
    state_.amounts = {uncorrectedVolume, volume, energy, mass};
    state_.spare48 = legacy.spare28;
    state_.baseDensity = legacy.baseDensity;
    state_.flowingDensity = legacy.flowingDensity;
    state_.spare60 = legacy.spare40;
    state_.totals = widen(legacy.totals);
}

void CsuAga7App::ClearCalcData()
{
    Caga7App::ClearCalcData();
    accumulators_ = {};
    // This clears the totals as well, since `Totals()` returns those in `state_`.
    state_ = {};
}

void CsuAga7App::ApplyUnits()
{
    SuMeterRun::ApplyUnits();
    su_.kFactors.followUnits(*this);
}

void CsuAga7App::UpdateUnitFactors()
{
    using namespace SuRow;
    SuMeterRun::UpdateUnitFactors();
    const auto between = [this](u32 from, u32 to) { return scaleBetweenRows(*this, from, to); };
    const Unit uncorrected = unitOf(GetUnitsRow(periodUncorrected));
    // Density times volume in the run's units, expressed in kilograms. With lb/ft³ and ft³ it is
    // 16.0185 × 0.0283168 = 0.4536, one pound; with thousands of ft³ it is 453.6.
    const double kilograms = scaleFromRow(*this, density, {UnitCode::kgPerM3}).scale *
                             scaleFromRow(*this, periodVolume, {UnitCode::cubicMetre, UnitFlag::ones}).scale;

    // The uncorrected rate starts as volume per second, hence the factor of 3600: 0.5 ft³/s
    // becomes 1800 ft³/h before the row's own unit is applied. `totalVolume` relies on `factors_`,
    // which this method does not fill, so the base call has to stay ahead of it.
    units_ = {.psia = scaleFromRow(*this, staticPressure, {UnitCode::psi}),
              .degF = scaleFromRow(*this, temperature, {UnitCode::degF}),
              .poundsPerCubicFoot = scaleFromRow(*this, density, {UnitCode::lbmPerFt3}),
              .correctedVolume = scaleToRow(*this, uncorrected, periodVolume).scale,
              .mass = kilograms * scaleToRow(*this, {UnitCode::kg}, periodMass).scale,
              .uncorrectedRate = secondsPerHour *
                                 scaleToRow(*this, withTimeBase(uncorrected, UnitFlag::perHour), uncorrectedRate).scale,
              .correctedRate = RowConversionFactor(uncorrectedRate, rate),
              .totalVolume = factors_.periodToTotal.volume};
    uncorrected_ = {.ofKFactor = between(kFactor, periodUncorrected).scale,
                    .periodToLog = between(periodUncorrected, logUncorrected).scale,
                    .periodToTotal = between(periodUncorrected, totalUncorrected).scale,
                    .logToTotal = between(logUncorrected, totalUncorrected).scale,
                    .rateToShown = between(uncorrectedRate, shownUncorrectedRate)};
}

void addLinearApps(AppCatalog& catalog)
{
    // The type has to be the one that the constructor of `CsuAga7App` passes to its base.
    catalog.add<CsuAga7App>(AppType::LinearRun);
}

auto CsuAga7App::SettingsInUnits() -> std::vector<SettingInUnits>
{
    return LinearSettingsInUnitsWith(su_);
}

} // namespace qd
