#pragma once
// A bounded set of worker threads that run queued jobs in the order they were
// posted. Threads are made as jobs arrive, never more than the bound; a
// thread that finds no job for `idle_time` ends, so that a pool that had a
// busy moment does not keep its threads for the rest of the run. Jobs beyond
// the threads wait their turn.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace platform {

class WorkerPool {
  public:
    static constexpr std::chrono::milliseconds kIdleTime{10000};

    explicit WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time = kIdleTime);
    // Drops the jobs not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job`; an exception it throws is swallowed. False, with the job
    // dropped, when there is no thread to run it and none can be made.
    bool post(std::function<void()> job);

    // The threads that have not ended yet.
    std::size_t threads();

  private:
    void run(std::list<std::thread>::iterator self);
    // Joins the threads that have ended; called with the lock held.
    void join_ended();

    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_time_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    // Threads that left their loop, to be joined by the next post or the
    // destructor: a thread cannot join itself.
    std::list<std::thread> ended_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace platform
