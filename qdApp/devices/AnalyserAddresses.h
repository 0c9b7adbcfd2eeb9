#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the gas analysers that a meter run takes its composition from. These apps come from other
/// products, so no register table of this program holds them; their addresses are kept here, once, and
/// the register documents cannot check them.

namespace qd {

/// A chromatograph app shows the analysis of one stream at a time, and an identifier for each stream.
struct ChromatographRegisters {
    u8 values;                             ///< f32, the analysis in the order of a live-analysis record
    u8 identifiers;                        ///< u32, of stream n at index n - 1
    static constexpr u16 streamShown = 42; ///< u8, of `values`: the stream whose analysis it shows

    constexpr AppRegister identifier(u16 stream) const { return {identifiers, static_cast<u16>(stream - 1)}; }
};

constexpr ChromatographRegisters chromatographSlave{100, 102};
constexpr ChromatographRegisters chromatographMaster{110, 117};

/// The analyser app of type 41, which serves one analyser and one stream.
namespace Type41Analyser {
constexpr u8 valueArray = 36;             ///< f32, the analysis in the order of a live-analysis record
constexpr AppRegister analyserId{0, 11};  ///< u8
constexpr AppRegister stream{0, 28};      ///< u8
constexpr AppRegister valid{1, 18};       ///< u16, not 0 when the analysis may be taken
constexpr AppRegister splitMethod{1, 24}; ///< u16, how the hexanes-plus are split
constexpr AppRegister identifier{2, 1};   ///< u32, of the newest analysis
} // namespace Type41Analyser

} // namespace qd
