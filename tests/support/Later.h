#pragma once
// Runs an action from the message queue, so inside whatever loop is running
// by then (a modal dialog's, a menu's).
#include <functional>
#include <utility>

#include "platform/core/MessageQueue.h"

namespace test_support {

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

}  // namespace test_support
