#include "kit/WorkerPool.h"

#include <algorithm>

namespace qd::kit {

void WorkerPool::submit(std::function<void()> job, bool isQuick)
{
    const MutexLock lock(mutex_);
    if (stopped_)
        return;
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
    for (const auto& thread : threads_)
        thread->requestStop();
    threads_.clear();
    jobs_.clear();
}

void WorkerPool::work()
{
    thisThread::setPriority(priority_);
    while (hasJobs_.wait() && !thisThread::stopRequested()) {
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
    updateHasJobs();
}

void WorkerPool::updateHasJobs()
{
    if (std::ranges::any_of(jobs_, [this](const Job& waiting) { return canTake(waiting); }))
        hasJobs_.set();
    else
        hasJobs_.reset();
}

} // namespace qd::kit
