/*
 * Jobs queue up in post(), which adds a thread only when the waiting ones are too few, and run()
 * is the loop in which each thread takes the front job and runs it unlocked. One mutex guards all
 * the shared state.
 */
#include "platform/core/WorkerPool.h"

#include <system_error>
#include <utility>

#include "platform/core/Barrier.h"

namespace platform {

WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(max_threads ? max_threads : 1) {}

WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        // Joined outside the lock, because a worker needs the mutex to see stopping_ and leave.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
}

bool WorkerPool::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return false;
    }
    jobs_.push_back(std::move(job));
    // A woken thread counts as idle until it holds the lock again: two queued jobs with idle_ at 1
    // start another thread.
    if (jobs_.size() > idle_ && threads_.size() < max_threads_) {
        try {
            threads_.emplace_back(&WorkerPool::run, this);
        } catch (const std::system_error&) {
            if (threads_.empty()) {
                jobs_.pop_back();
                return false;
            }
        }
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        call_guarded("worker job", job);
        // The job's captures go before the lock is taken again.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace platform
