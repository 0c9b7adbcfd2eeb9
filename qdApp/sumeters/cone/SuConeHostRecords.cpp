#include "measurement/ConfigRecords.h"
#include "sumeters/cone/SuConeApp.h"

namespace qd {
namespace {

/// The cone's table between the heating-value basis and the fixed values. A download leaves a byte before the
/// points that the record does not have.
template <size_t Gap>
struct [[gnu::packed]] ConeSection {
    u8 heatingValueByMass;
    u8 coneType;
    u8 pointCount;
    u8 gap[Gap];
    ConeCoefficientPoint points[ConeCoefficientTable::capacity];
    SubstitutionSettings substitution;
    u8 fixedDpOnError;
    float fixedDp;
    float dpHighErrorLimit;
    float dpLowErrorLimit;
};
using RecordCone = ConeSection<0>;
using DownloadCone = ConeSection<1>;
static_assert(sizeof(RecordCone) == 170 && sizeof(DownloadCone) == 171);

template <class Cone>
struct [[gnu::packed]] ConeSections {
    MethodSection1992 method;
    Cone cone;
};
template <class Taps, class Cone>
struct [[gnu::packed]] IsoConeSections {
    MethodSection1992 method;
    Taps taps;
    Cone cone;
};

using ConeRecord = Aga3ConfigRecord<ConeSections<RecordCone>>;
using IsoRecord = Aga3ConfigRecord<IsoConeSections<DescribedTapSection, RecordCone>>;
using ConeDownload = Aga3ConfigDownload<ConeSections<DownloadCone>>;
using IsoDownload = Aga3ConfigDownload<IsoConeSections<TapSection, DownloadCone>>;
static_assert(sizeof(ConeRecord) == 618 && offsetof(ConeRecord, sections.cone.points) == 321);
static_assert(sizeof(IsoRecord) == 633 && offsetof(IsoRecord, sections.cone.points) == 336);
static_assert(sizeof(ConeDownload) == 428 && offsetof(ConeDownload, sections.cone.points) == 261);
static_assert(sizeof(IsoDownload) == 441 && offsetof(IsoDownload, sections.cone.points) == 274);

/// Hosts send the download with room to spare.
constexpr RecordFormat currentDataFormat{sizeof(SuDpCurrentDataRecord), 1};
constexpr HostRecordFormats coneFormats{currentDataFormat, {sizeof(ConeRecord), 2}, 511};
constexpr HostRecordFormats isoFormats{currentDataFormat, {sizeof(IsoRecord), 4}, 526};

constexpr DpSectionRegisters coneRegisters{.heatingValueByMass = {6, 14},
                                           .firstErrorLimit = {7, 117},
                                           .fixedDpOnError = {6, 11},
                                           .fixedDp = {7, 78},
                                           .dpHighErrorLimit = {7, 121},
                                           .dpLowErrorLimit = {7, 122}};
constexpr OwnRegister coneReferenceTemperature{7, 43}, pipeReferenceTemperature{7, 44}, tapType{6, 16};
constexpr OwnRegister coneType{6, 4}, pointCount{6, 5}, firstPoint{7, 81};

/// Where the other runs show their method at the end of the input ranges, hosts of the cone read this code.
constexpr auto methodInInputRanges = static_cast<CalcMethod>(11);

/// The cone's section at `upload` in the record and `download` in the download.
template <class Upload, class Download>
SectionAt coneAt()
{
    return {offsetof(Upload, sections.cone), offsetof(Download, sections.cone)};
}

} // namespace

/// The fixed values follow the table: the common rows of the section see them as if they followed the basis.
CsuConeApp::RecordTables CsuConeApp::MakeTables(SectionAt cone, std::optional<SectionAt> taps)
{
    const auto shift = [](std::optional<size_t> start, size_t by) {
        return start ? std::optional(*start + by) : std::nullopt;
    };
    const size_t recordShift = offsetof(RecordCone, substitution) - offsetof(SuDpSection, substitution);
    const size_t downloadShift = offsetof(DownloadCone, substitution) - offsetof(SuDpSection, substitution);
    const SectionAt rest{shift(cone.upload, recordShift), shift(cone.download, downloadShift)};
    return {DpSectionFields(in(cone, &RecordCone::heatingValueByMass), rest, coneRegisters),
            taps ? std::optional(TapSectionFields(*taps, tapType)) : std::nullopt, cone};
}

const CsuConeApp::RecordTables& CsuConeApp::Tables(bool iso)
{
    static const RecordTables cone = MakeTables(coneAt<ConeRecord, ConeDownload>(), std::nullopt);
    static const RecordTables isoCone =
        MakeTables(coneAt<IsoRecord, IsoDownload>(),
                   SectionAt{offsetof(IsoRecord, sections.taps.section), offsetof(IsoDownload, sections.taps)});
    return iso ? isoCone : cone;
}

bool CsuConeApp::UsesIso5167() const
{
    return config_.calc.method == CalcMethod::Iso5167;
}

HostRecordFormats CsuConeApp::RecordFormats() const
{
    return UsesIso5167() ? isoFormats : coneFormats;
}

const ConfigFields<Caga3App>& CsuConeApp::ConfigFields1992() const
{
    const auto su = place(&CsuConeApp::su_);
    static const ConfigFields<Caga3App> fields =
        Fields1992(su[&SuDpSettings::orificeReferenceTemperature], su[&SuDpSettings::pipeReferenceTemperature],
                   coneReferenceTemperature, pipeReferenceTemperature);
    return fields;
}

/// Hosts of the cone take the completed day's volume as it is kept, in the units of the log period's volume.
u32 CsuConeApp::ReadCurrentDataRecord(Bytes to)
{
    SuDpCurrentDataRecord record{BuildCurrentData(), GetCalcMethodGroup(0)};
    record.common.head.yesterdayVolume = static_cast<float>(data_.calc.lastRecordVolume);
    return static_cast<u32>(store(to, record));
}

/// The table as the record shows it; the section of the download has the same fields one byte further on.
void CsuConeApp::ShowTable(Bytes record, size_t section) const
{
    const ConeCoefficientTable& table = cone_.table;
    store(record.subspan(section + offsetof(RecordCone, coneType), 1), static_cast<u8>(table.coneType));
    store(record.subspan(section + offsetof(RecordCone, pointCount), 1), static_cast<u8>(table.pointCount));
    store(record.subspan(section + offsetof(RecordCone, points), sizeof(table.points)), table.points);
}

u32 CsuConeApp::ReadConfigRecord(Bytes to)
{
    if (!Calculates(config_.calc.method))
        return 0;
    const RecordTables& tables = Tables(UsesIso5167());
    const auto showAll = [&](auto record) {
        record.inputRanges.method = methodInInputRanges;
        const Bytes bytes = writableBytesOf(record);
        ConfigFields1992().show(*this, bytes);
        if (tables.taps)
            tables.taps->show(*this, bytes);
        tables.dp.show(*this, bytes);
        ShowTable(bytes, *tables.cone.upload);
        return static_cast<u32>(store(to, record));
    };
    if (UsesIso5167())
        return showAll(ConfigRecordOf<IsoConeSections<DescribedTapSection, RecordCone>>());
    return showAll(ConfigRecordOf<ConeSections<RecordCone>>());
}

/// Each setting goes through its register, so that it is checked and logged as a write of its own would be. The
/// flow-rate limits are taken once, scaled, with the common fields. The table length goes before the points, so
/// that only the points that it names are taken.
u32 CsuConeApp::ApplyConfigDownload(ConstBytes record)
{
    const auto method = load<CalcMethod>(record, offsetof(TubeConfigDownload, method));
    const bool iso = method == CalcMethod::Iso5167;
    const size_t size = iso ? sizeof(IsoDownload) : sizeof(ConeDownload);
    if (!Calculates(method) || record.size() < size)
        return 0;

    const RecordTables& tables = Tables(iso);
    tables.dp.apply(*this, record);
    ConfigFields1992().apply(*this, record);
    if (tables.taps)
        tables.taps->apply(*this, record);
    CommonFields().apply(*this, record);

    const auto cone = load<DownloadCone>(record, *tables.cone.download);
    WriteRegister(coneType.array, coneType.index, bytesOf(cone.coneType));
    WriteRegister(pointCount.array, pointCount.index, bytesOf(cone.pointCount));
    for (u16 i = 0; i < cone_.table.used().size(); ++i) {
        const auto index = static_cast<u16>(firstPoint.index + 2 * i);
        WriteRegister(firstPoint.array, index, bytesOf(cone.points[i].reynoldsNumber));
        WriteRegister(firstPoint.array, index + 1, bytesOf(cone.points[i].coefficient));
    }
    return static_cast<u32>(size);
}

/// The base's descriptor, with the head of the units section as hosts of the cone read it.
u32 CsuConeApp::ReadConeDescriptor(Bytes to)
{
    if (ReadArchiveDescriptor(to) != sizeof(SuArchiveDescriptor))
        return 0;
    auto descriptor = load<SuArchiveDescriptor>(to);
    const u8 head[10] = {0x96, 0x02, 0, 0, 1, 0, 0x40, 0, 0x40, 0};
    std::copy(std::begin(head), std::end(head), descriptor.units.head);
    return static_cast<u32>(store(to, descriptor));
}

std::optional<SuDescriptorLayout> CsuConeApp::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    constexpr u16 valuesFormat = 48;
    return SuDescriptorLayout{.currentDataExtensionFormat = valuesFormat,
                              .configurationExtensionFormat = 63,
                              .extensionFormats = {.event = 0, .daily = valuesFormat, .log = valuesFormat},
                              .currentDataExtensionSize = sizeof(SuCurrentValues) + sizeof(CalcMethodGroup),
                              .configurationExtensionSize =
                                  sizeof(RecordCone) + sizeof(InputRangeArea) + sizeof(DensitySection),
                              .host = su_.host};
}

} // namespace qd
