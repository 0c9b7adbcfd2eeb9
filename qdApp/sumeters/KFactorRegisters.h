#pragma once

#include "framework/RegisterTable.h"
#include "sumeters/KFactorTable.h"

namespace qd {

/// Arrays 30 to 33 of a meter run with that table and that single K factor.
std::vector<RegisterArray> kFactorArrays(const Place<MultiKFactorTable>& table, const Place<float>& single);

} // namespace qd
