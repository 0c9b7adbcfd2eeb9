#pragma once

#include "platform/Bytes.h"

#include <string_view>

namespace qd {

/// Shows what the board's terminals put out: replaces board/outputs.ini with these "key = value" lines.
void showOutputs(std::string_view lines);

/// Spares the host a rewrite of a board file in every second of a board that runs faster than anybody can read.
class ReportPace {
public:
    /// Always, unless the speed is above 1; then a few times in a second of real time.
    bool isDue();
    /// Waits in real time, off the board's clock, until `isDue` would say yes, and takes that turn. Board time goes on
    /// meanwhile without the caller. False when the thread is asked to stop.
    bool awaitTurn();

private:
    u64 nextRealMs_ = 0;
};

} // namespace qd
