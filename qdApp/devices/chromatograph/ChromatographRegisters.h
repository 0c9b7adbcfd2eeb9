#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the chromatograph apps, master and client, for the pages that show them. Those that a meter run
/// reads are in devices/AnalyserAddresses.h. `ChromatographRegister::x.in(slot)` is the address of the app in that
/// slot. A header alone: there is nothing to link.

namespace qd {

namespace ChromatographRegister {

constexpr AppRegister analysisTime{112, 0}; ///< text, of stream 1; the others follow it
constexpr AppRegister status{114, 0};       ///< text, of the chromatograph's own status words
constexpr AppRegister lastPoll{100, 12};    ///< u8, the result of the last poll: 0 good, else the host's failure
constexpr AppRegister goodPolls{124, 2};    ///< u32
constexpr AppRegister failedPolls{124, 3};  ///< u32

} // namespace ChromatographRegister

/// Of the chromatograph slave, which a host sends its analyses.
namespace ChromatographSlaveRegister {
constexpr AppRegister analysisTime{101, 0}; ///< text, of the newest analysis
} // namespace ChromatographSlaveRegister

} // namespace qd
