#pragma once
// Top-level windows the tests place controls in, shown and waited for until
// the X server shows them.
#include <string>

#include "platform/Window.h"
#include "tests/support/CommandRecorder.h"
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

}  // namespace test_support
