/*
 * Builds the text of a volume or rate unit from the bit fields of the configuration's option word.
 */
#include "measurement/VolumeUnitLabels.h"

namespace qd {

std::string buildSuVolumeUnitLabel(const TubeConfig& config, u32 selector)
{
    enum : u32 { CorrectedRate, CorrectedVolume, ActualRate, ActualVolume };
    constexpr std::string_view multipliers[] = {"", "D", "C", "M", "DM", "CM", "MM", ""};
    // A time base of 3 has the bit that the rates take for "per day".
    constexpr std::string_view timeBases[] = {"/Hour", "/Day", "/Period", "/Day"};

    if (selector > ActualVolume)
        return {};
    const bool actual = selector >= ActualRate;
    const u8 field = actual ? VolumeUnitField::actualMultiplier : VolumeUnitField::correctedMultiplier;
    // Both multiplier masks are three bits wide, so eight entries cover every index. An option
    // word of 0x0D holds multiplier 3 and time base 1, giving "MSCF/Day" for selector 0.
    std::string label(multipliers[volumeUnitField(config, field)]);
    label += actual ? "ACF" : "SCF";
    if (selector == CorrectedRate || selector == ActualRate)
        label += timeBases[volumeUnitField(config, VolumeUnitField::timeBase)];
    return label;
}

} // namespace qd
