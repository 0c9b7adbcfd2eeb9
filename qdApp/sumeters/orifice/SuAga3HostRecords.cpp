#include "sumeters/orifice/SuAga3App.h"

namespace qd {
namespace {

struct [[gnu::packed]] CurrentDataRecord {
    SuDpCurrentData common;
    CalcMethodGroup methodGroup;
};
static_assert(sizeof(CurrentDataRecord) == 253);

struct [[gnu::packed]] Aga3Sections {
    MethodSection1992 method;
    SuDpSection inputs;
};
static_assert(sizeof(Aga3ConfigRecord<Aga3Sections>) == 488 && sizeof(Aga3ConfigDownload<Aga3Sections>) == 297);

template <class Taps>
struct [[gnu::packed]] IsoSections {
    MethodSection1992 method;
    Taps taps;
    SuDpSection inputs;
};
using IsoRecordSections = IsoSections<DescribedTapSection>;
using IsoDownload = Aga3ConfigDownload<IsoSections<TapSection>>;
static_assert(sizeof(Aga3ConfigRecord<IsoRecordSections>) == 503 && sizeof(IsoDownload) == 310);

constexpr RecordFormat currentDataFormat{sizeof(CurrentDataRecord), 1};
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
    return static_cast<u32>(store(to, CurrentDataRecord{BuildCurrentData(), GetCalcMethodGroup(0)}));
}

u32 CsuAga3App::ReadConfigRecord(Bytes to)
{
    if (UsesIso5167())
        return StoreConfigRecord(
            to, IsoRecordSections{FillConfigRecord1992(), {.section = FillTapSection()}, FillDpSection()});
    return StoreConfigRecord(to, Aga3Sections{FillConfigRecord1992(), FillDpSection()});
}

u32 CsuAga3App::ApplyConfigDownload(ConstBytes record)
{
    const auto aga3 = load<Aga3ConfigDownload<Aga3Sections>>(record);
    const auto iso = load<IsoDownload>(record);
    const bool isIso = aga3.head.method == CalcMethod::Iso5167;
    if (!Calculates(aga3.head.method) || record.size() < (isIso ? sizeof iso : sizeof aga3))
        return 0;

    ApplyDpSection(isIso ? iso.sections.inputs : aga3.sections.inputs);
    ApplyConfigRecord1992(aga3.head, aga3.sections.method);
    if (isIso)
        ApplyTapSection(iso.sections.taps);
    ApplyCommonDownload(aga3.head);
    return 1;
}

} // namespace qd
