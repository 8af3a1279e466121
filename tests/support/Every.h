#pragma once
// Repeats a step from a timer until it answers true. A timer fires inside
// whatever loop is running (a modal dialog's, a menu's), so a test can act on
// each dialog of a chain as it comes without waiting inside the one before.
#include <functional>
#include <utility>

#include "platform/core/MessageQueue.h"

namespace test_support {

class Every : public platform::MessageTarget {
  public:
    Every(unsigned ms, std::function<bool()> step) : step_(std::move(step)) {
        platform::set_timer(this, 1, ms);
    }
    platform::LResult window_proc(unsigned msg, platform::WParam, platform::LParam) override {
        if (msg == WM_TIMER && step_ && step_()) {
            platform::kill_timer(this, 1);
            step_ = nullptr;
        }
        return 0;
    }
    bool done() const { return !step_; }

  private:
    std::function<bool()> step_;
};

}  // namespace test_support
