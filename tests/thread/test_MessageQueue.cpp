// The message layer across threads: order, sends from workers, targets that
// are gone, and closing the queue while a worker waits.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/MessageQueue.h"
#include "tests/support/core/Wait.h"

using namespace platform;

namespace {

struct Recorder : MessageTarget {
    std::vector<std::pair<unsigned, WParam>> seen;
    LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
        seen.emplace_back(msg, wp);
        return static_cast<LResult>(wp) * 2 + lp;
    }
};

// Runs the UI loop until `done` or a generous deadline, so a broken queue
// fails the test instead of hanging it.
template <typename Pred>
bool pump_until(Pred done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::yield();
    }
    return true;
}

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { attach_message_queue(); }
};

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderFromManyThreads) {
    Recorder r;
    constexpr int kPerThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                post_message(r.window_id(), WM_USER + t, static_cast<WParam>(i), 0);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    ASSERT_TRUE(pump_until([&] { return r.seen.size() == 3 * kPerThread; }));
    // FIFO per sender: each worker's messages keep their order.
    for (int t = 0; t < 3; ++t) {
        WParam expected = 0;
        for (auto& [msg, wp] : r.seen) {
            if (msg == WM_USER + static_cast<unsigned>(t)) {
                EXPECT_EQ(wp, expected++);
            }
        }
        EXPECT_EQ(expected, static_cast<WParam>(kPerThread));
    }
}

TEST_F(MessageQueueTest, SendFromWorkerRunsOnUiThreadAndReturnsResult) {
    struct Target : MessageTarget {
        std::thread::id ran_on;
        LResult window_proc(unsigned, WParam wp, LParam) override {
            ran_on = std::this_thread::get_id();
            return static_cast<LResult>(wp) + 1;
        }
    } target;
    std::atomic<LResult> result{-1};
    std::thread worker([&] { result = send_message(target.window_id(), WM_USER, 41, 0); });
    ASSERT_TRUE(pump_until([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(target.ran_on, std::this_thread::get_id());
}

TEST_F(MessageQueueTest, SendOnUiThreadIsADirectCall) {
    Recorder r;
    EXPECT_EQ(send_message(&r, WM_USER, 5, 1), 11);
    ASSERT_EQ(r.seen.size(), 1u);
}

TEST_F(MessageQueueTest, MessagesForADestroyedTargetAreDropped) {
    auto r = std::make_unique<Recorder>();
    WindowId id = r->window_id();
    post_message(id, WM_USER, 1, 0);
    r.reset();
    EXPECT_EQ(find_target(id), nullptr);
    pump_messages();
    // A send to the gone target answers 0, from the UI thread and from a worker.
    EXPECT_EQ(send_message(id, WM_USER, 7, 0), 0);
    std::atomic<LResult> result{-1};
    std::thread worker([&] { result = send_message(id, WM_USER, 7, 0); });
    ASSERT_TRUE(pump_until([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 0);
    // A new target never inherits the old id.
    Recorder other;
    EXPECT_NE(other.window_id(), id);
}

// A handler that throws stops at the barrier: the message answers 0, the
// loop goes on with the next message and a worker's send is released.
TEST_F(MessageQueueTest, AHandlerThatThrowsEndsOnlyItsOwnMessage) {
    struct Thrower : Recorder {
        LResult window_proc(unsigned msg, WParam wp, LParam lp) override {
            Recorder::window_proc(msg, wp, lp);
            if (wp == 1) {
                throw std::runtime_error("handler failed");
            }
            if (wp == 2) {
                throw 2;
            }
            return 7;
        }
    } target;
    post_message(&target, WM_USER, 1, 0);
    post_message(&target, WM_USER, 3, 0);
    ASSERT_TRUE(pump_until([&] { return target.seen.size() == 2; }));
    EXPECT_EQ(target.seen[1].second, 3u);

    EXPECT_EQ(send_message(&target, WM_USER, 2, 0), 0);
    std::atomic<LResult> result{-1};
    std::thread worker([&] { result = send_message(target.window_id(), WM_USER, 1, 0); });
    ASSERT_TRUE(pump_until([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(send_message(&target, WM_USER, 4, 0), 7);
    EXPECT_EQ(target.seen.size(), 5u);
}

TEST_F(MessageQueueTest, HandlerThatPostsDoesNotStarveTheLoop) {
    struct Echo : MessageTarget {
        int count = 0;
        LResult window_proc(unsigned, WParam, LParam) override {
            if (++count < 1000) {
                post_message(this, WM_USER, 0, 0);
            }
            return 0;
        }
    } echo;
    post_message(&echo, WM_USER, 0, 0);
    // One iteration handles what was queued before it, not the echoes.
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_LT(echo.count, 10);
    ASSERT_TRUE(pump_until([&] { return echo.count == 1000; }));
}

TEST_F(MessageQueueTest, TimersFireUntilKilledAndDieWithTheirTarget) {
    // A second timer of the same period keeps running throughout: while it
    // fires again and again, a killed timer or one of a dead target would
    // have fired too.
    Recorder clock;
    ASSERT_TRUE(set_timer(&clock, 1, 1));
    auto clock_ticks = [&](std::size_t more) {
        const std::size_t until = clock.seen.size() + more;
        return pump_until([&] { return clock.seen.size() >= until; });
    };

    auto r = std::make_unique<Recorder>();
    ASSERT_TRUE(set_timer(r.get(), 7, 1));
    ASSERT_TRUE(pump_until([&] { return r->seen.size() >= 3; }));
    EXPECT_EQ(r->seen[0], std::make_pair(WM_TIMER, WParam{7}));
    EXPECT_TRUE(kill_timer(r.get(), 7));
    EXPECT_FALSE(kill_timer(r.get(), 7));
    auto count = r->seen.size();
    ASSERT_TRUE(clock_ticks(10));
    EXPECT_EQ(r->seen.size(), count);

    ASSERT_TRUE(set_timer(r.get(), 8, 1));
    r.reset();  // must remove the timer, not call a dead object
    ASSERT_TRUE(clock_ticks(10));
    EXPECT_TRUE(kill_timer(&clock, 1));
}

// Kept last: closing is final for the process (ctest runs each test alone).
TEST_F(MessageQueueTest, ClosingReleasesWaitingSenders) {
    Recorder r;
    std::atomic<bool> returned{false};
    std::atomic<LResult> result{-1};
    std::thread worker([&] {
        result = send_message(r.window_id(), WM_USER, 3, 0);
        returned = true;
    });
    // The worker's send is queued (and the worker waits for it) once the
    // loop has a message to dispatch; this thread never dispatches it.
    ASSERT_TRUE(test_support::wait_until([] { return g_main_context_pending(nullptr) != FALSE; }));
    EXPECT_FALSE(returned);
    close_message_queue();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(r.seen.empty());
    EXPECT_FALSE(post_message(&r, WM_USER, 1, 0));
}

}  // namespace
