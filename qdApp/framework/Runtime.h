#pragma once

#include "platform/Clock.h"

#include <atomic>

/// \file
/// The state of the program as a whole, and the tick that paces its threads.

namespace qd {

struct RuntimeFlags {
    std::atomic<bool> exit = false;
    std::atomic<bool> coldStart = false; ///< the data root was restored; set until start-up is complete
    std::atomic<bool> startupComplete = false;
    std::atomic<bool> startGateOpen = false;
    std::atomic<bool> tickSleepMode = false;
    std::atomic<bool> installPending = false;
    std::atomic<bool> appThreadsEnabled = true;
};

RuntimeFlags& runtimeFlags();

/// Waits for the next tick, which is a second. False when the program is ending or the thread is asked to stop, so a
/// thread's loop is `while (waitTick())`. A tick that fails three times in a row reboots the board.
bool waitTick(bool alsoInSleepMode = false);
/// The same, and then `after` more, in one wait: a thread that acts only at that instant is not woken at the tick.
bool waitTickThen(Milliseconds after);

/// From now on `waitTick` holds its callers until the program ends.
void enterTickSleepMode();

/// Waits for the end of start-up, then as the options "wait" and "delay" say. False when `waitTick` is.
bool waitAppStartGate(std::string_view options);
bool waitStartGate(u32 ticks);

namespace RegistryFlag {
constexpr std::string_view boot = "BootFlag";         ///< set while starting; found set, the last start died
constexpr std::string_view reset = "ResetFlag";       ///< reboot when the program has ended
constexpr std::string_view shutdown = "ShutdownFlag"; ///< polled every tick; above 98 it counts down first
constexpr std::string_view factoryConfig = "FactoryConfig";
} // namespace RegistryFlag

bool setRegistryFlag(std::string_view name, u32 value);
/// 0 when missing. Reading the shutdown flag counts it down.
u32 getRegistryFlag(std::string_view name);

} // namespace qd
