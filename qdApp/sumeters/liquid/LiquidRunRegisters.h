#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The liquid run's registers, for the web and the pages that use them. A header alone: there is nothing to link.

namespace qd {

namespace LiquidRunRegister {

/// float, the flowing pressure as the logs hold it: gauge while 0.64 says so. Its units row 2 is labelled in the gauge
/// form ("psig") whatever the transmitter gives, so this and not the static pressure 3.0 goes beside that label.
constexpr AppRegister flowingPressure{36, 78};

} // namespace LiquidRunRegister

} // namespace qd
