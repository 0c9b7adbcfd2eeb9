#include "framework/RegisterTable.h"
#include "measurement/ConfigRecords.h"
#include "sumeters/wedge/SuWedgeApp.h"

namespace qd {
namespace {

struct [[gnu::packed]] CurrentDataRecord {
    SuDpCurrentData common;
    float kd2; ///< of the last period
    CalcMethodGroup methodGroup;
};
static_assert(sizeof(CurrentDataRecord) == 257);

struct [[gnu::packed]] ConfigRecord {
    TubeConfigRecord head;
    MethodSection1992 method;
    SuDpSection inputs;
    InputRangeArea inputRanges;
    WedgeCoefficientBlock wedge;
    DensitySection densities;
};
static_assert(sizeof(ConfigRecord) == 628 && offsetof(ConfigRecord, wedge) == 405);

struct [[gnu::packed]] DownloadSections {
    MethodSection1992 method;
    SuDpSection inputs;
    WedgeCoefficientBlock wedge;
};
using WedgeDownload = Aga3ConfigDownload<DownloadSections>;
static_assert(sizeof(WedgeDownload) == 437 && offsetof(WedgeDownload, sections.wedge) == 297);

/// Hosts send the record with room to spare.
constexpr u16 downloadSize = 567;
constexpr HostRecordFormats formats{{sizeof(CurrentDataRecord), 1}, {sizeof(ConfigRecord), 2}, downloadSize};

/// Hosts know the wedge's records and their extensions by this kind, and the records themselves by 1 and 2.
constexpr u8 hostKind = 64;

/// What follows the orifice family's part of each record.
constexpr u16 currentDataExtensionSize = sizeof(CurrentDataRecord) - offsetof(CurrentDataRecord, common.values);
constexpr u16 configurationExtensionSize = sizeof(ConfigRecord) - offsetof(ConfigRecord, inputs);
static_assert(currentDataExtensionSize == 51 && configurationExtensionSize == 310);

} // namespace

const ConfigFields<SuDpMeterRun>& CsuWedgeGasApp::WedgeDpFields()
{
    static const ConfigFields<SuDpMeterRun> fields =
        DpSectionFields({offsetof(ConfigRecord, inputs), offsetof(WedgeDownload, sections.inputs)});
    return fields;
}

HostRecordFormats CsuWedgeGasApp::RecordFormats() const
{
    return formats;
}

std::optional<SuDescriptorLayout> CsuWedgeGasApp::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    return SuDescriptorLayout{.currentDataExtensionFormat = hostKind,
                              .configurationExtensionFormat = hostKind,
                              .extensionFormats = {.event = hostKind, .daily = hostKind, .log = hostKind},
                              .currentDataExtensionSize = currentDataExtensionSize,
                              .configurationExtensionSize = configurationExtensionSize,
                              .host = su_.host};
}

TubeRecordFormatDescriptor CsuWedgeGasApp::GetRecordFormat(u8 array)
{
    TubeRecordFormatDescriptor descriptor = SuDpMeterRun::GetRecordFormat(array);
    using namespace TubeArray;
    if (array == CurrentData || array == DescribedCurrentData || array == Configuration ||
        array == DescribedConfiguration)
        descriptor.format = hostKind;
    return descriptor;
}

/// The base's descriptor names the records by their own kinds and the method as hosts know the wedge's. Like that
/// of every run in selectable units, it gives its whole length and the count and format of the units rows that
/// follow: without them a host would read the wedge's records in units that it cannot know.
u32 CsuWedgeGasApp::ReadUnitsBlock(Bytes to)
{
    if (ReadArchiveDescriptor(to) != sizeof(SuArchiveDescriptor))
        return 0;
    auto descriptor = load<SuArchiveDescriptor>(to);
    TubeArchiveDescriptor& head = descriptor.head;
    head.currentDataFormat = formats.currentData.code;
    head.configurationFormat = formats.configuration.code;
    head.method = CalcMethod::Aga3_1992;
    return static_cast<u32>(store(to, descriptor));
}

u32 CsuWedgeGasApp::ReadCurrentDataRecord(Bytes to)
{
    const float kd2 = load<float>(bytesOf(wedgeResults_.used), offsetof(WedgeCoefficientBlock, fixedKd2));
    return static_cast<u32>(store(to, CurrentDataRecord{BuildCurrentData(), kd2, GetCalcMethodGroup(0)}));
}

/// The layout is that of the wedge's own method; under another the record is empty.
u32 CsuWedgeGasApp::ReadConfigRecord(Bytes to)
{
    if (!Calculates(config_.calc.method))
        return 0;
    ConfigRecord record{};
    const auto common = ConfigRecordOf<MethodSection1992>();
    record.head = common.head;
    record.inputRanges = common.inputRanges;
    record.densities = common.densities;
    record.wedge = wedge_.coefficients;
    const Bytes bytes = writableBytesOf(record);
    ConfigFields1992().show(*this, bytes);
    WedgeDpFields().show(*this, bytes);
    return static_cast<u32>(store(to, record));
}

/// Each setting goes through its register, so that it is checked and logged as a write of its own would be. The
/// table length goes first, so that only the points that it names are taken.
u32 CsuWedgeGasApp::ApplyConfigDownload(ConstBytes record)
{
    if (record.size() < sizeof(WedgeDownload))
        return 0;
    WedgeDpFields().apply(*this, record);
    ConfigFields1992().apply(*this, record);
    CommonFields().apply(*this, record);

    const auto wedge = load<WedgeCoefficientBlock>(record, offsetof(WedgeDownload, sections.wedge));
    const RegisterMap& map = Registers();
    const auto write = [&](u32 array, u32 index, auto value) { map.write(*this, array, index, bytesOf(value)); };
    write(31, 3, wedge.pointCount);
    write(31, 4, wedge.findMethod);
    write(32, 56, wedge.fixedKd2);
    write(31, 5, wedge.volumeAccumulationMethod);
    write(32, 57, wedge.heightRatio);
    for (u32 i = 0; i < wedge.used().size(); ++i) {
        const ConeCoefficientPoint point = wedge.points[i];
        write(32, 24 + 2 * i, point.reynoldsNumber);
        write(32, 25 + 2 * i, point.coefficient);
    }
    return 1;
}

} // namespace qd
