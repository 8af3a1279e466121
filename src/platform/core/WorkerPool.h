#pragma once
// A bounded set of worker threads that run queued jobs in the order they were
// posted. Threads are made as jobs arrive, never more than the bound, and
// stay for the pool's life; jobs beyond them wait their turn.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t max_threads);
    // Drops the jobs not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job`; an exception it throws is swallowed. False, with the job
    // dropped, when there is no thread to run it and none can be made.
    bool post(std::function<void()> job);

  private:
    void run();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace platform
