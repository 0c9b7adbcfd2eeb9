/*
 * Lets one thread wait for the stop signals, and replaces or ends the process.
 */
#include "platform/Process.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qd {
namespace {

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

void catchStopSignals()
{
    const sigset_t signals = stopSignals();
    // New threads inherit this mask. A thread without it could receive the signal, whose default
    // action ends the process before `sigwait` sees it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void waitForStopSignal()
{
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

void raiseStopSignal()
{
    kill(getpid(), SIGTERM);
}

void restartProcess(char* const* arguments)
{
    constexpr const char* self = "/proc/self/exe";
    // Descriptors outlive an exec unless marked, so each restart would pile up more. The standard
    // three stay open.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC); // also what libraries opened
    // By its own path if that still exists, so that the process keeps its name.
    char path[PATH_MAX] = {};
    // `readlink` adds no terminator; the zeroed array and the spared byte provide it.
    if (readlink(self, path, sizeof path - 1) > 0)
        execv(path, arguments);
    execv(self, arguments);
    std::perror("quendaris: cannot restart");
    endProcessNow(EXIT_FAILURE);
}

void endProcessNow(int exitCode)
{
    std::_Exit(exitCode);
}

} // namespace qd
