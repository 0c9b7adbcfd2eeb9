/*
 * Builds the records that hosts read from a NIST14 run and applies the configuration they send.
 * Tables of fields tie a place in the configuration record and one in the download to a register
 * and a member of the run, so the same table serves `show` and `apply`. `Calculates` decides
 * whether a run shows its full records or little more than the common head. To hosts the run
 * passes as one of the method of 1992, and the format codes and the values after the common data
 * tell it apart.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/nist14/Nist14Registers.h"
#include "sumeters/nist14/SuNist14App.h"

namespace qd {
namespace {

using Nist14Record = Aga3ConfigRecord<Nist14Sections>;
using Nist14Download = Aga3ConfigDownload<Nist14Sections>;
// The three bytes of the NIST section end the download (297 + 3 = 300), but in the record they lie
// at 358 to 360 with 130 more bytes behind them. A change to a section before them moves both
// offsets.
static_assert(sizeof(Nist14Record) == 491 && sizeof(Nist14Download) == 300);
static_assert(offsetof(Nist14Record, sections.nist) == 358 && offsetof(Nist14Download, sections.nist) == 297);

constexpr u16 downloadRoom = 430;
constexpr HostRecordFormats formats{{sizeof(Nist14CurrentData), 1}, {sizeof(Nist14Record), 2}, downloadRoom};

constexpr SectionAt nistSection{offsetof(Nist14Record, sections.nist), offsetof(Nist14Download, sections.nist)};

} // namespace

HostRecordFormats CsuNist14App::RecordFormats() const
{
    return formats;
}

/// Hosts tell the liquid's records from the gas's by their format codes.
std::optional<SuDescriptorLayout> CsuNist14App::DescriptorLayout() const
{
    if (!Calculates(config_.calc.method))
        return std::nullopt;
    const u16 format = config_.calc.method == CalcMethod::Nist14Liquid ? 'D' : '=';
    return SuDescriptorLayout{.currentDataExtensionFormat = format,
                              .configurationExtensionFormat = format,
                              .extensionFormats = {.event = 0, .daily = format, .log = format},
                              .currentDataExtensionSize =
                                  sizeof(Nist14CurrentData) - sizeof(SuDpCurrentData) + sizeof(SuCurrentValues),
                              .configurationExtensionSize = sizeof(SuDpSection) + sizeof(Nist14Section) +
                                                            sizeof(InputRangeArea) + sizeof(DensitySection),
                              .host = su_.host};
}

/// The records are those of the method of 1992, whichever of the three the run measures by.
TubeArchiveDescriptor CsuNist14App::BuildArchiveDescriptor()
{
    // The base class fills the descriptor from the run's real method, so the method can only be
    // replaced afterwards.
    TubeArchiveDescriptor descriptor = SuDpMeterRun::BuildArchiveDescriptor();
    descriptor.method = CalcMethod::Aga3_1992;
    return descriptor;
}

u32 CsuNist14App::ReadCurrentDataRecord(Bytes to)
{
    return static_cast<u32>(store(to, Nist14CurrentData{.common = BuildCurrentData(),
                                                        .specificHeatRatio = calc_.specificHeatRatio,
                                                        .viscosity = calc_.viscosity,
                                                        .fluidKind = nist_.fluidKind,
                                                        .methodGroup = GetCalcMethodGroup(0)}));
}

const ConfigFields<SuDpMeterRun>& CsuNist14App::DpFields()
{
    // Built on the first call and shared by all runs of both types. It therefore holds offsets and
    // members, never a particular run.
    static const ConfigFields<SuDpMeterRun> fields =
        DpSectionFields({offsetof(Nist14Record, sections.inputs), offsetof(Nist14Download, sections.inputs)});
    return fields;
}

const ConfigFields<CsuNist14App>& CsuNist14App::NistFields()
{
    using S = Nist14Section;
    using enum Nist14Option;
    const auto settings = place(&CsuNist14App::nist_);
    static const ConfigFields<CsuNist14App> fields{
        field<CsuNist14App>(in(nistSection, &S::column), Nist14Register::column, settings[&Nist14Settings::column]),
        flags<CsuNist14App>(Nist14Register::propertyOptions, settings[&Nist14Settings::options],
                            {bit(in(nistSection, &S::engineTransportValues), EngineTransportValues),
                             bit(in(nistSection, &S::lastGoodOnError), LastGoodOnError)}),
    };
    return fields;
}

/// A method that the run does not measure by shows the common head alone.
u32 CsuNist14App::ReadConfigRecord(Bytes to)
{
    // Zeroed first, so that everything after the head reads as zero when the method is not one of
    // the run's.
    Nist14Record record{};
    if (!Calculates(config_.calc.method)) {
        record.head = BuildConfigRecord();
        return static_cast<u32>(store(to, record));
    }
    record = ConfigRecordOf<Nist14Sections>();
    // This must follow the assignment of the whole record, which would otherwise bring the run's
    // own method back.
    record.head.method.value = CalcMethod::Aga3_1992;
    const Bytes bytes = writableBytesOf(record);
    ConfigFields1992().show(*this, bytes);
    DpFields().show(*this, bytes);
    NistFields().show(*this, bytes);
    return static_cast<u32>(store(to, record));
}

u32 CsuNist14App::ApplyConfigDownload(ConstBytes record)
{
    // A short record is refused before any field is applied, so no part of it takes effect: 299
    // bytes return 0, 300 or more are applied.
    if (record.size() < sizeof(Nist14Download))
        return 0;
    DpFields().apply(*this, record);
    ConfigFields1992().apply(*this, record);
    CommonFields().apply(*this, record);
    NistFields().apply(*this, record);
    return 1;
}

} // namespace qd
