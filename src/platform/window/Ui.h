#pragma once
// Start-up and the main loop of the user interface.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Takes the toolkit's own options (--display …) out of argv without opening
// a display, so what is left are the program's arguments.
void ui_parse_args(int& argc, char**& argv);
// Opens the display and prepares the toolkit, the application style and the
// message queue on this thread. False when there is no display.
bool ui_init();
bool ui_initialized();
// Runs the main loop until ui_quit().
void ui_run();
void ui_quit();

// Runs the main loop until `done` answers true or `timeout_ms` has passed;
// returns what `done` answered last. For waits that must not block events.
bool run_until(const std::function<bool()>& done, int timeout_ms);
// Runs the main loop for `ms` milliseconds.
void run_for(int ms);
// Moves the pointer to a screen position (tests, and returning the pointer).
void set_cursor_pos(int x, int y);

// A modal message box with one "确定" button over the active window.
void message_box(const std::string& text, const std::string& caption);

// A modal question over the active window with "确定" and "取消", "取消"
// the default, so that a stray Return never does what was asked. True for
// "确定".
bool confirm_box(const std::string& text, const std::string& caption);

// A message box showing now: its number in the run (the first box is 1)
// and its text. A box runs a loop of its own, so one opened from inside
// another's loop lies on top of it.
struct MessageBoxShowing {
    int number = 0;
    std::string text;
};
// The boxes showing, the first opened first (for tests).
std::vector<MessageBoxShowing> message_boxes_showing();

// The text of the tip the toolkit shows now over one of our windows, ""
// when none shows (for tests).
std::string shown_tooltip();

}  // namespace platform
