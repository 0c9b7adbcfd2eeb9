#pragma once

#include "framework/RegisterTable.h"
#include "sumeters/KFactorTable.h"

namespace qd {

/// What a run does once a write of 30.0 has turned its K factors to pulses first, or back.
using PulsesFirstFollower = void (*)(CtubeApp&);

/// The unit of the K factors of a run whose row 58 says what its pulses count.
inline constexpr std::string_view kFactorRowUnit = "units row 58";

/// Arrays 30 to 33 of a meter run with that table and that single K factor, whose K factors are in `unit`.
std::vector<RegisterArray> kFactorArrays(const Place<MultiKFactorTable>& table, const Place<float>& single,
                                         PulsesFirstFollower follow = nullptr, std::string_view unit = kFactorRowUnit);

} // namespace qd
