#pragma once

#include "platform/Threads.h"

#include <deque>
#include <vector>

namespace qd::kit {

/// The threads that run requests. They are threads of the board, and each starts only when it is first needed.
class WorkerPool {
public:
    WorkerPool(size_t limit, u8 priority) : limit_(limit), priority_(priority) {}
    ~WorkerPool() { stop(); }

    /// Never waits. After `stop` the job is dropped.
    void submit(std::function<void()> job);
    /// Asks the running jobs to stop, waits for them and drops the others.
    void stop();

private:
    void work();
    std::function<void()> takeJob();

    const size_t limit_;
    const u8 priority_;
    Event hasJobs_;
    Mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::unique_ptr<Thread>> threads_;
    std::atomic<size_t> unfinished_ = 0;
    bool stopped_ = false;
};

} // namespace qd::kit
