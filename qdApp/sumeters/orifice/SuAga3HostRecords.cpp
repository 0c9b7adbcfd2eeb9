/*
 * Builds and applies the records that hosts exchange with an orifice run. The methods of 1992 and
 * 2012 share one layout, while ISO 5167-2 has a longer one with a section for the taps. Reading
 * follows the configured method, a download the method it carries. Both go through the same tables
 * of fields, so a setting has its two positions in one place.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/orifice/SuAga3App.h"

namespace qd {
namespace {

struct [[gnu::packed]] Aga3Sections {
    MethodSection1992 method;
    SuDpSection inputs;
};
// Hosts address these records by byte, so a section that grows must stop the build.
static_assert(sizeof(Aga3ConfigRecord<Aga3Sections>) == 488 && sizeof(Aga3ConfigDownload<Aga3Sections>) == 297);

using IsoDownload = Aga3ConfigDownload<IsoDownloadSections>;
static_assert(sizeof(Aga3ConfigRecord<IsoRecordSections>) == 503 && sizeof(IsoDownload) == 310);

constexpr RecordFormat currentDataFormat{sizeof(SuDpCurrentDataRecord), 1};
// The last number is larger than the shortest download that ApplyConfigDownload accepts: 427
// against 297 here, and 442 against 310 for ISO.
constexpr HostRecordFormats aga3Formats{currentDataFormat, {sizeof(Aga3ConfigRecord<Aga3Sections>), 2}, 427};
constexpr HostRecordFormats isoFormats{currentDataFormat, {sizeof(Aga3ConfigRecord<IsoRecordSections>), 4}, 442};

} // namespace

HostRecordFormats CsuAga3App::RecordFormats() const
{
    return UsesIso5167() ? isoFormats : aga3Formats;
}

std::optional<SuDescriptorLayout> CsuAga3App::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    // The method of 2012 changes only the format codes; the sizes below are the same for all
    // methods.
    const bool of2012 = is2012Method(config_.calc.method);
    const u16 valuesFormat = of2012 ? 51 : 42;
    const u16 configurationFormat = of2012 ? 57 : 55;
    return SuDescriptorLayout{.currentDataExtensionFormat = valuesFormat,
                              .configurationExtensionFormat = configurationFormat,
                              .extensionFormats = {.event = 0, .daily = valuesFormat, .log = valuesFormat},
                              .currentDataExtensionSize = sizeof(SuCurrentValues) + sizeof(CalcMethodGroup),
                              .configurationExtensionSize =
                                  sizeof(SuDpSection) + sizeof(InputRangeArea) + sizeof(DensitySection),
                              .host = su_.host};
}

u32 CsuAga3App::ReadCurrentDataRecord(Bytes to)
{
    // The method group follows the current data, which is why DescriptorLayout counts it in the
    // size of the extension.
    return static_cast<u32>(store(to, SuDpCurrentDataRecord{BuildCurrentData(), GetCalcMethodGroup(0)}));
}

const CsuAga3App::RecordTables& CsuAga3App::Aga3Tables()
{
    using Record = Aga3ConfigRecord<Aga3Sections>;
    using Download = Aga3ConfigDownload<Aga3Sections>;
    // Both offsets are taken from the packed structs, first the record's and then the download's,
    // so a moved section carries its fields along.
    static const RecordTables tables{
        DpSectionFields({offsetof(Record, sections.inputs), offsetof(Download, sections.inputs)}), std::nullopt};
    return tables;
}

const CsuAga3App::RecordTables& CsuAga3App::IsoTables()
{
    using Record = Aga3ConfigRecord<IsoRecordSections>;
    static const RecordTables tables{
        DpSectionFields({offsetof(Record, sections.inputs), offsetof(IsoDownload, sections.inputs)}),
        TapSectionFields({offsetof(Record, sections.taps.section), offsetof(IsoDownload, sections.taps)})};
    return tables;
}

u32 CsuAga3App::ReadConfigRecord(Bytes to)
{
    // Works on its own copy of the record, which the tables fill through the byte view before it
    // is stored.
    const auto showAll = [this, to](auto record, const RecordTables& tables) {
        const Bytes bytes = writableBytesOf(record);
        ConfigFields1992().show(*this, bytes);
        if (tables.taps)
            tables.taps->show(*this, bytes);
        tables.dp.show(*this, bytes);
        return static_cast<u32>(store(to, record));
    };
    // Each record type goes with the table made from its own offsets; a mixed pair would write
    // fields in the wrong places.
    if (UsesIso5167())
        return showAll(ConfigRecordOf<IsoRecordSections>(), IsoTables());
    return showAll(ConfigRecordOf<Aga3Sections>(), Aga3Tables());
}

u32 CsuAga3App::ApplyConfigDownload(ConstBytes record)
{
    const auto method = load<CalcMethod>(record, offsetof(TubeConfigDownload, method));
    const bool isIso = method == CalcMethod::Iso5167;
    // Refuses an unknown method or a short record before any setting is touched. The ISO layout
    // needs 310 bytes, the other 297, and extra bytes are allowed.
    if (!Calculates(method) || record.size() < (isIso ? sizeof(IsoDownload) : sizeof(Aga3ConfigDownload<Aga3Sections>)))
        return 0;

    const RecordTables& tables = isIso ? IsoTables() : Aga3Tables();
    tables.dp.apply(*this, record);
    ConfigFields1992().apply(*this, record);
    if (tables.taps)
        tables.taps->apply(*this, record);
    CommonFields().apply(*this, record);
    return 1;
}

} // namespace qd
