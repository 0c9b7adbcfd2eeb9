#pragma once

#include "framework/RegisterTable.h"
#include "sumeters/KFactorTable.h"

namespace qd {

/// What a run does once a write of 30.0 has turned its K factors to pulses first, or back.
using PulsesFirstFollower = void (*)(CtubeApp&);

/// Arrays 30 to 33 of a meter run with that table and that single K factor.
std::vector<RegisterArray> kFactorArrays(const Place<MultiKFactorTable>& table, const Place<float>& single,
                                         PulsesFirstFollower follow = nullptr);

} // namespace qd
