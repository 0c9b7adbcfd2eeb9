/*
 * Sets the defaults of a linear meter run and moves its three blocks between memory and files:
 * settings_ in the configuration file, meter_ in the data file and calc_ in the volume file.
 * Before version 3 the blocks are read raw, and the data file also holds the calculation block, in
 * a narrower layout that has to be widened.
 */
#include "measurement/linear/Aga7App.h"

namespace qd {

void Caga7App::PrepareMeterBlocks()
{
    ResetWorkBlock();
}

AllowedValueMasks Caga7App::OfferedValues() const
{
    return offeredMasks(nx19OrAga8, offering(CalcMethod::Aga7), UnitSystem::Us, MeterKind::Linear);
}

void Caga7App::SetDefaultSettings()
{
    settings_.volumeHighLimit = 2047;
    settings_.kFactor = 1;
    settings_.flowPeriod = std::max<u16>(config_.calcPeriod, 1);
    // By default corrected totals are kept in thousands and uncorrected ones are not, so a limit
    // of 9999 becomes 9999000 to stand for the same volume.
    config_.uncorrectedRolloverLimit = 1000 * config_.rolloverLimit;

    TubeCalcSettings& calc = config_.calc;
    calc.meterKind = MeterKind::Linear;
    calc.method = CalcMethod::Aga7;
    calc.fpvMethod = FpvMethod::Nx19Auto;
    calc.meterOptions = {MeterOption::RtdInstalled, MeterOption::UseLiveTemperature,
                         MeterOption::LinearUseLivePressure};
}

void Caga7App::ResetWorkBlock()
{
    calc_ = {};
    calc_.fpvSquared = calc_.pressureFactor = calc_.temperatureFactor = calc_.spare12 = calc_.ft = calc_.fp = 1;
    calc_.componentCount = gasComponentCount;
}

void Caga7App::ClearCalcData()
{
    meter_ = {};
    ResetWorkBlock();
    // The reset also emptied the gas analysis in calc_, so it is marked for copying again.
    data_.calc.analysisChanged = true;
}

const Aga7Units& Caga7App::Units() const
{
    static constexpr Aga7Units customary;
    return customary;
}

void Caga7App::WriteAppCfg(TubeFileSet& files)
{
    files.add(TubeFile::MeterConfig, configVersion).block(settings_);
}

void Caga7App::WriteAppData(TubeFileSet& files)
{
    files.add(TubeFile::MeterData, dataVersion).block(meter_);
    files.add(TubeFile::MeterVolume, volumeVersion).block(calc_);
}

bool Caga7App::ReadAppCfg()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterConfig);
    return ReadSettingsBlock(file);
}

bool Caga7App::ReadAppData()
{
    TubeFileReader file = OpenTubeFile(TubeFile::MeterData);
    if (file.version() < firstVersionWithLengths)
        return ReadLegacyMeterData(file);
    return file.block(meter_) && OpenTubeFile(TubeFile::MeterVolume).block(calc_);
}

bool Caga7App::ReadSettingsBlock(TubeFileReader& file)
{
    const bool read = file.version() < firstVersionWithLengths ? file.raw(settings_) : file.block(settings_);
    // Runs even when the read failed, so the flow period is at least 1 second either way.
    settings_.flowPeriod = std::max<u16>(settings_.flowPeriod, 1);
    return read;
}

bool Caga7App::ReadLegacyMeterData(TubeFileReader& file)
{
    Aga7LegacyWorkBlock legacy;
    if (!file.raw(meter_) || !file.raw(legacy))
        return false;
    ImportLegacyMeterData(legacy);
    return true;
}

void Caga7App::ImportLegacyMeterData(const Aga7LegacyWorkBlock& legacy)
{
    store(writableBytesOf(calc_), legacy.factors);
    calc_.heatingValue = legacy.heatingValue;
    calc_.pressure = legacy.pressure;
    calc_.temperature = legacy.temperature;
    calc_.uncorrectedVolume = legacy.uncorrectedVolume;
    // Two floats of the old block are doubles here, so this tail starts at byte 48 there and at
    // byte 56 here. It ends before baseZ; the last 20 bytes of calc_ keep what they held.
    store(writableBytesOf(calc_), legacy.rest, offsetof(Aga7WorkBlock, averagePressure));
}

} // namespace qd
