#pragma once
// Waiting for a condition on a thread without a main loop to run (workers,
// other processes, a database another connection holds).
#include <chrono>
#include <thread>

namespace test_support {

// Polls `done` until it holds or `timeout` passes, so a broken component
// fails the test instead of hanging it; returns what `done` answered last.
template <typename Pred>
bool wait_until(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace test_support
