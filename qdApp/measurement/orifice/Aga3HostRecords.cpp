/*
 * Builds the packed records in which a host reads the current data and the configuration of an
 * orifice run, and describes their formats and sizes. The layout follows the calculation method:
 * RecordFormats and the two readers rest on the same test, hasRecords1992, so that the size
 * announced matches the record sent. Current data joins the results of the last period in calc_
 * and data_ with live readings. Configuration joins a head built here with values that the field
 * tables write over its bytes.
 */
#include "framework/Registers.h"
#include "io/IoApps.h"
#include "measurement/ConfigRecords.h"
#include "measurement/HostRecordParts.h"
#include "measurement/orifice/Aga3App.h"
#include "platform/Controls.h"
#include "qdCommon/Time.h"

namespace qd {
namespace {

constexpr u8 configFormat1985 = 1;
constexpr u8 configFormat1992 = 2;
// Hosts send the input ranges and the density section with a download too, which the run does not read.
constexpr u16 unreadSections = sizeof(InputRangeArea) + sizeof(DensitySection);
constexpr u16 downloadRoom1985 = sizeof(Aga3ConfigDownload<FactorSection1985>) + unreadSections;
constexpr u16 downloadRoom1992 = sizeof(Aga3ConfigDownload<MethodSection1992>) + unreadSections;
// The rooms differ by 14 bytes, the 25 of MethodSection1992 less the 11 of FactorSection1985. A
// change to the size of one section breaks the build here.
static_assert(downloadRoom1985 == 373 && downloadRoom1992 == 387);

/// Method 10 takes the records of 1985 in this class, which does not offer it.
bool hasRecords1992(CalcMethod method)
{
    return method == CalcMethod::Aga3_1992 || method == CalcMethod::Aga3_2012;
}

} // namespace

HostRecordFormats Caga3App::RecordFormats() const
{
    // Both methods share this size and code, because their last factors fill the same seven
    // floats.
    constexpr RecordFormat currentData{sizeof(Aga3CurrentDataRecord), 0};
    // The configuration record does differ: 448 bytes for 1992 and 2012 and 436 otherwise, by the
    // 25 and 13 bytes of the method sections.
    if (hasRecords1992(config_.calc.method))
        return {currentData, {sizeof(Aga3ConfigRecord<MethodSection1992>), configFormat1992}, downloadRoom1992};
    return {currentData, {sizeof(Aga3ConfigRecord<MethodSection1985>), configFormat1985}, downloadRoom1985};
}

TubeRecordFormatDescriptor Caga3App::GetRecordFormat(u8 array)
{
    return DescribeRecord(array, RecordFormats());
}

TubeArchiveDescriptor Caga3App::BuildArchiveDescriptor()
{
    constexpr u32 dpMeterFeature = 0x40;
    constexpr u16 extensionFormat = 53;

    // The common part comes first, since the feature bit is added to its flags and its method is
    // translated from the value it already holds.
    TubeArchiveDescriptor descriptor = CtubeApp::BuildArchiveDescriptor();
    descriptor.hostFeatures |= dpMeterFeature;
    descriptor.method = methodForHosts(descriptor.method);
    describeRecords(descriptor, RecordFormats());
    descriptor.currentDataExtensionFormat = descriptor.configurationExtensionFormat = extensionFormat;
    // The extension is what follows the head and the seven factors: 257 - 178 - 28 leaves 51
    // bytes.
    descriptor.currentDataExtensionSize = sizeof(CalcMethodGroup) + sizeof(MassBlock);
    // These two sections come last in the configuration record, after the method's own, so this
    // size is the same for either method.
    descriptor.configurationExtensionSize = sizeof(InputRangeArea) + sizeof(DensitySection);
    return descriptor;
}

u32 Caga3App::ReadCurrentDataRecord(Bytes to)
{
    const bool of1992 = hasRecords1992(config_.calc.method);
    Aga3CurrentDataRecord record{BuildCurrentDataRecord(), of1992 ? CopyLastCalcFactors() : CopyLastCalcFactors1985(),
                                 GetCalcMethodGroup(0), FillMassBlock(calc_.baseZ, calc_.flowingZ)};
    // CalculateFlow1985 yields C' but no volume rate, so the rate per hour is taken from the
    // period's volume: 2 units in 60 seconds give 120.
    if (!of1992)
        record.head.volumeRate = perSecond(record.head.periodVolume * secondsPerHour, record.head.periodSeconds);
    return static_cast<u32>(store(to, record));
}

// Volume and C' come from what StoreCalcResults left in data_.calc, and the seconds and alarms
// from the previous totals, so the record describes a finished period while the next one is being
// summed. The initialisers must keep the order of the struct's members.
TubeCurrentDataRecord Caga3App::BuildCurrentDataRecord() const
{
    TubeCurrentDataRecord record{.tag = 'Q',
                                 .format = RecordFormats().currentData.code,
                                 .dp = calc_.dp,
                                 .pressure = calc_.pressure,
                                 .temperature = calc_.temperature,
                                 .periodVolume = static_cast<float>(data_.calc.periodVolume),
                                 .extension = calc_.extension,
                                 .cPrime = data_.calc.cPrime,
                                 .expansionFactor = calc_.expansionFactor,
                                 .fpv = calc_.fpv,
                                 .fw = calc_.fw,
                                 .faux = config_.calc.faux,
                                 .periodSeconds = data_.calcSeconds.previous,
                                 .flowSeconds = data_.calcPeriod.previous.flowSeconds,
                                 .volumeRate = calc_.volumeRate,
                                 .alarms = AlarmBytes::of(data_.calcPeriod.previous.alarms),
                                 .heatingValue = calc_.heatingValue,
                                 .relativeDensity = calc_.relativeDensity,
                                 .livePressure = data_.pressure.asRead,
                                 .liveDp = meter_.dp,
                                 .liveTemperature = data_.temperature.asRead,
                                 .liveRate = data_.flow.rate * RecordRateFactor(),
                                 .yesterdayVolume = static_cast<float>(data_.calc.lastRecordVolume),
                                 .accumulatedVolume = static_cast<float>(data_.calc.accumulatedVolume.corrected),
                                 .batteryVoltage = readBatteryVoltage()};
    for (size_t i = 0; i < gasComponentCount; ++i)
        record.composition[i] = calc_.analysis[i];
    return record;
}

LastCalcFactors Caga3App::CopyLastCalcFactors() const
{
    // The order is that of the seven slots in the record, whose meaning changes with the method;
    // ReadCurrentDataRecord picks the copy that fits.
    return {{calc_.flowTerm, calc_.velocityOfApproach, calc_.orificeDiameter, calc_.pipeDiameter, calc_.baseDensity,
             calc_.massRate, calc_.dischargeCoefficient}};
}

LastCalcFactors Caga3App::CopyLastCalcFactors1985() const
{
    // Fb is taken from the settings because StaticFactors1985 keeps it there, whether calculated
    // or entered.
    return {{config_.calc.fb, calc_.fr, calc_.fpb, calc_.ftb, calc_.ftf, calc_.fg, calc_.fa}};
}

u32 Caga3App::ReadConfigRecord(Bytes to)
{
    if (hasRecords1992(config_.calc.method)) {
        auto record = ConfigRecordOf<MethodSection1992>();
        // The field table writes into the bytes of the local record, so it has to run before store
        // copies the record out.
        ConfigFields1992().show(*this, writableBytesOf(record));
        return static_cast<u32>(store(to, record));
    }
    auto record = ConfigRecordOf<MethodSection1985>();
    ConfigFields1985().show(*this, writableBytesOf(record));
    return static_cast<u32>(store(to, record));
}

TubeConfigRecord Caga3App::BuildConfigRecord() const
{
    const TubeCalcSettings& calc = config_.calc;
    const AllowedValueMasks& offered = data_.allowed;
    const RecordFormat format = RecordFormats().configuration;
    TubeConfigRecord record{
        .tag = 'R',
        .format = format.code,
        .securitySwitch = securitySwitchIsOn(),
        .meterKind = {calc.meterKind, offered.meterKinds},
        .method = {{}, offered.calcMethods},
        .unitVariant = {{}, offered.unitVariants},
        .unitSystem = {{}, offered.unitSystems},
        .fpvMethod = {{}, offered.fpvMethods},
        .pressure = pressureInputRecord(config_.pressure.source, config_.pressure.lowLimit, config_.pressure.highLimit),
        .dp = pressureInputRecord(settings_.dpSource, settings_.dpLowLimit, settings_.dpHighLimit),
        .temperatureBias = temperatureBiasOf(config_.temperature.source),
        .stream = data_.live.stream,
        .liveAnalysisValid = data_.live.flags.has(AnalysisFlag::FirstAccepted)};
    // Runs after the initialiser, because it writes over the bytes that the initialiser has just
    // set up.
    CommonFields().show(*this, writableBytesOf(record));
    return record;
}

InputRangeArea Caga3App::InputRanges() const
{
    InputRangeArea ranges = GetPrimaryInputRanges();
    // The primary input of this meter is the differential, so the range of its source replaces the
    // one the common function gave.
    ranges.primary = inputRangeOf(settings_.dpSource);
    return ranges;
}

} // namespace qd
