/*
 * Gathers what a host is told about a run into packed records returned by value: identity, log
 * layout, status, record formats, input ranges, density settings and mass totals. The values come
 * from the configuration, the persistent data, the volume state and the ring behind each log. The
 * archive and layout records ask the three logs the same questions through one helper, so their
 * order agrees. A question about a record's format goes through the log lookup unless it concerns
 * current data or the configuration, whose formats the caller supplies.
 */
#include "measurement/TubeApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "gasprops/gasfactors/GasFactors.h"
#include "measurement/IoPoints.h"
#include "measurement/TubeLogs.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

// The result type is deduced from what `of` returns, so one helper serves plain numbers and
// `TubeLayoutRecord::Log` alike. The braces must keep the member order of `PerLog`: event, daily,
// log.
template <class Of>
auto forEachLog(Of of)
{
    return PerLog<decltype(of(TubeFile::LogRecords))>{of(TubeFile::EventRecords), of(TubeFile::DailyRecords),
                                                      of(TubeFile::LogRecords)};
}

/// Only a measured value, or a point of an I/O module, has parameters.
bool hasParameters(RegAddr input)
{
    // The null test comes first, so neither lookup is made for an input without a source. A point
    // in an I/O module array passes whatever its register type.
    return !isNullRegAddr(input) &&
           (isIoModuleArray(input) || getRegisterType(input.app, input.array) == RegTypeSTATUSFLOAT);
}

} // namespace

TubeArchiveDescriptor CtubeApp::BuildArchiveDescriptor()
{
    // The character's code, 0x35, widened to the field's 16 bits.
    constexpr u16 extensionFormat = '5';

    // Zeroing everything first matters: the spare bytes, the current-data and configuration fields
    // and `recordsFollowing` are not set below and go out as 0.
    TubeArchiveDescriptor d{};
    d.tag = 'P';
    d.version = 7;
    d.hostFlags = 0x80000000;
    d.hostFeatures = 32;
    d.length = sizeof d;
    {
        // The braces end the unlock before the run's own settings and logs are read below.
        AppUnlock unlock(*this);
        d.programPartNumber = regString(SystemRegister::partNumber);
        d.name = GetName();
        d.identifier = GetTubeId();
        // A part number that cannot be parsed leaves a default one in the descriptor instead of
        // failing the whole record.
        const PartNumber part = parseAppPartNumber(Slot() + 1u).value_or(PartNumber{});
        d.partNumber = part.number;
        d.partRevision = static_cast<u8>(part.revision);
    }

    d.time = nowSeconds();
    // In the order event, daily, log; the event log has no format code.
    d.formats = {0, dailyFormat_.code, logFormat_.code};
    d.recordSizes = forEachLog([&](TubeFile log) { return Ring(log).recordSize(); });
    d.sequences = forEachLog([&](TubeFile log) { return NewestSequence(log); });
    d.capacities = forEachLog([&](TubeFile log) { return Ring(log).numbers().capacity(); });
    d.largestSequences = forEachLog([&](TubeFile log) { return Ring(log).numbers().largest(); });
    // A capacity of 200 with 150 events written gives 50.
    d.eventsFree = static_cast<u16>(config_.eventCapacity - data_.eventsWritten);
    d.method = config_.calc.method;
    // Without extended records both triples stay 0. The event log has no extension in either case.
    if (config_.extendedRecords) {
        d.extensionFormats = {0, extensionFormat, extensionFormat};
        d.extensionSizes = {0, sizeof(RecordExtension), sizeof(RecordExtension)};
    }
    d.meterKind = config_.calc.meterKind;
    d.options = config_.options.word;
    return d;
}

TubeLayoutRecord CtubeApp::BuildLayoutRecord() const
{
    TubeLayoutRecord record{};
    record.tag = '[';
    record.version = TubeLayoutRecord::currentVersion;
    // The size has one byte here, against two in the archive descriptor, so a log record must not
    // exceed 255 bytes.
    record.logs = forEachLog([&](TubeFile log) {
        return TubeLayoutRecord::Log{static_cast<u8>(Ring(log).recordSize()), Ring(log).numbers().capacity()};
    });
    AppUnlock unlock(*this);
    record.systemWord = regU32(SystemRegister::freeDataStore);
    return record;
}

TubeStatusRecord CtubeApp::BuildStatusRecord() const
{
    return {'\\', 0, nowSeconds(), config_.calc.method, AlarmBytes::of(ReadAlarmSummary())};
}

TubeRecordFormatDescriptor CtubeApp::GetRecordFormatDescriptor(u8 array) const
{
    TubeRecordFormatDescriptor descriptor{};
    descriptor.array = array;
    descriptor.method = config_.calc.method;
    // An array that belongs to no log returns with size, format and count 0, but still with its
    // own number, the method and the default length of 8.
    if (const auto log = logOfArray(array)) {
        descriptor.recordSize = Ring(*log).recordSize();
        if (log != TubeFile::EventRecords)
            descriptor.format = (log == TubeFile::LogRecords ? logFormat_ : dailyFormat_).code;
    }
    return descriptor;
}

TubeRecordFormatDescriptor CtubeApp::DescribeRecord(u8 array, const HostRecordFormats& formats) const
{
    // Current data and the configuration each answer to two array numbers. They are single records
    // rather than logs, hence the count of 1 below.
    const bool currentData = array == TubeArray::CurrentData || array == TubeArray::DescribedCurrentData;
    if (!currentData && array != TubeArray::Configuration && array != TubeArray::DescribedConfiguration)
        return GetRecordFormatDescriptor(array);
    const RecordFormat format = currentData ? formats.currentData : formats.configuration;
    return {
        .array = array, .format = format.code, .method = config_.calc.method, .recordSize = format.size, .count = 1};
}

CalcMethodGroup CtubeApp::GetCalcMethodGroup(u8 section) const
{
    using enum CalcMethod;
    const CalcMethod method = config_.calc.method;
    const bool of1992 = method == Aga3_1992 || method == Iso5167 || method == Nist14Gas || method == Nist14Liquid;
    // The 2012 test takes precedence; otherwise the bool becomes 1 or 0. Iso5167, if not a 2012
    // method, gives 1, and a method in neither set gives 0.
    return {0, section, static_cast<u8>(is2012Method(method) ? 2 : of1992)};
}

InputRangeArea CtubeApp::GetPrimaryInputRanges() const
{
    InputRangeArea area{};
    // An input without parameters keeps the range 0 to 0.
    if (hasParameters(config_.pressure.source))
        area.pressure = inputRangeOf(config_.pressure.source);
    if (hasParameters(config_.temperature.source)) {
        area.temperature = inputRangeOf(config_.temperature.source);
        // Parameters count from 1: the five elements take parameters 1 to 5, so the first and last
        // repeat the ends of the calibration.
        for (u32 i = 0; i < sizeof area.temperaturePoints / sizeof(float); ++i)
            area.temperaturePoints[i] = readIoPointParam(config_.temperature.source, i + 1);
    }
    area.allow2012Methods = config_.allow2012Methods;
    area.condition2012 = config_.condition2012;
    area.method = config_.calc.method;
    return area;
}

DensitySection CtubeApp::GetDensityAndGasFactorSettings() const
{
    // Copies the settings before `spare15` as raw bytes onto the head of the section. The two
    // layouts must therefore agree from `version` to `liveInput`; a member added or moved in one
    // has to follow in the other.
    auto section = load<DensitySection>(bytesOf(config_.density).first(offsetof(TubeDensitySettings, spare15)));
    const GasFactorSettings& factors = gasFactors_->Settings();
    section.speedOfSoundEnabled = factors.speedOfSoundEnabled;
    section.gasFactorsEnabled = factors.calculationEnabled;
    // Stays as the table name while the gas factor calculation is disabled.
    section.tableName = "None";
    if (factors.calculationEnabled) {
        section.heatingValueSource = static_cast<u8>(factors.heatingValueSource);
        section.tableName = factors.tableName.view();
    }
    return section;
}

MassBlock CtubeApp::FillMassBlock(float baseZ, float flowingZ) const
{
    const TubePeriodBlock& masses = data_.masses;
    // The totals are kept as doubles and narrowed only here, so a large one loses its last digits:
    // 123456789 arrives as 123456792. Both yesterday values come from the last closed daily
    // record, not from the running `yesterdayMass` and `yesterdayEnergy`.
    return {.periodMass = static_cast<float>(masses.periodMass),
            .accumulatedMass = static_cast<float>(masses.accumulatedMass),
            .yesterdayMass = static_cast<float>(masses.lastRecordMass),
            .periodEnergy = static_cast<float>(masses.periodEnergy),
            .accumulatedEnergy = static_cast<float>(data_.calc.accumulatedEnergy),
            .yesterdayEnergy = static_cast<float>(masses.lastRecordEnergy),
            .baseDensity = volumeState_.baseDensity,
            .flowingDensity = volumeState_.flowingDensity,
            .baseZ = baseZ,
            .flowingZ = flowingZ,
            .barometricPressure = volumeState_.barometricPressure,
            .massRate = masses.massRate};
}

} // namespace qd
