#include "system/Restarts.h"

#include "platform/Power.h"

namespace qd {

std::string_view describeRestart(const SystemState& state, u32 resetReason)
{
    const bool powerFail = resetReason & ResetReason::powerFail;
    if (state.asleep)
        return "Wakeup from Sleep";
    if (resetReason & ResetReason::watchdog)
        return powerFail ? "Reset Reason: Watchdog Timeout and Power Fail." : "Reset Reason: Watchdog Timeout.";
    return powerFail ? "Reset Reason: Power Fail Warm Start." : "";
}

void countRestart(SystemState& state, u32 resetReason, bool supplyFailed)
{
    if (resetReason & ResetReason::watchdog) {
        if (state.asleep != 1)
            ++state.watchdogRestarts;
        state.lastWatchdogAt = state.lastAliveAt;
    } else if (!supplyFailed) {
        ++state.otherRestarts;
        state.lastOtherAt = state.lastAliveAt;
    } else if (resetReason & (ResetReason::powerFail | ResetReason::brownOut)) {
        ++state.powerFailRestarts;
        state.lastPowerFailAt = state.lastAliveAt;
    }
    state.totalRestarts = state.powerFailRestarts + state.watchdogRestarts + state.otherRestarts;
    state.asleep = 0;
}

} // namespace qd
