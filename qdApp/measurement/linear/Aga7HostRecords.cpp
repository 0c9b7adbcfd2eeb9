#include "io/IoApps.h"
#include "measurement/VolumeUnitLabels.h"
#include "measurement/linear/Aga7App.h"
#include "platform/Controls.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

Aga7RecordSettings recordSettings(const TubeConfig& config, const Aga7MeterSettings& meter)
{
    const TubeCalcSettings& calc = config.calc;
    return {.logPeriod = config.logPeriod,
            .calcPeriod = config.calcPeriod,
            .flowPeriod = meter.flowPeriod,
            .contractHour = config.contractHour,
            .baseTemperature = calc.baseTemperature,
            .basePressure = calc.basePressure,
            .specificHeatRatio = config.analysis[AnalysisItem::SpecificHeatRatio],
            .viscosity = config.analysis[AnalysisItem::Viscosity],
            .ft = config.analysis[AnalysisItem::Ft],
            .fp = config.analysis[AnalysisItem::Fp],
            .barometricPressure = calc.barometricPressure,
            .faux = calc.faux,
            .useFpc = calc.staticFactors.has(StaticFactor::LinearUseFpc),
            .useFtc = calc.staticFactors.has(StaticFactor::LinearUseFtc),
            .useFs = calc.staticFactors.has(StaticFactor::LinearUseFs),
            .useFaux = calc.staticFactors.has(StaticFactor::LinearUseFaux)};
}

Aga7RecordInputs recordInputs(const TubeConfig& config, const Aga7MeterSettings& meter)
{
    const Flags<MeterOption> options = config.calc.meterOptions;
    return {.useLivePressure = options.has(MeterOption::LinearUseLivePressure),
            .fixedPressure = config.pressure.fixed,
            .kFactor = meter.kFactor,
            .rtdInstalled = options.has(MeterOption::RtdInstalled),
            .useLiveTemperature = options.has(MeterOption::UseLiveTemperature),
            .fixedTemperature = config.temperature.fixed,
            .temperatureBias = temperatureBiasOf(config.temperature.source),
            .temperatureLowLimit = config.temperature.lowLimit,
            .temperatureHighLimit = config.temperature.highLimit};
}

Aga7RecordGas recordGas(const GasAnalysis& analysis)
{
    Aga7RecordGas gas{analysis[AnalysisItem::HeatingValue], analysis[AnalysisItem::RelativeDensity], {}};
    for (size_t i = 0; i < gasComponentCount; ++i)
        gas.composition[i] = analysis[i];
    return gas;
}

} // namespace

ContactRecord withTripsExchanged(ContactRecord record)
{
    std::swap(record.trips[1], record.trips[3]);
    std::swap(record.trips[2], record.trips[4]);
    return record;
}

HostRecordFormats Caga7App::RecordFormats() const
{
    // Hosts send the input ranges and the density section with a download too, which the run does not read.
    constexpr u16 downloadRoom = sizeof(Aga7ConfigDownload) + sizeof(InputRangeArea) + sizeof(DensitySection);
    return {{sizeof(Aga7CurrentDataRecord), 0}, {sizeof(Aga7ConfigRecord), 1}, downloadRoom};
}

TubeArchiveDescriptor Caga7App::BuildArchiveDescriptor()
{
    constexpr u16 extensionFormat = 58;

    TubeArchiveDescriptor descriptor = CtubeApp::BuildArchiveDescriptor();
    describeRecords(descriptor, RecordFormats());
    descriptor.currentDataExtensionFormat = descriptor.configurationExtensionFormat = extensionFormat;
    descriptor.currentDataExtensionSize = sizeof(Aga7CurrentDataRecord) - sizeof(Aga7CurrentDataHead);
    descriptor.configurationExtensionSize = sizeof(Aga7ConfigRecord) - sizeof(Aga7ConfigHead);
    return descriptor;
}

u32 Caga7App::GetCurrentDataRecord(Bytes to)
{
    const Aga7CurrentDataRecord record{.head = BuildCurrentDataRecord(),
                                       .methodGroup = GetCalcMethodGroup(aga7MethodSection),
                                       .masses = FillMassBlock(calc_.baseZ, calc_.flowingZ),
                                       .pulseRate = AveragePulseRate(),
                                       .kFactors = {settings_.kFactor, settings_.kFactor}};
    return static_cast<u32>(store(to, record));
}

float Caga7App::AveragePulseRate() const
{
    const PeriodTotals& period = data_.calcPeriod.previous;
    return static_cast<float>(perSecond(period.meterRootSum, period.flowSeconds));
}

Aga7CurrentDataHead Caga7App::BuildCurrentDataRecord() const
{
    const TubeCalcState& state = data_.calc;
    const float scale = GetRecordVolumeScale();
    Aga7CurrentDataHead record{
        .tag = 'Q',
        .format = RecordFormats().currentData.code,
        .pressure = calc_.pressure,
        .temperature = calc_.temperature,
        .periodVolume = static_cast<float>(state.periodVolume),
        .periodUncorrectedVolume = static_cast<float>(calc_.uncorrectedVolume),
        .cPrime = state.cPrime,
        .fpvSquared = calc_.fpvSquared,
        .pressureFactor = calc_.pressureFactor,
        .temperatureFactor = calc_.temperatureFactor,
        .faux = config_.calc.faux,
        .periodSeconds = data_.calcSeconds.previous,
        .flowSeconds = data_.calcPeriod.previous.flowSeconds,
        .periodRate = static_cast<float>(perSecond(state.periodVolume * secondsPerHour, data_.calcSeconds.previous)),
        .alarms = AlarmBytes::of(data_.calcPeriod.previous.alarms),
        .heatingValue = static_cast<float>(calc_.heatingValue),
        .relativeDensity = calc_.relativeDensity,
        .livePressure = data_.pressure.asRead,
        .liveTemperature = data_.temperature.asRead,
        .periodPulses = static_cast<float>(state.periodPulses),
        .liveRate = data_.flow.rate * RecordRateFactor(),
        .liveUncorrectedRate = state.uncorrectedRate * thousandsPerDayPerHourly,
        .yesterdayVolume = static_cast<float>(state.lastRecordVolume),
        .yesterdayUncorrectedVolume = static_cast<float>(state.lastRecordUncorrectedVolume * scale),
        .percentLow = meter_.percentLow,
        .percentHigh = meter_.percentHigh,
        .accumulatedVolume = static_cast<float>(state.accumulatedVolume.corrected),
        .accumulatedUncorrectedVolume = static_cast<float>(state.accumulatedVolume.uncorrected * scale),
        .batteryVoltage = readBatteryVoltage()};
    for (size_t i = 0; i < gasComponentCount; ++i)
        record.composition[i] = calc_.analysis[i];
    return record;
}

u32 Caga7App::GetConfigRecord(Bytes to)
{
    return static_cast<u32>(
        store(to, Aga7ConfigRecord{BuildConfigRecord(), GetPrimaryInputRanges(), GetDensityAndGasFactorSettings()}));
}

Aga7ConfigHead Caga7App::BuildConfigRecord() const
{
    using namespace VolumeUnitField;
    const TubeCalcSettings& calc = config_.calc;
    const AllowedValueMasks& offered = data_.allowed;
    const auto& [first, second] = config_.contacts;
    return {.tag = 'R',
            .format = RecordFormats().configuration.code,
            .securitySwitch = securitySwitchIsOn(),
            .meterKind = {calc.meterKind, offered.meterKinds},
            .method = {calc.method, offered.calcMethods},
            .unitVariant = {calc.unitVariant, offered.unitVariants},
            .unitSystem = {calc.unitSystem, offered.unitSystems},
            .fpvMethod = {calc.fpvMethod, offered.fpvMethods},
            .units = {volumeUnitField(config_, timeBase), volumeUnitField(config_, correctedMultiplier),
                      volumeUnitField(config_, actualMultiplier)},
            .settings = recordSettings(config_, settings_),
            .pressure =
                pressureInputRecord(config_.pressure.source, config_.pressure.lowLimit, config_.pressure.highLimit),
            .inputs = recordInputs(config_, settings_),
            .limits = FillConfigLimits(),
            .contact1 = withTripsExchanged(contactRecord(first)),
            .attachedToStream = calc.meterOptions.has(MeterOption::AttachedToStream),
            .stream = data_.live.stream,
            .fixedAnalysisOnError = calc.meterOptions.has(MeterOption::FixedAnalysisOnError),
            .analysisFlags = data_.live.flags.word,
            .gas = recordGas(config_.analysis),
            .contact1Extension = contactExtension(first),
            .contact2 = contactRecord(second),
            .contact2Extension = contactExtension(second)};
}

Aga7RecordLimits Caga7App::FillConfigLimits() const
{
    return {config_.rateLowLimit * RecordRateFactor(), config_.rateHighLimit * RecordRateFactor(),
            settings_.volumeLowLimit * GetRecordVolumeScale(), settings_.volumeHighLimit * GetRecordVolumeScale()};
}

} // namespace qd
