#pragma once
// Actions run from the message queue, and therefore inside whatever loop is
// running by then (a modal dialog's, a menu's, a message box's): once, on a
// timer until they are done, or as a guard that ends a loop nothing else
// ended, so a failing case shows a wrong result instead of hanging the test.
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/MessageQueue.h"
#include "platform/window/Ui.h"

namespace test_support {

// Runs `action` once, when the queue gets to it.
class Later : public platform::MessageTarget {
  public:
    explicit Later(std::function<void()> action) : action_(std::move(action)) {
        platform::post_message(this, WM_USER, 0, 0);
    }
    platform::LResult window_proc(unsigned msg, platform::WParam, platform::LParam) override {
        if (msg == WM_USER && action_) {
            auto action = std::move(action_);
            action_ = nullptr;
            action();
        }
        return 0;
    }

  private:
    std::function<void()> action_;
};

// Runs `step` every `ms` milliseconds until it answers true.
class Every : public platform::MessageTarget {
  public:
    Every(unsigned ms, std::function<bool()> step) : step_(std::move(step)) {
        platform::set_timer(this, 1, ms);
    }
    ~Every() override { platform::kill_timer(this, 1); }
    platform::LResult window_proc(unsigned msg, platform::WParam, platform::LParam) override {
        if (msg == WM_TIMER && step_ && step_()) {
            platform::kill_timer(this, 1);
            step_ = nullptr;
        }
        return 0;
    }
    // Whether `step` has answered true.
    bool done() const { return !step_; }

  private:
    std::function<bool()> step_;
};

// Runs `give_up` once if it is still alive after `ms` milliseconds; fired()
// tells a test that its loop had to be ended this way.
class Guard : public Every {
  public:
    explicit Guard(std::function<void()> give_up, unsigned ms = 10000)
        : Every(ms, [this, give_up = std::move(give_up)] {
              fired_ = true;
              give_up();
              return true;
          }) {}
    bool fired() const { return fired_; }

  private:
    bool fired_ = false;
};

// Runs the loop until everything posted so far, and what that posts in
// turn, has been handled (a closed page deletes itself two posts later).
// False when the queue did not get there within five seconds.
inline bool flush_queue() {
    bool done = false;
    std::unique_ptr<Later> second;
    Later first([&] { second = std::make_unique<Later>([&] { done = true; }); });
    return platform::run_until([&] { return done; }, 5000);
}

}  // namespace test_support
