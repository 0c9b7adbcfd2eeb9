#include "measurement/ConfigRecords.h"
#include "sumeters/nozzle/SuNozzleApp.h"

namespace qd {
namespace {

/// After the inputs of a nozzle's record: how it takes water and steam.
struct [[gnu::packed]] WaterSection {
    u8 volumeAtBase;
    u8 waterOrSteam;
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

template <class Taps>
struct [[gnu::packed]] IsoSections {
    MethodSection1992 method;
    Taps taps;
    SuDpSection inputs;
};
using IsoRecordSections = IsoSections<DescribedTapSection>;
using IsoDownload = Aga3ConfigDownload<IsoSections<TapSection>>;
using NozzleDownload = Aga3ConfigDownload<NozzleSections>;

constexpr RecordFormat currentDataFormat{sizeof(SuDpCurrentData), 1};
constexpr HostRecordFormats nozzleFormats{
    currentDataFormat, {sizeof(Aga3ConfigRecord<NozzleSections>), 2}, sizeof(Aga3ConfigRecord<NozzleSections>) + 62};
constexpr HostRecordFormats isoFormats{currentDataFormat,
                                       {sizeof(Aga3ConfigRecord<IsoRecordSections>), 4},
                                       sizeof(Aga3ConfigRecord<IsoRecordSections>) + 62};

constexpr u16 descriptorFormat = 42;

} // namespace

ConfigFields<CsuNozzleApp> CsuNozzleApp::WaterFields(SectionAt at)
{
    using W = WaterSection;
    using S = NozzleSettings;
    using Run = CsuNozzleApp;
    const auto nozzle = place(&CsuNozzleApp::nozzle_);
    const auto choice = [](const Run&, u8 value) { return value <= 1; };
    return {
        field<Run>(in(at, &W::volumeAtBase), {31, 3}, nozzle[&S::volumeAtBase]).when<u8>(choice),
        field<Run>(in(at, &W::waterOrSteam), {31, 4}, nozzle[&S::waterOrSteam]).when<u8>(choice),
        field<Run>(in(at, &W::useFixedWaterDensity), {31, 5}, nozzle[&S::useFixedWaterDensity]),
        field<Run>(in(at, &W::fixedWaterDensityOnError), {31, 6}, nozzle[&S::fixedWaterDensityOnError]),
        field<Run>(in(at, &W::calculateWaterViscosity), {31, 7}, nozzle[&S::calculateWaterViscosity]),
    };
}

struct NozzleRecordTables {
    ConfigFields<SuDpMeterRun> dp;
    std::optional<ConfigFields<SuDpMeterRun>> taps;
    std::optional<ConfigFields<CsuNozzleApp>> water; ///< of the nozzle alone
};

const NozzleRecordTables& CsuNozzleApp::Tables(bool iso)
{
    using Record = Aga3ConfigRecord<NozzleSections>;
    using IsoRecord = Aga3ConfigRecord<IsoRecordSections>;
    static const NozzleRecordTables nozzle{
        DpSectionFields({offsetof(Record, sections.inputs), offsetof(NozzleDownload, sections.inputs)}), std::nullopt,
        WaterFields({offsetof(Record, sections.water), offsetof(NozzleDownload, sections.water)})};
    static const NozzleRecordTables isoTables{
        DpSectionFields({offsetof(IsoRecord, sections.inputs), offsetof(IsoDownload, sections.inputs)}),
        TapSectionFields({offsetof(IsoRecord, sections.taps.section), offsetof(IsoDownload, sections.taps)}),
        std::nullopt};
    return iso ? isoTables : nozzle;
}

HostRecordFormats CsuNozzleApp::RecordFormats() const
{
    return UsesIso5167() ? isoFormats : nozzleFormats;
}

std::optional<SuDescriptorLayout> CsuNozzleApp::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    return SuDescriptorLayout{.currentDataExtensionFormat = descriptorFormat,
                              .configurationExtensionFormat = descriptorFormat,
                              .extensionFormats = {.event = 0, .daily = descriptorFormat, .log = descriptorFormat},
                              .currentDataExtensionSize = sizeof(SuCurrentValues),
                              .configurationExtensionSize =
                                  sizeof(SuDpSection) + sizeof(InputRangeArea) + sizeof(DensitySection),
                              .host = su_.host};
}

u32 CsuNozzleApp::ReadCurrentDataRecord(Bytes to)
{
    return static_cast<u32>(store(to, BuildCurrentData()));
}

u32 CsuNozzleApp::ReadConfigRecord(Bytes to)
{
    const auto showAll = [this, to](auto record, const NozzleRecordTables& tables) {
        const Bytes bytes = writableBytesOf(record);
        ConfigFields1992().show(*this, bytes);
        if (tables.taps)
            tables.taps->show(*this, bytes);
        tables.dp.show(*this, bytes);
        if (tables.water)
            tables.water->show(*this, bytes);
        return static_cast<u32>(store(to, record));
    };
    if (UsesIso5167())
        return showAll(ConfigRecordOf<IsoRecordSections>(), Tables(true));
    return showAll(ConfigRecordOf<NozzleSections>(), Tables(false));
}

u32 CsuNozzleApp::ApplyConfigDownload(ConstBytes record)
{
    const auto method = load<CalcMethod>(record, offsetof(TubeConfigDownload, method));
    const bool isIso = method == CalcMethod::Iso5167;
    if (!Calculates(method) || record.size() < (isIso ? sizeof(IsoDownload) : sizeof(NozzleDownload)))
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
