#pragma once
// Pages for the loopback server and scripts run in a page.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "platform/window/Window.h"

namespace test_support {

// How long a page, a script or a title may take on a loaded machine.
inline constexpr int kPageWait = 20000;

// A whole HTML page in UTF-8 with its title and body.
inline std::string page(const std::string& title, const std::string& body = "") {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body>" + body + "</body></html>";
}

// Runs a script in the page's main frame and waits for its result as text;
// nothing when it threw, the page went away or no answer came in time.
inline std::optional<std::string> eval(platform::WebBrowser& browser, const std::string& script,
                                       int timeout_ms = kPageWait) {
    // Shared with the callback, which may come after a wait that gave up.
    struct Answer {
        bool done = false;
        std::optional<std::string> result;
    };
    auto answer = std::make_shared<Answer>();
    browser.run_script(script, [answer](std::optional<std::string> r) {
        answer->result = std::move(r);
        answer->done = true;
    });
    platform::run_until([&] { return answer->done; }, timeout_ms);
    return answer->result;
}

// Waits until a script in the page answers `expected`.
inline bool wait_script(platform::WebBrowser& browser, const std::string& script,
                        const std::string& expected, int timeout_ms = kPageWait) {
    return platform::run_until(
        [&] {
            auto r = eval(browser, script, timeout_ms);
            return r && *r == expected;
        },
        timeout_ms);
}

// Moves the pointer over a point of the page, to and fro by a pixel, until
// the page has seen it move; then the page takes input. `move` puts the
// pointer at a screen point.
inline bool hover_until_seen(platform::WebBrowser& browser, platform::Point screen,
                             const std::function<bool(platform::Point)>& move,
                             int timeout_ms = kPageWait) {
    if (eval(browser,
             "window.tarnelTestSeen = false; document.addEventListener('mousemove', "
             "() => { window.tarnelTestSeen = true; }, {once: true}); 0") != "0") {
        return false;
    }
    int step = 0;
    return platform::run_until(
        [&] {
            platform::Point p{screen.x + (step++ % 2), screen.y};
            return move(p) && eval(browser, "String(window.tarnelTestSeen)") == "true";
        },
        timeout_ms);
}

}  // namespace test_support
