#pragma once
// Real input through the X server with xdotool: the pointer placed relative
// to a window as the server shows it (a window manager may have put it
// elsewhere than asked), clicks, keys and typed text, and the search for a
// window by its title and process.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/Ui.h"
#include "platform/window/Window.h"

namespace test_support {

// Runs "xdotool <args>" with its output discarded; true when it succeeded.
// A command that waits (--sync) gives up after half a minute instead of
// hanging the test.
inline bool xdotool(const std::string& args) {
    return std::system(("timeout 30 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// What "xdotool <args>" printed, or nothing when it failed.
inline std::optional<std::string> xdotool_output(const std::string& args) {
    FILE* out = ::popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
    if (!out) {
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) {
        text += buffer;
    }
    return ::pclose(out) == 0 ? std::optional<std::string>(text) : std::nullopt;
}

inline platform::Point center_of(const platform::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// "x y", as xdotool takes a position.
inline std::string at(platform::Point p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// The visible top-level windows with exactly this title that belong to
// process `pid`, as xdotool names them; empty when none shows within
// `timeout_ms`. The search is tried again and again, with the main loop
// running in between: xdotool's walk over the windows fails outright when
// one of them vanishes under it, as pop-ups and closing windows do. Without
// --all xdotool takes a window that meets either condition, so any window
// of the process would do.
inline std::vector<std::string> find_windows(const std::string& title, pid_t pid = ::getpid(),
                                             int timeout_ms = 10000) {
    const std::string args =
        "search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$'";
    std::vector<std::string> found;
    auto next_try = std::chrono::steady_clock::now();
    auto search = [&] {
        if (std::chrono::steady_clock::now() < next_try) {
            return false;
        }
        next_try = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        auto out = xdotool_output(args);
        if (!out) {
            return false;
        }
        std::istringstream lines(*out);
        for (std::string id; std::getline(lines, id);) {
            if (!id.empty()) {
                found.push_back(id);
            }
        }
        return !found.empty();
    };
    // At least two tries, so one failed walk is never taken for an answer.
    if (!search() && !platform::run_until(search, std::max(timeout_ms, 100))) {
        return {};
    }
    return found;
}

// The first such window; "" when none shows.
inline std::string find_window(const std::string& title, pid_t pid = ::getpid(),
                               int timeout_ms = 10000) {
    const std::vector<std::string> ids = find_windows(title, pid, timeout_ms);
    return ids.empty() ? "" : ids.front();
}

// Where the X server shows a window: "X", "Y", "WIDTH", "HEIGHT" as xdotool
// reports them, in the toolkit's logical pixels (the server counts device
// pixels, the desktop's scale times as many); nothing when it cannot tell.
inline std::optional<platform::Rect> server_geometry(const std::string& id) {
    const auto shell = xdotool_output("getwindowgeometry --shell " + id);
    if (!shell) {
        return std::nullopt;
    }
    auto value = [&](const std::string& name) -> std::optional<int> {
        const auto at = shell->find("\n" + name + "=");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return std::atoi(shell->c_str() + at + name.size() + 2);
    };
    const auto x = value("X"), y = value("Y"), w = value("WIDTH"), h = value("HEIGHT");
    if (!x || !y || !w || !h) {
        return std::nullopt;
    }
    const int scale = platform::Window::scale_factor();
    return platform::Rect{*x / scale, *y / scale, (*x + *w) / scale, (*y + *h) / scale};
}

// The server's id of one of this process's shown top-level windows. Pop-ups
// without a title of their own carry the application's name, as the frame
// does, so of the windows with its title the one of its size is taken; the
// only one with its title otherwise (a dialog the toolkit sized to its
// content).
inline std::string window_id(const platform::Window& top, int timeout_ms = 10000) {
    const platform::Rect want = top.window_rect();
    std::string id;
    platform::run_until(
        [&] {
            const std::vector<std::string> found = find_windows(top.text(), ::getpid(), 100);
            for (const std::string& candidate : found) {
                const auto shown = server_geometry(candidate);
                if (shown && shown->width() == want.width() && shown->height() == want.height()) {
                    id = candidate;
                    return true;
                }
            }
            if (found.size() == 1) {
                id = found.front();
            }
            return !id.empty();
        },
        timeout_ms);
    return id;
}

// Waits until this process's undecorated top-level window `top` (a frame
// of the tests') is shown and the toolkit knows where: its window_rect() is
// where the server shows it. Positions taken from window_rect() are then
// screen positions.
//
// A window manager that reparents the window may report its place while the
// window still sits at the corner of a frame not yet moved, and report
// nothing once the frame is moved; the toolkit then keeps the stale place.
// The window is asked to move to where the server shows it, which changes
// nothing on screen but makes the manager report the place again.
inline bool wait_placed(platform::Window& top, int timeout_ms = 10000) {
    const std::string id = window_id(top, timeout_ms);
    if (id.empty()) {
        return false;
    }
    auto next_nudge = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    return platform::run_until(
        [&] {
            const auto shown = server_geometry(id);
            if (!shown) {
                return false;
            }
            if (*shown == top.window_rect()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= next_nudge) {
                next_nudge = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                top.move_window(*shown, false);
            }
            return false;
        },
        timeout_ms);
}

// Whether this process shows a top-level window with this title.
inline bool window_shown(const std::string& title) {
    return !find_window(title, ::getpid(), 100).empty();
}

// Keys go through XTest to the window that has the keyboard, so a test first
// makes its window the active one (activate()) and then presses, in two
// commands. Never chained after a window search ("search ... key ..."):
// xdotool then posts the keys with XSendEvent whenever the focus is not
// exactly that window, and the toolkit drops posted key events. Modifiers
// still down from an earlier command are let go first (--clearmodifiers).

// Presses keys: "Return", "ctrl+w", or several ("Down Down Return").
inline bool press(const std::string& keys) {
    return xdotool("key --clearmodifiers " + keys);
}

// Text as one word of a shell command.
inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Types text as keys, a little apart so none is lost on a loaded machine.
inline bool type_text(const std::string& text) {
    return xdotool("type --clearmodifiers --delay 20 " + shell_quoted(text));
}

// Makes the server's window `id` the active one, waiting until it is.
inline bool activate(const std::string& id) {
    return !id.empty() && xdotool("windowactivate --sync " + id);
}

// Activates the window `id`, then presses keys in it.
inline bool press_in(const std::string& id, const std::string& keys) {
    return activate(id) && press(keys);
}

// Real pointer input relative to one of this process's top-level windows,
// found by its title. Positions are screen coordinates as window_rect()
// reports them; the pointer goes to the same place relative to the window as
// the server shows it.
class Pointer {
  public:
    explicit Pointer(platform::Window& top) : top_(top) {}

    // Moves the pointer there, then runs `then` (more xdotool commands).
    bool move_to(platform::Point screen, const std::string& then = "") {
        const std::string id = window_id(top_);
        if (id.empty()) {
            return false;
        }
        const platform::Rect r = top_.window_rect();
        // The server counts device pixels.
        const int scale = platform::Window::scale_factor();
        return xdotool("mousemove --window " + id + " " +
                       at({(screen.x - r.left) * scale, (screen.y - r.top) * scale}) + " " + then);
    }
    bool click(platform::Point screen, int button = 1, int repeat = 1) {
        return move_to(screen, "click --repeat " + std::to_string(repeat) + " --delay 80 " +
                                   std::to_string(button));
    }
    // A click in the middle of a window inside the top level.
    bool click(const platform::Window& w, int button = 1) {
        return click(center_of(w.window_rect()), button);
    }
    // Makes the window the active one, as a person's click on it would.
    bool activate() { return test_support::activate(window_id(top_)); }

  private:
    platform::Window& top_;
};

}  // namespace test_support
