/*
 * Gives an orifice meter its default settings, its calculation block and its stored files.
 * Settings, meter data and calculation results are written as blocks of the current version, while
 * reading also takes the shorter and differently arranged files from before
 * firstVersionWithLengths. The configuration has to be in place before the calculation block is
 * reset or old data is imported, since both depend on it.
 */
#include "measurement/orifice/Aga3App.h"

#include <fmt/format.h>

namespace qd {

void Caga3App::PrepareMeterBlocks()
{
    settings_.pipeReferenceTemperature = settings_.orificeReferenceTemperature = defaultReferenceTemperature;
    ResetCalcBlock();
}

// The negated comparison on the last good differential also holds for a NaN, so such a value is
// replaced too.
void Caga3App::StartMeter(bool)
{
    // A file of an older version, or of a class whose file has no room for it, holds no last good differential: the
    // last one kept stands for it, when its source stood by it, so that a source that fails at once after a start
    // still gives way to it.
    if (const Flags<InputStatus> status = meter_.dpStatus;
        !(meter_.lastGoodDp > 0) && status.has(InputStatus::Valid) && !status.has(InputStatus::Failed))
        meter_.lastGoodDp = meter_.dp;
}

AllowedValueMasks Caga3App::OfferedValues() const
{
    return offeredMasks(nx19OrAga8, offering(CalcMethod::Aga3_1985, CalcMethod::Aga3_1992, CalcMethod::Aga3_2012),
                        UnitSystem::Us, MeterKind::Orifice);
}

void Caga3App::SetDefaultSettings()
{
    settings_.backFlowDp = -3;
    settings_.dpHighLimit = 2047;
    config_.unitOptions = RateUnitOption::PerDay;

    TubeCalcSettings& calc = config_.calc;
    calc.meterKind = MeterKind::Orifice;
    calc.method = CalcMethod::Aga3_1992;
    calc.fpvMethod = FpvMethod::Aga8Gross;
    calc.staticFactors.set(StaticFactor::UpstreamTap);
    calc.factors1985.set(Factor1985::Written);
    calc.meterOptions = {MeterOption::RtdInstalled, MeterOption::UseLiveTemperature};
    calc.options1992 = {Option1992::UseCalculatedCd, Option1992::UpstreamTap};
    calc.factors1992 = {Factor1992::UseY, Factor1992::UseFpv};
    calc.fb = 210.23f;
    calc.orificeDiameter = 1;
    calc.pipeDiameter = 2.067f;
}

void Caga3App::ResetCalcBlock()
{
    calc_ = {};
    // Multipliers start at 1; the 0 of an emptied block would wipe out any product they enter.
    calc_.fpv = calc_.fw = calc_.ft = calc_.fp = 1;
    calc_.componentCount = gasComponentCount;
    // Depends on the configured unit system, so a change of units calls for another reset.
    const float ofDiameters = unitSystemConstants(config_.calc.unitSystem).referenceTemperature;
    calc_.pipeReferenceTemperature = calc_.orificeReferenceTemperature = ofDiameters;
    calc_.referenceTemperature = ShownReferenceTemperature();
}

float Caga3App::ShownReferenceTemperature() const
{
    return unitSystemConstants(config_.calc.unitSystem).referenceTemperature;
}

void Caga3App::ClearCalcData()
{
    meter_ = {};
    ResetCalcBlock();
    // The emptied block no longer holds the gas properties, and this mark has them worked out
    // again.
    data_.calc.analysisChanged = true;
}

void Caga3App::WriteAppCfg(TubeFileSet& files)
{
    files.add(TubeFile::MeterConfig, fileVersion).block(settings_);
}

void Caga3App::WriteAppData(TubeFileSet& files)
{
    files.add(TubeFile::MeterData, fileVersion).block(meter_);
    files.add(TubeFile::MeterVolume, fileVersion).block(calc_);
}

bool Caga3App::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    return ReadMeterConfig(file);
}

bool Caga3App::ReadAppData()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterData);
    // Older versions keep the calculation block in the meter file itself, behind the meter data;
    // newer ones have a second file for it.
    if (file.version() < firstVersionWithLengths)
        return ReadLegacyMeterData(file);
    return file.block(meter_) && OpenTubeFile(TubeFile::MeterVolume).block(calc_);
}

bool Caga3App::ReadMeterConfig(TubeFileReader& file)
{
    if (file.version() >= firstVersionWithLengths)
        return file.block(settings_);
    // An older file ends where pipeReferenceTemperature begins. Only that leading part is
    // overwritten, so the reference temperature keeps the value it had, such as the default from
    // PrepareMeterBlocks. A new field placed before it would break the reading of these files.
    u8 withoutTemperatures[offsetof(Aga3MeterConfig, pipeReferenceTemperature)];
    return file.raw(withoutTemperatures) && store(writableBytesOf(settings_), withoutTemperatures);
}

bool Caga3App::ReadLegacyMeterData(TubeFileReader& file)
{
    LegacyAga3CalcBlock legacy;
    if (!file.raw(meter_) || !file.raw(legacy))
        return false;
    ImportLegacyMeterData(legacy);
    return true;
}

void Caga3App::ImportLegacyMeterData(const LegacyAga3CalcBlock& legacy)
{
    store(writableBytesOf(calc_), legacy.common);
    // The other methods stored nothing more that is taken over. The test needs the configured
    // method, so settings must be read before data.
    if (config_.calc.method != CalcMethod::Aga3_1992)
        return;
    // Goes directly behind the common part, whose size is the offset.
    store(writableBytesOf(calc_), legacy.since1992, sizeof legacy.common);
    // The old totals are floats and are carried over value by value, not as bytes.
    const Aga3Totals<float>& totals = legacy.totals;
    calc_.totals = {totals.periodVolume,      totals.periodEnergy, totals.accumulatedVolume,
                    totals.accumulatedEnergy, totals.todayVolume,  totals.todayEnergy};
}

std::string Caga3App::GetPartNumber() const
{
    const AppLock lock(*this);
    switch (config_.calc.method) {
    case CalcMethod::Aga3_1992:
    case CalcMethod::Iso5167: return PartNumberEdition(0);
    case CalcMethod::Aga3_2012: return PartNumberEdition(1);
    case CalcMethod::Aga3_1985: return PartNumberEdition(2);
    default: return {};
    }
}

// Each edition takes a block of 100 revisions: part 12345 with revision 5 gives 0012345-205 for
// edition 2. A revision of 100 or more would run into the next edition's numbers.
std::string Caga3App::PartNumberEdition(u32 edition) const
{
    constexpr u32 revisionsPerEdition = 100;
    const AppTypeRow* const own = findAppTypeRow(GetType());
    // A type without a row of its own uses that of the orifice run, which the table must therefore
    // contain.
    const AppTypeRow& row = own ? *own : *findAppTypeRow(AppType::OrificeRun);
    return fmt::format("{:07}-{:03}", row.partNumber, row.revision + edition * revisionsPerEdition);
}

} // namespace qd
