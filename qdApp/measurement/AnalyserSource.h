#pragma once

#include "measurement/GasAnalysis.h"

#include <optional>

namespace qd {

/// The analyser app, and its stream, from which a run takes its gas analyses.
struct AnalyserSource {
    u8 slot;
    u8 analyserId;
    u8 stream;
};

/// The analysis that the source shows, if it is of that stream and its identifier is not `lastIdentifier`, which it
/// then becomes. The caller holds no lock.
std::optional<LiveAnalysisRecord> takeAnalysis(AnalyserSource source, u32& lastIdentifier);

} // namespace qd
