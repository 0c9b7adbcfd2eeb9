#include "qdCommon/NamedThreads.h"

#include "platform/Board.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace qd {
namespace {

struct ThreadList {
    struct Entry {
        std::string name;
        std::shared_ptr<Thread> thread;
        u64 createdAtRealMs;
    };

    /// Under the mutex.
    auto find(ThreadHandle handle)
    {
        return std::ranges::find_if(entries, [handle](const Entry& entry) { return entry.thread->id() == handle; });
    }

    std::shared_ptr<Thread> threadOf(ThreadHandle handle)
    {
        const MutexLock lock(mutex);
        const auto entry = find(handle);
        return entry == entries.end() ? nullptr : entry->thread;
    }

    void forgetEnded()
    {
        const MutexLock lock(mutex);
        std::erase_if(leaving, [](const auto& thread) { return thread->join(0); });
    }

    Mutex mutex;
    std::vector<Entry> entries;                   ///< the newest first
    std::vector<std::shared_ptr<Thread>> leaving; ///< off the list, and perhaps still running
};

ThreadList& threadList()
{
    return board().part<ThreadList>();
}

} // namespace

ThreadHandle createNamedThread(std::string_view name, u8 priority, std::function<void()> body, Waits waits)
{
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex); // the new thread finds itself on the list, however early it looks
    try {
        const auto thread = std::make_shared<Thread>(name, std::move(body), waits);
        if (priority != 0)
            thread->setPriority(priority);
        list.entries.insert(list.entries.begin(), {std::string(name), thread, realTimeMs()});
        return thread->id();
    } catch (const std::system_error&) {
        return 0;
    }
}

void requestThreadStop(ThreadHandle handle)
{
    if (const auto thread = threadList().threadOf(handle))
        thread->requestStop();
}

bool threadWaitEnd(ThreadHandle handle, Milliseconds timeout)
{
    const auto thread = threadList().threadOf(handle);
    return !thread || thread->join(timeout);
}

bool stopThread(ThreadHandle& variable, Milliseconds timeout)
{
    const ThreadHandle handle = std::exchange(variable, 0);
    requestThreadStop(handle);
    const bool ended = handle != thisThread::id() && threadWaitEnd(handle, timeout);
    unregisterThread(handle);
    return ended;
}

bool unregisterThread(ThreadHandle handle)
{
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex);
    const auto entry = list.find(handle);
    if (entry == list.entries.end())
        return false;
    list.leaving.push_back(entry->thread);
    list.entries.erase(entry);
    list.forgetEnded();
    return true;
}

void setThreadPriority(ThreadHandle handle, u8 priority)
{
    if (const auto thread = threadList().threadOf(handle); thread && priority != 0)
        thread->setPriority(priority);
}

u8 getThreadPriority(ThreadHandle handle)
{
    const auto thread = threadList().threadOf(handle);
    return thread ? thread->priority() : 0;
}

std::vector<ThreadHandle> namedThreads()
{
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex);
    std::vector<ThreadHandle> handles;
    for (const auto& entry : list.entries)
        handles.push_back(entry.thread->id());
    return handles;
}

bool otherThreadsAreRunning()
{
    const auto runs = [](const auto& thread) { return thread->id() != thisThread::id() && !thread->join(0); };
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex);
    return std::ranges::any_of(list.entries, runs, &ThreadList::Entry::thread) ||
           std::ranges::any_of(list.leaving, runs);
}

std::optional<NamedThread> queryThreadInfo(size_t position)
{
    constexpr double timeUnitsPerMs = 10'000;
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex);
    if (position >= list.entries.size())
        return std::nullopt;
    const auto& [name, thread, createdAtRealMs] = list.entries[position];
    NamedThread info{name, thread->id(), thread->priority(), thread->createdAt(), thread->times(), 0};
    if (const u64 ageMs = realTimeMs() - createdAtRealMs; ageMs > 0)
        info.cpuPercent = static_cast<float>(100.0 * info.totalTime() / (ageMs * timeUnitsPerMs));
    return info;
}

std::string currentThreadName()
{
    ThreadList& list = threadList();
    const MutexLock lock(list.mutex);
    const auto entry = list.find(thisThread::id());
    return entry == list.entries.end() ? std::string() : entry->name;
}

} // namespace qd
