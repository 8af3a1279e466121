#pragma once
// Runs a script in a page and waits for its result, as text: what a test
// reads back from the page it drives.
#include <optional>
#include <string>
#include <utility>

#include "platform/Ui.h"
#include "platform/WebBrowser.h"

namespace test_support {

// The script's result; nothing when it failed or gave no answer in `ms`.
inline std::optional<std::string> page_script(platform::WebBrowser& browser, const std::string& js,
                                              int ms = 5000) {
    std::optional<std::string> result;
    bool done = false;
    browser.run_script(js, [&](std::optional<std::string> r) {
        result = std::move(r);
        done = true;
    });
    platform::run_until([&] { return done; }, ms);
    return result;
}

}  // namespace test_support
