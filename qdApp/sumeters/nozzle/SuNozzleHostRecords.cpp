/*
 * Lays out the records that hosts exchange with a nozzle run and moves settings in and out of
 * them. Packed structs fix the byte positions, and the tables of fields tie those positions to
 * settings. Reading picks the layout by the configured method, a download by the method it carries
 * itself. The log, daily and units block records are cut here to the nozzle's shorter form.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/nozzle/SuNozzleApp.h"

namespace qd {
namespace {

/// After the inputs of a nozzle's record: how it takes water and steam.
struct [[gnu::packed]] WaterSection {
    u8 volumeAtBase;
    u8 waterOrSteam;
    // Not mapped by WaterFields: zero in a record that is read, ignored in a download.
    u8 spare[2];
    u8 useFixedWaterDensity;
    u8 fixedWaterDensityOnError;
    u8 calculateWaterViscosity;
};

struct [[gnu::packed]] NozzleSections {
    MethodSection1992 method;
    SuDpSection inputs;
    WaterSection water;
};
/// Under ISO 5167-2 the water choices are not exchanged, but their room is kept in both records.
struct [[gnu::packed]] IsoNozzleRecordSections {
    IsoRecordSections iso;
    // Keeps the ISO configuration extension as long as the nozzle's, so DescriptorLayout can give
    // one size for both methods.
    u8 spare[sizeof(WaterSection)];
};
struct [[gnu::packed]] IsoNozzleDownloadSections {
    IsoDownloadSections iso;
    u8 spare[sizeof(WaterSection)];
    u8 unchecked[2]; ///< a download may end before these
};

/// The nozzle's configuration record ends with its own sections: it carries no input ranges or densities.
template <class Sections>
struct [[gnu::packed]] NozzleConfigRecord {
    TubeConfigRecord head;
    Sections sections;
};
using NozzleRecord = NozzleConfigRecord<NozzleSections>;
using IsoRecord = NozzleConfigRecord<IsoNozzleRecordSections>;
using NozzleDownload = Aga3ConfigDownload<NozzleSections>;
using IsoDownload = Aga3ConfigDownload<IsoNozzleDownloadSections>;
// The offsets are what hosts rely on. The water section is 7 bytes long and closes both layouts:
// 358 + 7 = 365 and 297 + 7 = 304.
static_assert(sizeof(NozzleRecord) == 365 && offsetof(NozzleRecord, sections.water) == 358);
static_assert(sizeof(IsoRecord) == 380 && offsetof(IsoRecord, sections.iso.inputs) == 333);
static_assert(sizeof(NozzleDownload) == 304 && offsetof(NozzleDownload, sections.water) == 297);
static_assert(sizeof(IsoDownload) == 319 && offsetof(IsoDownload, sections.iso.inputs) == 270);
// 319 less the 2 unchecked bytes: 317.
constexpr size_t shortestIsoDownload = offsetof(IsoDownload, sections.unchecked);

constexpr RecordFormat currentDataFormat{sizeof(SuDpCurrentData), 1};
constexpr HostRecordFormats nozzleFormats{currentDataFormat, {sizeof(NozzleRecord), 2}, sizeof(NozzleDownload)};
constexpr HostRecordFormats isoFormats{currentDataFormat, {sizeof(IsoRecord), 4}, sizeof(IsoDownload)};

/// The layout code of the extensions of the records that hosts read.
constexpr u16 extensionFormat = 28;
/// The log and daily records end before the meter's own value of `SuRecordValues`.
constexpr u16 recordValuesSize = sizeof(SuRecordValues) - sizeof(float);

/// Array 80: the base's descriptor up to where the units begin.
constexpr size_t descriptorHeadSize = 139;
// Packing matters here: the head has an odd length, 139, and the units must follow it without
// padding.
struct [[gnu::packed]] NozzleArchiveDescriptor {
    u8 head[descriptorHeadSize];
    SuUnitsSection units;
};
static_assert(sizeof(NozzleArchiveDescriptor) == 481);

} // namespace

// Ties each byte of the section to its register in array 31 and to its setting. The argument holds
// the section's offset in the record and in the download, so one list serves both directions. The
// register numbers must agree with those in NozzleRegisterTables::options.
ConfigFields<CsuNozzleApp> CsuNozzleApp::WaterFields(SectionAt at)
{
    using W = WaterSection;
    using S = NozzleSettings;
    using Run = CsuNozzleApp;
    const auto nozzle = place(&CsuNozzleApp::nozzle_);
    // Only the first two fields are held to 0 or 1. The other three are flags, where any value but
    // 0 counts as on.
    const auto choice = [](const Run&, u8 value) { return value <= 1; };
    return {
        field<Run>(in(at, &W::volumeAtBase), {31, 3}, nozzle[&S::volumeAtBase]).when<u8>(choice),
        field<Run>(in(at, &W::waterOrSteam), {31, 4}, nozzle[&S::waterOrSteam]).when<u8>(choice),
        field<Run>(in(at, &W::useFixedWaterDensity), {31, 5}, nozzle[&S::useFixedWaterDensity]),
        field<Run>(in(at, &W::fixedWaterDensityOnError), {31, 6}, nozzle[&S::fixedWaterDensityOnError]),
        field<Run>(in(at, &W::calculateWaterViscosity), {31, 7}, nozzle[&S::calculateWaterViscosity]),
    };
}

// The parts that differ between the layouts: taps are present under ISO 5167-2 only, water under
// the nozzle's method only.
struct NozzleRecordTables {
    ConfigFields<SuDpMeterRun> dp;
    std::optional<ConfigFields<SuDpMeterRun>> taps;
    std::optional<ConfigFields<CsuNozzleApp>> water; ///< of the nozzle alone
};

const NozzleRecordTables& CsuNozzleApp::Tables(bool iso)
{
    // Built on the first call and shared by all nozzle runs, so nothing in it may depend on one
    // run's settings.
    static const NozzleRecordTables nozzle{
        DpSectionFields({offsetof(NozzleRecord, sections.inputs), offsetof(NozzleDownload, sections.inputs)}),
        std::nullopt, WaterFields({offsetof(NozzleRecord, sections.water), offsetof(NozzleDownload, sections.water)})};
    static const NozzleRecordTables isoTables{
        DpSectionFields({offsetof(IsoRecord, sections.iso.inputs), offsetof(IsoDownload, sections.iso.inputs)}),
        TapSectionFields({offsetof(IsoRecord, sections.iso.taps.section), offsetof(IsoDownload, sections.iso.taps)}),
        std::nullopt};
    return iso ? isoTables : nozzle;
}

HostRecordFormats CsuNozzleApp::RecordFormats() const
{
    return UsesIso5167() ? isoFormats : nozzleFormats;
}

std::optional<SuDescriptorLayout> CsuNozzleApp::DescriptorLayout() const
{
    // A configured method that the run does not calculate has no layout to describe.
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    return SuDescriptorLayout{.currentDataExtensionFormat = extensionFormat,
                              .configurationExtensionFormat = extensionFormat,
                              .extensionFormats = {.event = 0, .daily = extensionFormat, .log = extensionFormat},
                              .currentDataExtensionSize = sizeof(SuCurrentValues),
                              .configurationExtensionSize = sizeof(SuDpSection) + sizeof(WaterSection),
                              .host = su_.host};
}

u32 CsuNozzleApp::ReadUnitsBlockRecord(Bytes to)
{
    SuArchiveDescriptor full{};
    if (ReadArchiveDescriptor(writableBytesOf(full)) == 0)
        return 0;
    // The length and sizes must be corrected before the head is copied below, or the record would
    // announce the base's longer ones.
    full.head.length = sizeof(NozzleArchiveDescriptor);
    full.head.extensionSizes.daily = full.head.extensionSizes.log = recordValuesSize;

    NozzleArchiveDescriptor record{};
    std::copy_n(reinterpret_cast<const u8*>(&full.head), descriptorHeadSize, record.head);
    record.units = full.units;
    return static_cast<u32>(store(to, record));
}

void CsuNozzleApp::CutRecordsToSize()
{
    // The size of one float, 4 bytes. The sizes below are set from constants rather than reduced
    // in place, so a second call would not cut again.
    constexpr u16 cut = sizeof(SuRecordValues) - recordValuesSize;
    logFormat_.size = suLogRecordSize - cut;
    dailyFormat_.size = suDailyRecordSize - cut;
}

u32 CsuNozzleApp::ReadCurrentDataRecord(Bytes to)
{
    return static_cast<u32>(store(to, BuildCurrentData()));
}

u32 CsuNozzleApp::ReadConfigRecord(Bytes to)
{
    const auto showAll = [this, to](auto record, const NozzleRecordTables& tables) {
        // A view of the lambda's own copy of the record: the fields write through it, and store
        // then sends that copy.
        const Bytes bytes = writableBytesOf(record);
        ConfigFields1992().show(*this, bytes);
        if (tables.taps)
            tables.taps->show(*this, bytes);
        tables.dp.show(*this, bytes);
        if (tables.water)
            tables.water->show(*this, bytes);
        return static_cast<u32>(store(to, record));
    };
    // The type of the record chosen here must match its table, since the table's offsets were
    // taken from that type.
    if (UsesIso5167())
        return showAll(IsoRecord{BuildConfigRecord(), {}}, Tables(true));
    return showAll(NozzleRecord{BuildConfigRecord(), {}}, Tables(false));
}

u32 CsuNozzleApp::ApplyConfigDownload(ConstBytes record)
{
    // The layout follows the method in the download, not the configured one, because the download
    // may be what changes it.
    const auto method = load<CalcMethod>(record, offsetof(TubeConfigDownload, method));
    const bool isIso = method == CalcMethod::Iso5167;
    // Nothing is applied before this test passes, so a refused download leaves the settings as
    // they were. An ISO download needs 317 bytes, the nozzle's own 304; a longer one is accepted.
    if (!Calculates(method) || record.size() < (isIso ? shortestIsoDownload : sizeof(NozzleDownload)))
        return 0;

    const NozzleRecordTables& tables = Tables(isIso);
    tables.dp.apply(*this, record);
    if (tables.water)
        tables.water->apply(*this, record);
    ConfigFields1992().apply(*this, record);
    if (tables.taps)
        tables.taps->apply(*this, record);
    CommonFields().apply(*this, record);
    return 1;
}

} // namespace qd
