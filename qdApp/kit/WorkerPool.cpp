/*
 * Runs jobs in the order they came, except that long ones are passed over while `longLimit_` of
 * them run. Each change to the queue or to the count of long jobs ends in `updateHasJobs`, which
 * tells the workers, through an event, whether any waiting job can be taken.
 */
#include "kit/WorkerPool.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qd::kit {

// A single worker must take long jobs too, so their limit never falls to 0.
WorkerPool::WorkerPool(size_t limit, u8 priority)
    : limit_(limit), longLimit_(limit > 1 ? limit - 1 : 1), priority_(priority),
      jobsSignal_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WorkerPool::~WorkerPool()
{
    // Workers may write to the descriptor until they have ended, so it is closed after them.
    stop();
    if (jobsSignal_ >= 0)
        close(jobsSignal_);
}

void WorkerPool::submit(std::function<void()> job, bool isQuick)
{
    const MutexLock lock(mutex_);
    if (stopped_)
        return;
    // `unfinished_` counts waiting and running jobs. With two threads and one such job no thread
    // is added; with two jobs a third starts, if the limit allows.
    if (unfinished_ >= threads_.size() && threads_.size() < limit_)
        threads_.push_back(std::make_unique<Thread>(
            "HTTP command", [this] { work(); }, Waits::OnHost));
    ++unfinished_;
    jobs_.push_back({std::move(job), isQuick});
    updateHasJobs();
}

void WorkerPool::stop()
{
    {
        const MutexLock lock(mutex_);
        stopped_ = true;
    }
    // The lock is released by now, because a running worker needs it to finish. `submit` adds no
    // thread once `stopped_` is set.
    for (const auto& thread : threads_)
        thread->requestStop();
    threads_.clear();
    jobs_.clear();
}

void WorkerPool::work()
{
    thisThread::setPriority(priority_);
    while (hasJobs_.wait() && !thisThread::stopRequested()) {
        // Another worker may have been faster, and then this one waits again.
        if (const auto job = takeJob()) {
            job->run();
            if (!job->isQuick)
                finishLongJob();
            --unfinished_;
        }
    }
}

std::optional<WorkerPool::Job> WorkerPool::takeJob()
{
    const MutexLock lock(mutex_);
    std::optional<Job> job;
    const auto next = std::ranges::find_if(jobs_, [this](const Job& waiting) { return canTake(waiting); });
    if (next != jobs_.end()) {
        job = std::move(*next);
        jobs_.erase(next);
        longRunning_ += job->isQuick ? 0 : 1;
    }
    updateHasJobs();
    return job;
}

void WorkerPool::finishLongJob()
{
    const MutexLock lock(mutex_);
    --longRunning_;
    // A long job that was held back may be free to go now.
    updateHasJobs();
}

void WorkerPool::updateHasJobs()
{
    const bool hasJobs = std::ranges::any_of(jobs_, [this](const Job& waiting) { return canTake(waiting); });
    if (hasJobs)
        hasJobs_.set();
    else
        hasJobs_.reset();
    // The descriptor is touched only when that changes: most jobs come and go without a host call for it.
    if (hasJobs != isSignalled_ && jobsSignal_ >= 0) {
        // Reading sets the counter back to 0, which makes the descriptor unreadable.
        eventfd_t count = 1;
        [[maybe_unused]] const int done =
            hasJobs ? eventfd_write(jobsSignal_, count) : eventfd_read(jobsSignal_, &count);
        isSignalled_ = hasJobs;
    }
}

} // namespace qd::kit
