#pragma once
// Top-level windows the tests place controls in, shown and waited for until
// the X server shows them.
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "platform/window/Dialog.h"
#include "platform/window/Window.h"
#include "tests/support/CommandRecorder.h"
#include "tests/support/Loop.h"
#include "tests/support/XInput.h"

namespace test_support {

// Shows a top-level window; true once the X server shows it (with the
// children it had by then), so real input can reach it, and the toolkit
// knows where it is.
inline bool show_frame(platform::Window& frame) {
    frame.show_window(true);
    return wait_placed(frame);
}

// Makes `frame` a top-level window with this title at `rect` and shows it.
inline bool show_frame(platform::Window& frame, const std::string& title,
                       const platform::Rect& rect) {
    return frame.create_frame(title, rect) && show_frame(frame);
}

// The modal dialog of this template that is showing, or null.
inline platform::Dialog* showing_dialog(int template_id) {
    for (platform::Dialog* dlg : platform::Dialog::modal_dialogs()) {
        if (dlg->dialog_template().id == template_id && dlg->is_visible()) {
            return dlg;
        }
    }
    return nullptr;
}

// Ends every modal run still going after `ms`, answering `result`, so a
// failure shows as a wrong result instead of a hung test; fired() says it
// had to.
class ModalGuard : public Guard {
  public:
    explicit ModalGuard(unsigned ms = 30000, int result = -2)
        : Guard(
              [result] {
                  for (platform::Dialog* dlg : platform::Dialog::modal_dialogs()) {
                      dlg->end_dialog(result);
                  }
              },
              ms) {}
};

// Answers a modal dialog with real input from inside its loop. Once `find`
// names a dialog and `ready` holds for it, the dialog is made the active
// window and `send` runs (a click, placed relative to the dialog as the
// server shows it, or keys). A window just mapped may miss that input, as a press a person has
// to repeat: while the same dialog stays up and `again` holds, `send` runs
// again each second. Nothing counts attempts; the test's guard ends a run
// that never ends.
class AnswerDialog {
  public:
    using Check = std::function<bool(platform::Dialog&)>;
    AnswerDialog(
        std::function<platform::Dialog*()> find, Check ready, Check send,
        Check again = [](platform::Dialog&) { return true; })
        : find_(std::move(find)),
          ready_(std::move(ready)),
          send_(std::move(send)),
          again_(std::move(again)),
          ticks_(50, [this] { return tick(); }) {}

    // Whether input has been sent.
    bool done() const { return answered_ != 0; }
    // How often it was sent.
    int sends() const { return sends_; }

  private:
    bool tick() {
        platform::Dialog* dlg = find_();
        if (!dlg || busy_) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (answered_ == 0) {
            // `ready` holds once per dialog; it may act on what it sees.
            if (ready_for_ != dlg->window_id() && !ready_(*dlg)) {
                return false;
            }
            ready_for_ = dlg->window_id();
        } else if (dlg->window_id() != answered_ || now - at_ < std::chrono::seconds(1) ||
                   !again_(*dlg)) {
            // A later dialog may take the answered one's memory; its own
            // target number tells them apart.
            return false;
        }
        // The waits below run the loop, which may tick again meanwhile.
        busy_ = true;
        const platform::WindowId id = dlg->window_id();
        const bool shown = Pointer(*dlg).activate();
        // The dialog may have ended during the waits.
        dlg = find_();
        if (shown && dlg && dlg->window_id() == id && dlg->is_modal()) {
            answered_ = id;
            at_ = std::chrono::steady_clock::now();
            ++sends_;
            send_(*dlg);
        }
        busy_ = false;
        return false;
    }

    std::function<platform::Dialog*()> find_;
    Check ready_, send_, again_;
    platform::WindowId ready_for_ = 0;
    platform::WindowId answered_ = 0;
    std::chrono::steady_clock::time_point at_;
    int sends_ = 0;
    bool busy_ = false;
    Every ticks_;
};

}  // namespace test_support
