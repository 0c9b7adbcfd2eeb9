#pragma once

#include "platform/Threads.h"

#include <deque>
#include <optional>
#include <vector>

namespace qd::kit {

/// The threads that run requests. They are threads of the board, and each starts only when it is first needed.
/// Where there are two or more, long jobs take all but one of them, so that a quick one never waits behind them.
class WorkerPool {
public:
    WorkerPool(size_t limit, u8 priority);
    ~WorkerPool();

    /// Never waits. After `stop` the job is dropped.
    void submit(std::function<void()> job, bool isQuick = true);
    /// Asks the running jobs to stop, waits for them and drops the others.
    void stop();

    /// Whether a job waits that a free worker could take. A job that could go on with more work of its own gives way
    /// when one does.
    bool hasWaitingJobs() const { return hasJobs_.isSet(); }
    /// A host descriptor that is readable while `hasWaitingJobs`, for a job that waits on the host meanwhile.
    int waitingJobsDescriptor() const { return jobsSignal_; }
    /// Whether a quick job submitted now would find a worker at once, one that waits or one yet to start. A job that
    /// waits on the host while it does need not watch for others.
    bool hasFreeWorker() const { return unfinished_ < limit_; }

private:
    struct Job {
        std::function<void()> run;
        bool isQuick;
    };

    void work();
    std::optional<Job> takeJob();
    void finishLongJob();
    /// Under `mutex_`.
    bool canTake(const Job& job) const { return job.isQuick || longRunning_ < longLimit_; }
    void updateHasJobs();

    const size_t limit_;
    const size_t longLimit_;
    const u8 priority_;
    Event hasJobs_;
    Mutex mutex_;
    std::deque<Job> jobs_;
    size_t longRunning_ = 0;
    std::vector<std::unique_ptr<Thread>> threads_;
    std::atomic<size_t> unfinished_ = 0;
    bool stopped_ = false;
    const int jobsSignal_;     ///< an eventfd, readable while `hasJobs_` is set
    bool isSignalled_ = false; ///< under `mutex_`
};

} // namespace qd::kit
