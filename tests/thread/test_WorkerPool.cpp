// The worker pool: never more threads than its bound, threads that end when
// no job comes for a while and come back with the next job, and a
// destructor that waits for what runs and drops what waits.
#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <mutex>
#include <vector>

#include "tests/support/core/Wait.h"

namespace {

using namespace std::chrono_literals;
using platform::WorkerPool;

// The threads of this process, as the system counts them.
std::size_t process_threads() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// A burst of jobs takes at most the bound's threads; once no job has come
// for the idle time they are gone from the process, and the next job makes
// one again and runs.
TEST(WorkerPool, ThreadsOfABurstEndOnceIdleAndComeBackForTheNextJob) {
    WorkerPool pool(2, 100ms);
    std::latch release(1);
    std::atomic<int> done{0};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(pool.post([&] {
            release.wait();
            ++done;
        }));
    }
    EXPECT_EQ(pool.threads(), 2u);
    const std::size_t busy = process_threads();
    release.count_down();
    ASSERT_TRUE(test_support::wait_until([&] { return done == 6; }));
    // Gone from the process, not only from the pool's count (a sanitizer
    // may have started a thread of its own meanwhile, never two).
    ASSERT_TRUE(test_support::wait_until(
        [&] { return pool.threads() == 0 && process_threads() + 1 <= busy; }));
    // Ended threads are joined by the next post at the latest.
    std::atomic<bool> again{false};
    ASSERT_TRUE(pool.post([&] { again = true; }));
    ASSERT_TRUE(test_support::wait_until([&] { return again.load(); }));
    EXPECT_EQ(pool.threads(), 1u);
    ASSERT_TRUE(test_support::wait_until([&] { return pool.threads() == 0; }));
}

// Jobs posted one after another to a pool whose thread keeps ending in
// between all run, in order, on one thread at a time.
TEST(WorkerPool, JobsPostedAsItsThreadEndsAllRunInOrder) {
    WorkerPool pool(1, 1ms);
    std::mutex mutex;
    std::vector<int> ran;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(pool.post([&, i] {
            std::lock_guard lock(mutex);
            ran.push_back(i);
        }));
        if (i % 7 == 0) {
            std::this_thread::sleep_for(2ms);
        }
    }
    ASSERT_TRUE(test_support::wait_until([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 200;
    }));
    std::lock_guard lock(mutex);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(ran[i], i);
    }
}

// The destructor waits for the running job, drops the waiting ones, and
// joins threads that ended before it.
TEST(WorkerPool, DestructionWaitsForTheRunningJobAndDropsTheRest) {
    std::atomic<int> started{0};
    std::atomic<bool> finished{false};
    std::latch running(1);
    {
        WorkerPool pool(1, 20ms);
        ASSERT_TRUE(pool.post([] {}));
        ASSERT_TRUE(test_support::wait_until([&] { return pool.threads() == 0; }));
        ASSERT_TRUE(pool.post([&] {
            ++started;
            running.count_down();
            std::this_thread::sleep_for(50ms);
            finished = true;
        }));
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(pool.post([&] { ++started; }));
        }
        running.wait();
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(started, 1);
}

}  // namespace
