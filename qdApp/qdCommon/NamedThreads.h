#pragma once

#include "platform/Threads.h"

#include <optional>
#include <string>
#include <vector>

/// \file
/// The list of the program's threads, by which they are stopped and inspected. Any thread may call.

namespace qd {

/// The thread's identifier; 0 is none.
using ThreadHandle = u32;

constexpr Milliseconds threadStopTimeout = 5000;

/// A priority of 0 keeps the default. Returns 0 when the host has no thread to give.
ThreadHandle createNamedThread(std::string_view name, u8 priority, std::function<void()> body,
                               Waits waits = Waits::OnBoard);

/// From now on the thread's waits end at once.
void requestThreadStop(ThreadHandle thread);
/// True when the thread has ended or ends in time, and for a handle that is not in the list.
bool threadWaitEnd(ThreadHandle thread, Milliseconds timeout);
/// Asks the thread to stop, waits for it, takes it off the list and clears the handle. A thread that is late is never
/// killed: the result is false, and what it uses must not be freed. A thread that names itself is not waited for.
bool stopThread(ThreadHandle& thread, Milliseconds timeout = threadStopTimeout);
/// Takes the thread off the list and lets it run to its end. False when it was not on it.
bool unregisterThread(ThreadHandle thread);

/// Does nothing for a handle or priority of 0.
void setThreadPriority(ThreadHandle thread, u8 priority);
u8 getThreadPriority(ThreadHandle thread);

/// The handles on the list, the newest first.
std::vector<ThreadHandle> namedThreads();
/// True while any thread but the caller has not ended, whether or not it is still on the list.
bool otherThreadsAreRunning();

/// What diagnostics show of a thread. Only the program's own are listed.
struct NamedThread {
    std::string name;
    ThreadHandle threadId;
    u8 priority;
    LocalSeconds createdAt;
    ThreadTimes times;
    float cpuPercent; ///< since its creation

    u64 totalTime() const { return times.kernel + times.user; }
};

/// By position on the list, the newest first.
std::optional<NamedThread> queryThreadInfo(size_t position);
/// Empty for a thread that is not on the list.
std::string currentThreadName();

} // namespace qd
