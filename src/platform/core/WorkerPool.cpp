#include "platform/core/WorkerPool.h"

#include <system_error>
#include <utility>

#include "platform/core/Barrier.h"

namespace platform {

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time)
    : max_threads_(max_threads ? max_threads : 1), idle_time_(idle_time) {}

WorkerPool::~WorkerPool() {
    std::list<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        threads.swap(threads_);
        threads.splice(threads.end(), ended_);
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
    join_ended();
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < max_threads_) {
        try {
            // The thread is told where its handle is, so that it can move
            // the handle to the ended ones when it leaves; it waits for the
            // lock held here until the handle is in place.
            threads_.emplace_back();
            const auto self = std::prev(threads_.end());
            *self = std::thread(&WorkerPool::run, this, self);
        } catch (const std::system_error&) {
            threads_.pop_back();
            if (threads_.empty()) {
                jobs_.pop_back();
                return false;
            }
        }
    }
    wake_.notify_one();
    return true;
}

std::size_t WorkerPool::threads() {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void WorkerPool::join_ended() {
    // An ended thread has only to return from run(); the join is short.
    for (std::thread& t : ended_) {
        t.join();
    }
    ended_.clear();
}

void WorkerPool::run(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken =
            wake_.wait_for(lock, idle_time_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (stopping_) {
            return;
        }
        if (!woken) {
            // No job came: the thread ends, and a later job makes a new one.
            ended_.splice(ended_.end(), threads_, self);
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
