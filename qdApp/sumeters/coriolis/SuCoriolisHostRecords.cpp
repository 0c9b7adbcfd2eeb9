/*
 * Builds the current-data and configuration records that a host reads and applies the
 * configuration download that it sends. Each record is the linear run's head followed by this
 * run's own part. The head comes from the linear builder and is adjusted here, while the rest is
 * gathered from the run's members and the registers of its device in the interface app.
 * SectionFields is a single table for both directions: GetConfigRecord shows the run's values
 * through it and ApplyExtraConfig writes them back, so the upload and the download cannot drift
 * apart.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/coriolis/SuCoriolisApp.h"

namespace qd {
namespace {

constexpr u8 recordFormat = 2;
constexpr u16 extensionFormat = 49;
/// The calculation method by which the input ranges name the family of this meter.
constexpr u8 recordedMethod = 15;
// Marks a total that this run does not have; a 0 could be taken for a measured volume.
constexpr float notKept = -1;

} // namespace

// These are sizes of whole records, 415 and 465 bytes, and of the whole download, 377 bytes, with
// the linear part included.
HostRecordFormats CsuCoriolisApp::RecordFormats() const
{
    return {{sizeof(SuCoriolisCurrentDataRecord), recordFormat},
            {sizeof(SuCoriolisConfigRecord), recordFormat},
            suCoriolisDownloadSize};
}

// Describes only what follows the linear heads. There is no layout unless the configured method is
// Aga7.
std::optional<SuDescriptorLayout> CsuCoriolisApp::DescriptorLayout() const
{
    constexpr u16 eventExtension = 2;
    if (config_.calc.method != CalcMethod::Aga7)
        return std::nullopt;
    // The sizes follow from the structs: 415 less a head of 194 gives 221 bytes of current data,
    // and 465 less 272 gives 193 of configuration. Events keep format 0, while the daily and log
    // tails share the run's own format. The host words are passed on from the settings as they
    // stand.
    return SuDescriptorLayout{
        .currentDataExtensionFormat = extensionFormat,
        .configurationExtensionFormat = extensionFormat,
        .extensionFormats = {.event = 0, .daily = extensionFormat, .log = extensionFormat},
        .currentDataExtensionSize = sizeof(SuCoriolisCurrentDataRecord) - sizeof(Aga7CurrentDataHead),
        .configurationExtensionSize = sizeof(SuCoriolisConfigRecord) - sizeof(Aga7ConfigHead),
        .host = {su_.hostCode, 0, su_.hostWord},
        .extensionSizes = PerLog<u16>{eventExtension, sizeof(SuCoriolisDailyTail), sizeof(SuCoriolisLogTail)}};
}

// The head is a local copy, so the changes below reach the record but not the run. They must be
// made before the record is put together, as that copies the head.
u32 CsuCoriolisApp::GetCurrentDataRecord(Bytes to)
{
    Aga7CurrentDataHead head = BuildCurrentDataRecord();
    // The rate arrives in the unit of the period volume's row, taken per hour; the conversion
    // needs that source unit to reach the row in which rates are shown.
    const Unit hourly = withTimeBase(unitOf(GetUnitsRow(SuRow::periodVolume)), UnitFlag::perHour);
    head.periodRate = ConvertToRow(head.periodRate, UnitClass::Volume, hourly, SuRow::shownRate);
    head.periodUncorrectedVolume = head.accumulatedUncorrectedVolume = notKept;
    head.liveRate = ReadRateRegister(data_.flow.rate) * thousandsPerDayPerHourly;
    head.liveUncorrectedRate = 0;
    // This slot carries periodUncorrectedVolume of the calculation, so its content does not match
    // the name of the field.
    head.yesterdayVolume = static_cast<float>(data_.calc.periodUncorrectedVolume);
    head.yesterdayUncorrectedVolume = head.percentLow = head.percentHigh = 0;
    return static_cast<u32>(store(to, SuCoriolisCurrentDataRecord{head, BuildCurrentDataTail()}));
}

// Changes nothing in the run. Many values are read from the device at the time of the request, so
// they can be newer than the results of the last calculation period that stand beside them;
// pressureEffect, for instance, is the present setting and not the one kept in results_.
SuCoriolisCurrentData CsuCoriolisApp::BuildCurrentDataTail() const
{
    using namespace CoriolisRegister;
    const CoriolisDevice device = Device();
    const SuTotals& totals = results_.totals;
    const PeriodTotals& period = data_.calcPeriod.previous;
    // Yesterday's mass is held in the unit of the log periods and is brought to that of the totals
    // by logToTotal. spareWord1 appears twice, among the device words and in spareWords.
    SuCoriolisCurrentData tail{
        .periodMass = static_cast<float>(results_.periodMass),
        .calibrationPressure = device.value(calibrationPressure),
        .pressureEffect = device.value(pressureEffect),
        .periodEnergy = static_cast<float>(results_.periodEnergy),
        .baseDensity = volumeState_.baseDensity,
        .flowingDensity = volumeState_.flowingDensity,
        .accumulatedMass = static_cast<float>(totals.accumulatedMass),
        .accumulatedEnergy = static_cast<float>(data_.calc.accumulatedEnergy),
        .kFactor = settings_.kFactor,
        .barometricPressure = config_.calc.barometricPressure,
        .interfaceValue3 = device.value(spareValue3),
        .meterFactor = device.value(meterFactor),
        .words = {.status = device.counter(CoriolisRegister::deviceStatus),
                  .serialLink = device.word(CoriolisRegister::useSerialLink),
                  .spare1 = device.word(CoriolisRegister::spareWord1),
                  .flowDirection = device.word(CoriolisRegister::flowDirection),
                  .engineeringUnits = device.word(CoriolisRegister::usUnits)},
        .yesterdayMass = static_cast<float>(totals.lastDayMass * factors_.logToTotal.mass),
        .yesterdayEnergy = static_cast<float>(data_.calc.yesterdayEnergy),
        .baseZ = calc_.baseZ,
        .flowingZ = calc_.flowingZ,
        .interfaceValue4 = device.value(spareValue4),
        .counters = {},
        .spareWords = {device.word(CoriolisRegister::spareWord1), device.word(CoriolisRegister::spareWord2)},
        .flowValue = coriolis_.flowValue,
        .tableKFactor = su_.kFactors.currentKFactor,
        .measuredDensity = device.value(measuredDensity),
        .deviceAlarms = device.word(CoriolisRegister::deviceAlarms),
        .diagnostics = device.word(CoriolisRegister::diagnostics),
        .dampingPeriod = device.value(dampingPeriod),
        .zero314 = {},
        .calibrationFactor = device.value(flowCalFactor),
        .calibration10To20 = {},
        .calibration22 = device.value(calibrationValues.next(12)),
        .calibration21 = device.value(calibrationValues.next(11)),
        .calibration23To27 = {},
        .rawPerFlowingSecond = static_cast<float>(perSecond(period.meterRootSum, period.flowSeconds)),
        .legacyValue = 0,
        .fixedMassFlowRate = device.value(fixedMassFlowRate),
        .fixedOnError = device.word(CoriolisRegister::fixedOnError),
        .errorLimit = device.word(CoriolisRegister::errorLimit),
        .errorLimitMet = device.word(CoriolisRegister::errorLimitMet),
        .methodGroup = GetCalcMethodGroup(aga7MethodSection)};
    for (u16 i = 0; i < std::size(tail.counters); ++i)
        tail.counters[i] = device.counter(pollCounters.next(i));
    // The calibration values lie in a row counted from 0. Items 0 to 10 go here and 13 to 17 into
    // the last array; 11 and 12 were set above by name, because the record holds them in reverse
    // order, 22 before 21.
    for (u16 i = 0; i < std::size(tail.calibration10To20); ++i)
        tail.calibration10To20[i] = device.value(calibrationValues.next(i));
    for (u16 i = 0; i < std::size(tail.calibration23To27); ++i)
        tail.calibration23To27[i] = device.value(calibrationValues.next(13 + i));
    return tail;
}

// The sections start out as zeros and are filled by the table, which works on the bytes of the
// whole record. That is why its upload offsets count from the start of the record and not from the
// sections.
u32 CsuCoriolisApp::GetConfigRecord(Bytes to)
{
    SuCoriolisConfigRecord record{.head = BuildConfigRecord(), .sections = {}, .inputRanges = GetPrimaryInputRanges()};
    // Changes only the copy in the record; the method in the configuration stays as it is.
    record.inputRanges.method = static_cast<CalcMethod>(recordedMethod);
    SectionFields().show(*this, writableBytesOf(record));
    return static_cast<u32>(store(to, record));
}

/// The sections that follow the head of the record and the whole of the base's download. The interface app's
/// settings go to its registers, when it is there.
const ConfigFields<CsuCoriolisApp>& CsuCoriolisApp::SectionFields()
{
    using S = SuCoriolisSections;
    using I = CoriolisInterfaceSection;
    using Run = CsuCoriolisApp;
    // The same sections lie at two places: 272 bytes into the record, and 231 bytes into the
    // download, behind the base's part. Each field derives both of its offsets from this pair.
    const SectionAt sections{offsetof(SuCoriolisConfigRecord, sections), sizeof(Aga7ConfigDownload)};
    const SectionAt interface = sectionIn(sections, &S::interface);
    // The inner functions capture the register by value, since the table outlives this call. They
    // get the run as an argument, so one table can serve any instance.
    const auto word = [interface](u16 I::*member, AppRegister item) {
        return computed<u16, Run>(
            in(interface, member), [item](const Run& run) { return run.Device().word(item); },
            [item](Run& run, u16 value) { run.Device().setWord(item, value); });
    };
    const auto value = [interface](float I::*member, AppRegister item) {
        return computed<float, Run>(
            in(interface, member), [item](const Run& run) { return run.Device().value(item); },
            [item](Run& run, float number) { run.Device().setValue(item, number); });
    };
    // An array element has no member pointer of its own, so its offsets are worked out by hand.
    // The first word lies at 289 in the record and 248 in the download, the second 2 bytes
    // further, at 291 and 250.
    const auto spareWord = [interface](size_t i, AppRegister item) {
        const FieldAt first = in(interface, &I::spareWords);
        return computed<u16, Run>(
            {*first.upload + i * sizeof(u16), *first.download + i * sizeof(u16)},
            [item](const Run& run) { return run.Device().word(item); },
            [item](Run& run, u16 number) { run.Device().setWord(item, number); });
    };

    // Built once, on the first call. A further setting needs its member in SuCoriolisSections and
    // its entry here, and it changes the sizes that the header checks.
    static const ConfigFields<CsuCoriolisApp> fields{
        field<Run>(in(sections, &S::heatingValueByMass), heatingValueBasis,
                   place(&CsuCoriolisApp::su_)[&SuCoriolisSettings::heatingValueByMass]),
        word(&I::serialLink, CoriolisRegister::useSerialLink),
        value(&I::calibrationPressure, CoriolisRegister::calibrationPressure),
        value(&I::pressureEffect, CoriolisRegister::pressureEffect),
        value(&I::interfaceValue4, CoriolisRegister::spareValue4),
        word(&I::engineeringUnits, CoriolisRegister::usUnits),
        spareWord(0, CoriolisRegister::spareWord1),
        spareWord(1, CoriolisRegister::spareWord2),
        word(&I::fixedOnError, CoriolisRegister::fixedOnError),
        word(&I::errorLimit, CoriolisRegister::errorLimit),
        value(&I::fixedMassFlowRate, CoriolisRegister::fixedMassFlowRate),
        computed<KFactorSection, Run>(
            in(sections, &S::kFactors), [](const Run& run) { return run.su_.kFactors.FillKFactorSection(); },
            [](Run& run, const KFactorSection& section) { ApplyMultiKFactorRecord(run, section); }),
        section<Run>(SubstitutionFields(sectionIn(sections, &S::substitution), firstErrorLimit)),
    };
    return fields;
}

u32 CsuCoriolisApp::ApplyExtraConfig(ConstBytes record)
{
    // A download of 376 bytes is refused whole, before any field is applied. A longer one is
    // accepted, and the result tells that 377 bytes of it were used, the base's part included.
    if (record.size() < suCoriolisDownloadSize)
        return 0;
    SectionFields().apply(*this, record);
    return suCoriolisDownloadSize;
}

} // namespace qd
