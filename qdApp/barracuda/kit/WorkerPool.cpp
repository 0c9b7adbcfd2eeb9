#include "barracuda/kit/WorkerPool.h"

namespace qd::kit {

void WorkerPool::submit(std::function<void()> job)
{
    const MutexLock lock(mutex_);
    if (stopped_)
        return;
    if (unfinished_ >= threads_.size() && threads_.size() < limit_)
        threads_.push_back(std::make_unique<Thread>("HTTP command", [this] { work(); }));
    ++unfinished_;
    jobs_.push_back(std::move(job));
    hasJobs_.set();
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
            job();
            --unfinished_;
        }
    }
}

std::function<void()> WorkerPool::takeJob()
{
    const MutexLock lock(mutex_);
    std::function<void()> job;
    if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    if (jobs_.empty())
        hasJobs_.reset();
    return job;
}

} // namespace qd::kit
