/*
 * Packs the linear gas run's live values and settings into fixed-size host records, and applies
 * the settings a host sends back. Each record starts with the head built by the base run, with
 * this run's own members behind it. One field table, SectionFields, serves both directions:
 * GetConfigRecord shows the settings through it and ApplyExtraConfig writes them, so a field added
 * there works both ways.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/linear/SuAga7App.h"

namespace qd {

HostRecordFormats CsuAga7App::RecordFormats() const
{
    constexpr u8 format = 2;
    return {{sizeof(SuAga7CurrentDataRecord), format}, {sizeof(SuAga7ConfigRecord), format}, suAga7DownloadSize};
}

std::optional<SuDescriptorLayout> CsuAga7App::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    // Each extension size is the whole record less the base's head, so a member added to a record
    // is counted here without an edit. Daily and log records share format 46 with the current
    // data.
    return SuDescriptorLayout{.currentDataExtensionFormat = 46,
                              .configurationExtensionFormat = 60,
                              .extensionFormats = {.event = 0, .daily = 46, .log = 46},
                              .currentDataExtensionSize = sizeof(SuAga7CurrentDataRecord) - sizeof(Aga7CurrentDataHead),
                              .configurationExtensionSize = sizeof(SuAga7ConfigRecord) - sizeof(Aga7ConfigHead),
                              .host = su_.host};
}

u32 CsuAga7App::GetCurrentDataRecord(Bytes to)
{
    const AmountFactors& toTotal = factors_.logToTotal;
    const SuTotals& totals = state_.totals;
    const Unit hourly = withTimeBase(unitOf(GetUnitsRow(SuRow::periodVolume)), UnitFlag::perHour);

    Aga7CurrentDataHead head = BuildCurrentDataRecord();
    // The base's rate is taken as hourly in the unit of the period volume row, so the conversion
    // names that unit with the per-hour flag and not the row's own time base.
    head.periodRate = ConvertToRow(head.periodRate, UnitClass::Volume, hourly, SuRow::shownRate);
    head.liveUncorrectedRate = ReadRateRegisterB(data_.calc.uncorrectedRate);
    // Yesterday's amounts are held in log units and go out in total units: with a factor of 0.001,
    // 2500 becomes 2.5. The accumulated ones below are sent without a factor.
    head.yesterdayVolume = static_cast<float>(head.yesterdayVolume * toTotal.volume);
    head.yesterdayUncorrectedVolume = static_cast<float>(head.yesterdayUncorrectedVolume * toTotal.volume);

    const SuAga7CurrentDataRecord record{.head = head,
                                         .periodMass = static_cast<float>(totals.periodMass),
                                         .periodEnergy =
                                             static_cast<float>(PeriodEnergy(head.periodVolume, totals.periodMass)),
                                         .pulseRate = AveragePulseRate(),
                                         .baseDensity = state_.baseDensity,
                                         .flowingDensity = state_.flowingDensity,
                                         .baseZ = state_.baseZ,
                                         .flowingZ = state_.flowingZ,
                                         .tableKFactor = su_.kFactors.currentKFactor,
                                         .accumulatedMass = static_cast<float>(totals.accumulatedMass),
                                         .accumulatedEnergy = static_cast<float>(data_.calc.accumulatedEnergy),
                                         .yesterdayMass = static_cast<float>(totals.lastDayMass * toTotal.mass),
                                         .yesterdayEnergy = static_cast<float>(totals.lastDayEnergy * toTotal.energy),
                                         .kFactor = settings_.kFactor,
                                         .barometricPressure = config_.calc.barometricPressure,
                                         .methodGroup = GetCalcMethodGroup(aga7MethodSection)};
    return static_cast<u32>(store(to, record));
}

u32 CsuAga7App::GetConfigRecord(Bytes to)
{
    SuAga7ConfigRecord record{.head = BuildConfigRecord(),
                              .sections = {},
                              .inputRanges = GetPrimaryInputRanges(),
                              .densities = GetDensityAndGasFactorSettings()};
    SectionFields().show(*this, writableBytesOf(record));
    return static_cast<u32>(store(to, record));
}

/// The sections that follow the head of the record and the whole of the base's download.
const ConfigFields<CsuAga7App>& CsuAga7App::SectionFields()
{
    using S = SuAga7Sections;
    using Run = CsuAga7App;
    // The same sections lie at two offsets, behind the head in a record and behind the base's part
    // in a download; each field is placed relative to both.
    const SectionAt sections{offsetof(SuAga7ConfigRecord, sections), sizeof(Aga7ConfigDownload)};

    // Built once and shared by all runs, so an entry gets the run as an argument and must not
    // capture this.
    static const ConfigFields<CsuAga7App> fields{
        field<Run>(in(sections, &S::heatingValueByMass), heatingValueBasis,
                   place(&CsuAga7App::su_)[&SuAga7Settings::heatingValueByMass]),
        computed<KFactorSection, Run>(
            in(sections, &S::kFactors), [](const Run& run) { return run.su_.kFactors.FillKFactorSection(); },
            [](Run& run, const KFactorSection& section) { ApplyMultiKFactorRecord(run, section); }),
        section<Run>(SubstitutionFields(sectionIn(sections, &S::substitution), firstErrorLimit)),
    };
    return fields;
}

u32 CsuAga7App::ApplyExtraConfig(ConstBytes record)
{
    // A download of 348 bytes is refused before any setting is touched; 349 or more are accepted,
    // and the bytes past 349 are ignored.
    if (record.size() < suAga7DownloadSize)
        return 0;
    SectionFields().apply(*this, record);
    return suAga7DownloadSize;
}

} // namespace qd
