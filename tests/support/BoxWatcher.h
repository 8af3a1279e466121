#pragma once
// Message boxes as the person sees them: which were shown, and a real
// Return that closes each once a test is ready for it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/MessageQueue.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"
#include "tests/support/XInput.h"

namespace test_support {

// Watches the message boxes from a timer, which fires inside whatever box
// loop is running: records every box shown and the most open at once, and
// closes the top box with a real Return once `ready` says so.
class BoxWatcher : public platform::MessageTarget {
  public:
    BoxWatcher(platform::Window& frame, std::function<bool()> ready)
        : frame_(frame), ready_(std::move(ready)) {
        platform::set_timer(this, 1, 100);
    }
    ~BoxWatcher() override { platform::kill_timer(this, 1); }

    std::vector<std::string> texts;
    std::size_t most_open = 0;

    platform::LResult window_proc(unsigned msg, platform::WParam, platform::LParam) override {
        if (msg != WM_TIMER || busy_) {
            return 0;
        }
        // The searches below run the loop, where this timer fires again.
        busy_ = true;
        tick();
        busy_ = false;
        return 0;
    }

  private:
    void tick() {
        auto boxes = platform::message_boxes_showing();
        most_open = std::max(most_open, boxes.size());
        for (const auto& box : boxes) {
            if (seen_.insert(box.number).second) {
                texts.push_back(box.text);
            }
        }
        // Each box gets one Return, pressed again only if it is still up a
        // second later.
        const auto now = std::chrono::steady_clock::now();
        if (boxes.empty() || !ready_() ||
            (boxes.back().number == pressed_ && now - pressed_at_ < std::chrono::seconds(1))) {
            return;
        }
        // The Return goes to the box itself: one that reached the page
        // instead would count as the person acting on the page.
        const std::string box = box_window();
        if (!box.empty() && test_support::press_in(box, "Return")) {
            pressed_ = boxes.back().number;
            pressed_at_ = now;
        }
    }
    // The box carries the frame's title: of the windows with that title, the
    // one that is not the frame.
    std::string box_window() {
        if (frame_id_.empty()) {
            frame_id_ = test_support::window_id(frame_);
        }
        for (const std::string& id : test_support::find_windows(frame_.text(), ::getpid(), 1000)) {
            if (id != frame_id_) {
                return id;
            }
        }
        return "";
    }

    platform::Window& frame_;
    std::function<bool()> ready_;
    std::string frame_id_;
    std::set<int> seen_;
    int pressed_ = 0;
    std::chrono::steady_clock::time_point pressed_at_;
    bool busy_ = false;
};

}  // namespace test_support
