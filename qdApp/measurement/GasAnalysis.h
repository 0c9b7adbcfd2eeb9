#pragma once

#include "gasprops/GasComposition.h"
#include "measurement/TubeOptions.h"
#include "qdCommon/Fields.h"

#include <array>

namespace qd {

/// The numbers of an analysis's items. Before these comes the composition, in mole percent, by `GasComponentCode`.
namespace AnalysisItem {
enum : u8 {
    Inerts = gasComponentCount, ///< replaces the nitrogen when it is above 0
    HexanesPlus,
    HeatingValue,
    RelativeDensity,
    RootRelativeDensity,
    SpecificHeatRatio,
    Viscosity,
    Ft = 29,
    Fp = 30,
    WaterContent = 33,
    WaterContentBias = 34,
    StreamMark = 35, ///< only its source byte has a use: it tells that a stream number chose the sources
};
constexpr size_t count = 36;
} // namespace AnalysisItem

using GasAnalysis = std::array<float, AnalysisItem::count>;

inline std::span<float, gasComponentCount> compositionOf(GasAnalysis& analysis)
{
    return std::span(analysis).first<gasComponentCount>();
}

/// An analysis as an analyser app delivers it.
using LiveAnalysisRecord = std::array<float, 44>;

enum class AnalysisStatus : u16 { NoValues = 0x8000 };
enum class AnalysisFlag : u8 { FirstAccepted = 0x01 };

constexpr bool isStreamNumber(u8 number)
{
    return number >= 1 && number <= 4;
}

struct [[gnu::packed]] StreamIdentifier {
    u8 stream;
    u8 analyser;
    u16 streamWord;
};

/// The live analyses of a run, summed and averaged over the live-analysis period.
struct LiveAnalysisBlock {
    u8 recordKind;
    u8 spare1;
    StreamIdentifier stream;
    u8 spare6[10];
    GasAnalysis latest;
    Flags<AnalysisStatus> status;
    Flags<AnalysisStatus> previousStatus; ///< of the last closed period; `NoValues` is the analysis error
    u16 spare164;
    u16 totalCount;
    u8 spare168;
    Flags<AnalysisFlag> flags;
    u8 applied;
    u8 spare171;
    GasAnalysis sums;
    GasAnalysis copiedSums;
    GasAnalysis averages; ///< what the meters calculate with
};
static_assert(sizeof(LiveAnalysisBlock) == 604 && offsetof(LiveAnalysisBlock, latest) == 16);
static_assert(offsetof(LiveAnalysisBlock, flags) == 169 && offsetof(LiveAnalysisBlock, averages) == 460);

/// Shares the hexanes-plus out among the heavy components that the analyser left at 0, by its split method.
void splitHexanesPlus(u16 method, LiveAnalysisRecord& record);

/// Puts the inerts in place of the nitrogen, the neo-pentane to the i-pentane, and forms the root of the density.
void finishAnalysisRecord(LiveAnalysisRecord& record);

} // namespace qd
