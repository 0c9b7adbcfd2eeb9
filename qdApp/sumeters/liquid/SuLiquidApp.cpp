/*
 * Sets up and maintains a liquid meter run: its defaults, unit rows, saved files and the
 * conversion factors for its calculation. At start the loaded options are repaired first, then the
 * density rows, and only then are factors derived from the rows. A changed units row comes in
 * through FollowUnitsRow, which converts the entered density, while UpdateUnitFactors rebuilds
 * liquidFactors_, units_ and the base conditions. The write and read methods mirror each other
 * block by block, so a change of order in one needs the same change in the other.
 */
#include "sumeters/liquid/SuLiquidApp.h"

#include "framework/AppCatalog.h"
#include "measurement/equations/LiquidNumbers.h"
#include "qdCommon/Time.h"
#include "sumeters/SuUnitFactors.h"

namespace qd {
namespace {

/// Also the version in the head of the configuration file; the data and volume files and the blocks behind their
/// lengths have their own.
constexpr u16 appVersion = 3;
constexpr u16 blockVersion = 1;
constexpr float defaultRollover = 1000000;

// Starts from the common table and replaces whole rows by their own number, so a row not listed
// here keeps its common default.
const UnitsTable liquidUnitsTable = [] {
    using enum UnitClass;
    using namespace UnitCode;
    using namespace UnitFlag;
    UnitsTable table = DefaultUnitsTable;
    const UnitsRow changed[] = {
        makeUnitsRow(9, HeatingValueVolume, 9), // Btu/USgal
        makeUnitsRow(16, Volume, usGallon, ones),
        makeUnitsRow(17, Volume, barrel, ones),
        makeUnitsRow(18, Volume, barrel, ones),
        makeUnitsRow(19, Volume, usGallon, ones | perMinute),
        makeUnitsRow(20, Volume, barrel, ones | perHour),
        makeUnitsRow(21, UncorrectedVolume, usGallon, ones),
        makeUnitsRow(22, UncorrectedVolume, barrel, ones),
        makeUnitsRow(23, UncorrectedVolume, barrel, ones),
        makeUnitsRow(24, UncorrectedVolume, usGallon, ones | perMinute),
        makeUnitsRow(25, UncorrectedVolume, barrel, ones | perHour),
        makeUnitsRow(27, Energy, mmBtu),
        makeUnitsRow(28, Energy, mmBtu),
        makeUnitsRow(29, Energy, btu, perHour),
        makeUnitsRow(30, Energy, mmBtu, perDay),
        makeUnitsRow(33, UncorrectedVolume, usGallon, ones | perMinute),
        makeUnitsRow(43, UncorrectedVolume, usGallon, ones),
        makeUnitsRow(51, UncorrectedVolume, usGallon, ones | perPulse),
        makeUnitsRow(52, UncorrectedVolume, usGallon, ones | perPulse),
        makeUnitsRow(58, UncorrectedVolume, usGallon, ones | perPulse),
        makeUnitsRow(59, Volume, barrel, ones),
        makeUnitsRow(62, Volume, barrel, ones),
        makeUnitsRow(63, Volume, barrel, ones),
    };
    for (const UnitsRow& row : changed)
        table[row.row] = row;
    return table;
}();

} // namespace

// Returns true when the total reaches the rollover, and carries the rest on: 999,990 plus 25 with
// a rollover of 1,000,000 leaves 15, and reaching the limit exactly leaves 0. With a rollover of
// zero or less the value just grows. One call takes off a single rollover.
bool RolloverTotalizer::add(double amount, float rollover)
{
    value += amount;
    if (rollover <= 0 || value < rollover)
        return false;
    value -= rollover;
    return true;
}

void LiquidAverageSet::addAll(double weight)
{
    for (WeightedAverage& item : items)
        item.Add(weight);
}

// Pairs the items by index, so both sets must hold the same quantity at each position.
void LiquidAverageSet::merge(const LiquidAverageSet& later)
{
    for (size_t i = 0; i < count; ++i)
        items[i].Merge(later.items[i]);
}

void LiquidAverageSet::finalize()
{
    for (WeightedAverage& item : items)
        item.SetValue(item.Value());
}

// Groups without liquid sums give null, so a caller has to test the pointer. The result points
// into this object and lives no longer than it.
LiquidSecondExtension* LiquidSecondSums::of(TotalsGroup group, bool previous)
{
    Rolling<LiquidSecondExtension>* rolling = nullptr;
    switch (group) {
    case TotalsGroup::FlowPeriod: rolling = &flowPeriod; break;
    case TotalsGroup::Minute: rolling = &minute; break;
    case TotalsGroup::CalcPeriod: rolling = &calcPeriod; break;
    case TotalsGroup::LogPeriod: rolling = &logPeriod; break;
    case TotalsGroup::Day: rolling = &day; break;
    default: return nullptr;
    }
    return previous ? &rolling->previous : &rolling->current;
}

CsuAga7LiqApp::CsuAga7LiqApp(const AppSetup& setup) : SuLinearRun(setup, AppType::LiquidRun, appVersion, "SUAPILIQ")
{
    logFormat_ = {liquidLogRecordSize, 0};
    dailyFormat_ = {liquidDailyRecordSize, 0};
    SetLiquidDefaults();
}

void CsuAga7LiqApp::SetLiquidDefaults()
{
    LiquidOptions& liquid = Liquid();
    liquid.densityType = 1;
    liquid.densityEnteredAs = 0;
    liquid.userDensity = 946.9212f;
    liquid.alpha60Type = liquid.ctlType = liquid.cplType = 1;
    // As multipliers, corrections of 1 leave a volume unchanged until others are entered.
    liquid.userCtl = liquid.userCpl = liquid.userMeterCorrectionFactor = 1;
    liquid.useCtl = liquid.useCpl = 1;
    liquid.pipeDiameter = 8;
    liquid.grossFlowRateHighLimit = 24000;
    liquid.periodMassHighLimit = 2047;
    liquid.swType = 1;
    liquid.keepOutOfRange = 1;
    liquid.densityInputScale = 1;
    liquid.liquidType = 0;
    liquid.equilibriumVaporPressure = 0;
    liquid.totalizer1Rollover = liquid.totalizer2Rollover = defaultRollover;
}

void CsuAga7LiqApp::SetDefaultSettings()
{
    // The base goes first, since its defaults could otherwise overwrite the ones below, and the
    // uncorrected rollover limit is copied from the limit it leaves.
    Caga7App::SetDefaultSettings();
    config_.uncorrectedRolloverLimit = config_.rolloverLimit;
    config_.calc.fpvMethod = FpvMethod::Aga8Detail;
    config_.calc.logGaugePressure = 1;
    config_.calc.method = CalcMethod::ApiLiquid;
}

AllowedValueMasks CsuAga7LiqApp::OfferedValues() const
{
    AllowedValueMasks offered = Caga7App::OfferedValues();
    offered.calcMethods = offering(CalcMethod::ApiLiquid);
    return offered;
}

void CsuAga7LiqApp::StartMeter(bool configured)
{
    SuMeterRun::StartMeter(configured);
    LiquidOptions& liquid = Liquid();
    if (liquid.densityInputScale == 0)
        liquid.densityInputScale = 1;
    // Written as a negation so that a NaN is replaced as well as zero and negative values.
    if (!(liquid.totalizer1Rollover > 0))
        liquid.totalizer1Rollover = defaultRollover;
    if (!(liquid.totalizer2Rollover > 0))
        liquid.totalizer2Rollover = defaultRollover;
    if (!isLiquidProductCode(liquid.liquidType))
        liquid.liquidType = 0;
    if (!isLiquidFlowInputCode(liquid.flowInputType))
        liquid.flowInputType = 0;

    TubeCalcSettings& calc = config_.calc;
    calc.method = CalcMethod::ApiLiquid;
    // Must run before ApplyUnits, because the factors are derived from the rows. The entered
    // density is converted after both, when the output row is known to be of its class.
    RepairDensityRows();
    ApplyUnits();
    liquid.userDensityConverted = DensityInRow(DensityToKgPerM3(liquid.userDensity), outputDensityRow);
    if (!volumeLoaded_)
        RestoreFromOpenRecords();
    saveNeeded_ = true;
}

void CsuAga7LiqApp::RepairDensityRows()
{
    bool repaired = false;
    // Only a row of the wrong class is replaced. The output row takes its unit from the common
    // density row, and the input row from the way the density was entered, so that the stored
    // number keeps its meaning. The file is saved only if a row was replaced.
    if (HasUnitsRow(71) && classOf(GetUnitsRow(71)) != UnitClass::OutputDensity) {
        const u8 code = GetUnitsRow(CommonUnitsRow::density).unitCode;
        EditUnitsRow(71, [code](UnitsRow& output) {
            output = liquidUnitsTable[71];
            output.unitCode = code;
        });
        repaired = true;
    }
    if (HasUnitsRow(70) && classOf(GetUnitsRow(70)) != UnitClass::InputDensity) {
        const u8 code = inputDensityCodeOf(Liquid().densityEnteredAs);
        EditUnitsRow(70, [code](UnitsRow& input) {
            input = liquidUnitsTable[70];
            input.unitCode = code;
        });
        repaired = true;
    }
    if (repaired)
        SaveUnitsFile(false);
}

ErrorLimits CsuAga7LiqApp::ErrorLimitsOf(TubeInput input) const
{
    return input == TubeInput::Pressure ? Liquid().pressureErrorLimits : Liquid().temperatureErrorLimits;
}

void CsuAga7LiqApp::WriteAppCfg(TubeFileSet& files)
{
    files.add(TubeFile::MeterConfig, appVersion).block(settings_).headedBlock(blockVersion, su_);
}

void CsuAga7LiqApp::WriteAppData(TubeFileSet& files)
{
    RefreshInputStatus(state_.accumulators.inputKinds, TubeInput::Pressure);
    files.add(TubeFile::MeterData, blockVersion).block(meter_).headedBlock(blockVersion, state_);
    // Each average set is written raw behind a head with its mark, item size and length, by which
    // ReadVolumeFile can accept a set with fewer items.
    files.add(TubeFile::MeterVolume, blockVersion)
        .block(calc_)
        .headedBlock(blockVersion, results_)
        .raw(bytesOf(AverageSetHead::current()))
        .raw(bytesOf(volume_.logSet))
        .raw(bytesOf(AverageSetHead::current()))
        .raw(bytesOf(volume_.daySet))
        .block(volume_.indicatedTotalizer);
}

bool CsuAga7LiqApp::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    return ReadSettingsBlock(file) && file.headedBlock(su_);
}

bool CsuAga7LiqApp::ReadAppData()
{
    TubeFileReader data = OpenTubeFile(TubeFile::MeterData);
    // These two are read straight into place, unlike the volume blocks. If the volume file alone
    // fails, they keep what was read, and volumeLoaded_ makes StartMeter restore from the open
    // records.
    if (!data.block(meter_) || !data.headedBlock(state_))
        return false;
    volumeLoaded_ = ReadVolumeFile();
    return volumeLoaded_;
}

/// Into copies, which replace the blocks only when the file was read whole.
bool CsuAga7LiqApp::ReadVolumeFile()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterVolume);
    Aga7WorkBlock work = calc_;
    LiquidResultBlock results = results_;
    LiquidVolumeBlocks blocks = volume_;
    // A set of an older layout holds fewer items, and leaves the others empty.
    const auto averageSet = [&file](LiquidAverageSet& set) {
        // The set read into starts empty, so items past head.size stay empty. A wrong mark or item
        // size fails the whole read, since the bytes could not be split into items.
        AverageSetHead head{};
        LiquidAverageSet read{};
        if (!file.raw(head) || head.mark != AverageSetHead::current().mark ||
            head.itemSize != sizeof(WeightedAverage) || !file.part(writableBytesOf(read), head.size))
            return false;
        set = read;
        return true;
    };
    if (!file.block(work) || !file.headedBlock(results) || !averageSet(blocks.logSet) || !averageSet(blocks.daySet) ||
        !file.block(blocks.indicatedTotalizer))
        return false;
    calc_ = work;
    results_ = results;
    volume_ = blocks;
    return true;
}

void CsuAga7LiqApp::ClearCalcData()
{
    Caga7App::ClearCalcData();
    state_ = {};
    results_ = {};
    // Of volume_ only the two average sets are cleared; the totalizer keeps its value.
    volume_.logSet.reset();
    volume_.daySet.reset();
}

void CsuAga7LiqApp::ResetData()
{
    SuMeterRun::ResetData();
    std::ranges::fill(Liquid().latches, u8{0});
}

UnitsTable CsuAga7LiqApp::GetDefaultUnitsTable() const
{
    return liquidUnitsTable;
}

void CsuAga7LiqApp::ApplyUnits()
{
    SuMeterRun::ApplyUnits();
    su_.kFactors.followUnits(*this);
}

auto CsuAga7LiqApp::SettingsInUnits() -> std::vector<SettingInUnits>
{
    using namespace SuRow;
    LiquidOptions& liquid = Liquid();
    // The entered density is not added here: FollowUnitsRow converts it, because a gravity is no
    // fixed multiple of a density.
    std::vector<SettingInUnits> settings = LinearSettingsInUnitsWith(liquid);
    // The floats lie unaligned in the packed block; they are reached through void* alone.
    settings.insert(settings.end(), {{length, static_cast<void*>(&liquid.pipeDiameter)},
                                     {staticPressure, static_cast<void*>(&liquid.equilibriumVaporPressure)},
                                     {expansion, static_cast<void*>(&liquid.userAlpha60)},
                                     {shownRate, static_cast<void*>(&liquid.grossFlowRateLowLimit)},
                                     {shownRate, static_cast<void*>(&liquid.grossFlowRateHighLimit)},
                                     {periodMass, static_cast<void*>(&liquid.periodMassLowLimit)},
                                     {periodMass, static_cast<void*>(&liquid.periodMassHighLimit)}});
    return settings;
}

namespace {

/// A density or a gravity in a unit of the input or output density class, in kg/m3.
double kgPerM3Of(double value, const UnitsRow& row)
{
    // Gravities need their own formulas where the other units need one factor. API gravity 10 is
    // relative density 1 and 20 is about 0.934, so a higher gravity means a lighter liquid.
    switch (row.unitCode) {
    case UnitCode::apiGravity: return kgPerM3FromApiGravity(value);
    case UnitCode::relativeDensity: return kgPerM3FromRelativeDensity(value);
    default: return value * cSuBaseApp::ConvertUnits(1, classOf(row), unitOf(row), {UnitCode::kgPerM3});
    }
}

double kgPerM3In(double kgPerM3, const UnitsRow& row)
{
    switch (row.unitCode) {
    case UnitCode::apiGravity: return apiGravityFromKgPerM3(kgPerM3);
    case UnitCode::relativeDensity: return relativeDensityFromKgPerM3(kgPerM3);
    default: return kgPerM3 * cSuBaseApp::ConvertUnits(1, classOf(row), {UnitCode::kgPerM3}, unitOf(row));
    }
}

} // namespace

void CsuAga7LiqApp::FollowUnitsRow(u32 row, const UnitsRow& before)
{
    SuLinearRun::FollowUnitsRow(row, before);
    const UnitsRow now = GetUnitsRow(row);
    // Goes on only for the two density rows, and only while the class is the same; after a change
    // of class the density is left as it is.
    if ((row != inputDensityRow && row != outputDensityRow) || classOf(now) != classOf(before))
        return;
    LiquidOptions& liquid = Liquid();
    // A row changed by hand is a new way of entry, which 35.13 then shows. (No event: the change of units that
    // follows empties the event log.)
    if (row == inputDensityRow && inputDensityCodeOf(liquid.densityEnteredAs) != now.unitCode)
        liquid.densityEnteredAs = densityEntryOf(now.unitCode);
    // The entered density is still in the old unit when the input row changed, and in the present
    // one when the output row did. It is turned to kg/m3 before being overwritten: a relative
    // density of 0.9 becomes 25.7 API, and the output value comes from the same kg/m3.
    const UnitsRow entered = row == inputDensityRow ? before : GetUnitsRow(inputDensityRow);
    const double kgPerM3 = kgPerM3Of(liquid.userDensity, entered);
    // A result that is not finite leaves the old value standing. The entered value changes only
    // with the input row, the converted one with either.
    if (const auto followed = static_cast<float>(kgPerM3In(kgPerM3, GetUnitsRow(inputDensityRow)));
        row == inputDensityRow && std::isfinite(followed))
        liquid.userDensity = followed;
    if (const auto converted = static_cast<float>(kgPerM3In(kgPerM3, GetUnitsRow(outputDensityRow)));
        std::isfinite(converted))
        liquid.userDensityConverted = converted;
}

void CsuAga7LiqApp::FollowPulseUnits()
{
    const LiquidFlowInput input = FlowInput();
    const u16 pulsesFirst = su_.kFactors.pulsesFirst ? UnitFlag::pulsesFirst : 0;
    for (const u32 number : {51u, 52u, u32{SuRow::kFactor}}) {
        // For volume pulses a row is changed only if it still measures mass, so a chosen volume
        // unit survives; for mass pulses the rows are put to kg. With any other input the unit
        // stays. The pulsesFirst flag is set anew in each case, and the other flags are kept.
        EditUnitsRow(number, [input, pulsesFirst](UnitsRow& row) {
            if (input == LiquidFlowInput::PulseVolume && classOf(row) == UnitClass::Mass) {
                row.unitClass = static_cast<u8>(UnitClass::UncorrectedVolume);
                row.unitCode = UnitCode::usGallon;
            } else if (input == LiquidFlowInput::PulseMass) {
                row.unitClass = static_cast<u8>(UnitClass::Mass);
                row.unitCode = UnitCode::kg;
            }
            row.flags = static_cast<u16>((row.flags & ~UnitFlag::pulsesFirst) | pulsesFirst);
        });
    }
}

void CsuAga7LiqApp::SetPulseUnitRows()
{
    FollowPulseUnits();
    SaveUnitsFile(false);
    UpdateUnitFactors();
}

void CsuAga7LiqApp::UpdateUnitFactors()
{
    using namespace SuRow;
    // The pulse rows come first because the factors below are derived from them, and the base's
    // factors second because units_ at the end takes periodToTotal from factors_.
    FollowPulseUnits();
    SuMeterRun::UpdateUnitFactors();
    const auto between = [this](u32 from, u32 to) { return scaleBetweenRows(*this, from, to).scale; };
    const Unit indicated = unitOf(GetUnitsRow(periodUncorrected));
    // Temperature needs the whole scale with its offset: 15 deg C is 59 deg F, which no factor
    // alone gives. The lambda above returns the factor only, which suits amounts.
    const UnitScale toDegF = scaleFromRow(*this, temperature, {UnitCode::degF});
    const UnitScale toPsi = scaleFromRow(*this, staticPressure, {UnitCode::psi});
    const double kgToMass = scaleToRow(*this, {UnitCode::kg}, periodMass).scale;
    const double m3ToIndicated = scaleToRow(*this, {UnitCode::cubicMetre, UnitFlag::ones}, periodUncorrected).scale;
    // Amounts per second times 3600 are hourly ones, then brought to the row: for a row per minute
    // in the same unit the factor is 3600 / 60 = 60, so 2 gallons a second become 120. The inverse
    // below is 0 if the factor is not positive.
    const double perHour =
        secondsPerHour * scaleToRow(*this, withTimeBase(indicated, UnitFlag::perHour), uncorrectedRate).scale;

    // With mass pulses the K factor is already in the kg that FollowPulseUnits sets, so perPulse
    // is 1. indicatedToStandard converts units only, such as 42 gallons to one barrel, and holds
    // no correction for temperature or pressure.
    liquidFactors_ = {
        .pressureToPsi = toPsi,
        .temperatureToDegF = toDegF,
        .temperatureToDegR = scaleFromRow(*this, temperature, {UnitCode::degR}),
        .barometricToPsi = scaleFromRow(*this, barometricPressure, {UnitCode::psi}),
        .perPulse = FlowInput() == LiquidFlowInput::PulseMass ? 1 : between(kFactor, periodUncorrected),
        .indicatedToStandard =
            cSuBaseApp::ConvertUnits(1, UnitClass::Volume, indicated, unitOf(GetUnitsRow(periodVolume))),
        .indicatedRate = perHour,
        .indicatedToStandardRate = RowConversionFactor(uncorrectedRate, rate),
        .rateInputToSecond = perHour > 0 ? 1 / perHour : 0,
        .massRateToKgPerSecond = scaleFromRow(*this, massRate, {UnitCode::kg, UnitFlag::perSecond}).scale,
        .cubicMetresToIndicated = m3ToIndicated,
        .standardToCubicMetres = scaleFromRow(*this, periodVolume, {UnitCode::cubicMetre, UnitFlag::ones}).scale,
        .kgToMass = kgToMass,
        .inputDensityToKg = scaleFromRow(*this, inputDensityRow, {UnitCode::kgPerM3}).scale,
        .outputDensityToKg = scaleFromRow(*this, outputDensityRow, {UnitCode::kgPerM3}).scale,
        .alphaToPerDegF = scaleFromRow(*this, expansion, {UnitCode::perDegF}).scale,
        .psiToPressure = scaleToRow(*this, {UnitCode::psi}, staticPressure),
        .degFToTemperature = scaleToRow(*this, {UnitCode::degF}, temperature),
        .periodToLogIndicated = between(periodUncorrected, logUncorrected),
        .periodToLogStandard = between(periodVolume, logVolume),
        .periodToTotalIndicated = between(periodUncorrected, totalUncorrected),
        .periodToTotalStandard = between(periodVolume, totalVolume),
        .logToTotalIndicated = between(logUncorrected, totalUncorrected),
        .logToTotalStandard = between(logVolume, totalVolume),
        .logToTotalMass = between(logMass, totalMass),
        .indicatedRateToShown = scaleBetweenRows(*this, uncorrectedRate, shownUncorrectedRate),
    };
    // Liquids are measured at 60 deg F and one atmosphere, whatever the files say, and in the units of the rows as
    // they are now: a base temperature left at 60 after row 5 became deg C would be 140 deg F.
    config_.calc.baseTemperature = static_cast<float>(liquidFactors_.degFToTemperature(60.0f));
    // Like the temperature, this uses a scale assigned just above, so both have to follow
    // liquidFactors_.
    config_.calc.basePressure = static_cast<float>(liquidFactors_.psiToPressure(14.696f));
    units_ = {.psia = toPsi,
              .degF = toDegF,
              .poundsPerCubicFoot = scaleFromRow(*this, density, {UnitCode::lbmPerFt3}),
              .correctedVolume = liquidFactors_.indicatedToStandard,
              .mass = 1,
              .uncorrectedRate = perHour,
              .correctedRate = liquidFactors_.indicatedToStandardRate,
              .totalVolume = factors_.periodToTotal.volume};
}

void addLiquidApps(AppCatalog& catalog)
{
    // The type has to match the one that the constructor passes to its base.
    catalog.add<CsuAga7LiqApp>(AppType::LiquidRun);
}

} // namespace qd
