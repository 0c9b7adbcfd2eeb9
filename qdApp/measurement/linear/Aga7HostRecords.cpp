/*
 * Builds the two records a host reads, current data and configuration, and states the sizes and
 * formats of the record arrays. Each record is put together in a packed structure from the run's
 * live state, the last calculation and the configuration, then copied out with store. The record
 * formats come from one method, which also feeds the archive descriptor and the tag heads, so a
 * change of layout shows in all three.
 */
#include "io/IoApps.h"
#include "measurement/ConfigRecords.h"
#include "measurement/VolumeUnitLabels.h"
#include "measurement/linear/Aga7App.h"
#include "platform/Controls.h"
#include "qdCommon/Time.h"

namespace qd {

HostRecordFormats Caga7App::RecordFormats() const
{
    // Hosts send the input ranges and the density section with a download too, which the run does not read.
    constexpr u16 downloadRoom = sizeof(Aga7ConfigDownload) + sizeof(InputRangeArea) + sizeof(DensitySection);
    // The input ranges and densities take 402 - 272 = 130 bytes in the configuration record, so
    // the download gets 231 + 130 = 361 bytes of room.
    return {{sizeof(Aga7CurrentDataRecord), 0}, {sizeof(Aga7ConfigRecord), 1}, downloadRoom};
}

TubeArchiveDescriptor Caga7App::BuildArchiveDescriptor()
{
    constexpr u16 extensionFormat = 58;

    TubeArchiveDescriptor descriptor = CtubeApp::BuildArchiveDescriptor();
    describeRecords(descriptor, RecordFormats());
    descriptor.currentDataExtensionFormat = descriptor.configurationExtensionFormat = extensionFormat;
    // The archive counts what follows the head as the extension: 257 - 194 = 63 bytes for current
    // data and 402 - 272 = 130 for the configuration.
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
    // For this meter meterRootSum holds pulses and meterSum holds uncorrected volume;
    // AccumulateFlowPeriod fills them so. The rate is over the seconds with flow, not over the
    // whole period.
    const PeriodTotals& period = data_.calcPeriod.previous;
    return static_cast<float>(perSecond(period.meterRootSum, period.flowSeconds));
}

Aga7CurrentDataHead Caga7App::BuildCurrentDataRecord() const
{
    const TubeCalcState& state = data_.calc;
    // Applied to the two uncorrected totals, yesterday's and the accumulated one. The uncorrected
    // volume of the period goes out as calc_ holds it.
    const float scale = GetRecordVolumeScale();
    // The period rate is per hour over all the seconds of the period: a volume of 50 in 300 s
    // gives 50 * 3600 / 300 = 600.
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
    // The composition is a plain array that the initialiser above leaves at zero, so its elements
    // are copied one by one.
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
    const AllowedValueMasks& offered = data_.allowed;
    // The empty braces leave the selected value at zero and pass on just the mask of values on
    // offer.
    Aga7ConfigHead record{
        .tag = 'R',
        .format = RecordFormats().configuration.code,
        .securitySwitch = securitySwitchIsOn(),
        .meterKind = {config_.calc.meterKind, offered.meterKinds},
        .method = {{}, offered.calcMethods},
        .unitVariant = {{}, offered.unitVariants},
        .unitSystem = {{}, offered.unitSystems},
        .fpvMethod = {{}, offered.fpvMethods},
        .pressure = pressureInputRecord(config_.pressure.source, config_.pressure.lowLimit, config_.pressure.highLimit),
        .stream = data_.live.stream,
        .analysisFlags = data_.live.flags.word};
    // Comes last because it writes into the record just initialised. The download goes through the
    // same HeadFields, so a field added there has to suit both directions.
    HeadFields().show(*this, writableBytesOf(record));
    return record;
}

} // namespace qd
