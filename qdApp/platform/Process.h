#pragma once

/// \file
/// The host process in which the board lives. For `main` alone.

namespace qd {

/// Holds SIGTERM and SIGINT back for `waitForStopSignal`. Call it before any thread is started.
void catchStopSignals();
void waitForStopSignal();
/// Ends `waitForStopSignal` from another thread.
void raiseStopSignal();

/// Starts the program again under the same process id: the board's reboot.
[[noreturn]] void restartProcess(char* const* arguments);
/// Without destructors, which would free what a late thread still uses.
[[noreturn]] void endProcessNow(int exitCode);

} // namespace qd
