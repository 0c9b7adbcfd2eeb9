#pragma once

#include "measurement/TubeConfig.h"

#include <string>

namespace qd {

/// The fields that the linear and Coriolis meters keep in register 0.42. A multiplier k stands for 10^k cubic feet.
namespace VolumeUnitField {
constexpr u8 timeBase = 0x03; ///< per hour, per day, per flow period
constexpr u8 correctedMultiplier = 0x1C;
constexpr u8 actualMultiplier = 0xE0;
} // namespace VolumeUnitField

/// The value of one of those fields.
constexpr u8 volumeUnitField(const TubeConfig& config, u8 field)
{
    return static_cast<u8>((config.unitOptions.word & field) >> std::countr_zero(field));
}

/// The unit of, by `selector` from 0 to 3: the corrected rate, the corrected volume, the actual rate and the actual
/// volume, as in "MSCF/Day". Empty for any other selector.
std::string buildSuVolumeUnitLabel(const TubeConfig& config, u32 selector);

} // namespace qd
