/*
 * Fills in what runs in selectable units add to log records and the archive descriptor. The
 * period's sums become a block of five floats, the units table becomes the descriptor's tail, and
 * the base's descriptor is changed in place into the head before that tail. The three functions
 * share no state, but they must agree on the packed sizes, because the head states the lengths of
 * the other two parts.
 */
#include "sumeters/SuRecords.h"

namespace qd {

// Barometric pressure is averaged over the whole period, the densities over flowing time only:
// with 600 s of flow in 3600 s, their sums go with 600 and the pressure's with 3600.
SuRecordValues SuRecordValues::of(const SuPeriodGroup& sums, u32 flowSeconds, u32 seconds, float meterValue)
{
    return {.mass = flowSeconds ? static_cast<float>(sums.mass) : 0,
            .barometricPressure = static_cast<float>(perSecond(sums.barometricPressure, seconds)),
            .baseDensity = static_cast<float>(perSecond(sums.baseDensity, flowSeconds)),
            .flowingDensity = static_cast<float>(perSecond(sums.flowingDensity, flowSeconds)),
            .meterValue = flowSeconds ? meterValue : 0};
}

SuUnitsSection SuUnitsSection::of(std::span<const UnitsRow> table, SuHostSettings host, float dayBaseDensity)
{
    SuUnitsSection section{.head = {150, 2, 0, 0, 1, 0, suHostRowCount, 0, suHostRowCount, 0},
                           .hostCode = host.code,
                           .dayBaseDensityBytes = load<u16>(bytesOf(dayBaseDensity)),
                           .rowSizes = {sizeof(Row), sizeof(Row)},
                           .hostWord = host.word,
                           .rowCount = suHostRowCount,
                           .format = 1,
                           .rows = {}};
    // A shorter table leaves the remaining rows zero, while the row count still says 64; rows past
    // 64 are dropped. Each row is loaded from the bytes of a `UnitsRow`, so the layouts of the two
    // types must stay in step.
    for (size_t i = 0; i < suHostRowCount && i < table.size(); ++i)
        section.rows[i] = load<Row>(bytesOf(table[i]));
    return section;
}

void describeSuRun(TubeArchiveDescriptor& descriptor, const SuDescriptorLayout& layout, const TubeConfig& config,
                   bool heatingValueByMass)
{
    constexpr u16 version = 9;
    constexpr u32 hostFlags = 0x89000000;
    constexpr u16 eventFormat = 1;
    constexpr u16 eventExtensionSize = 2;

    // Starts from the word already in the descriptor, so feature bits not named here survive.
    auto features = Flags<SuHostFeature>::fromWord(descriptor.hostFeatures);
    features.set(SuHostFeature::SelectableUnits);
    features.set(SuHostFeature::LogsGaugePressure, config.calc.logGaugePressure);
    features.set(SuHostFeature::GaugeDevice, config.options.has(TubeOption::GaugePressure));
    features.set(SuHostFeature::HeatingValueByMass, heatingValueByMass);

    descriptor.version = version;
    descriptor.formats.event = eventFormat;
    descriptor.hostFlags = hostFlags;
    descriptor.hostFeatures = features.word;
    // Counts the units section too, 509 bytes in all, though only the head is written here.
    descriptor.length = sizeof(SuArchiveDescriptor);
    descriptor.currentDataExtensionFormat = layout.currentDataExtensionFormat;
    descriptor.configurationExtensionFormat = layout.configurationExtensionFormat;
    descriptor.extensionFormats = layout.extensionFormats;
    descriptor.currentDataExtensionSize = layout.currentDataExtensionSize;
    descriptor.configurationExtensionSize = layout.configurationExtensionSize;
    // The default for log and daily records is 20 bytes, five packed floats; the zero bytes that
    // lead each tail are not counted.
    descriptor.extensionSizes =
        layout.extensionSizes.value_or(PerLog<u16>{eventExtensionSize, sizeof(SuRecordValues), sizeof(SuRecordValues)});
}

} // namespace qd
