#pragma once
// A window that records the commands sent to it (by its children, a menu or
// an accelerator); it needs no display until it is created.
#include <vector>

#include "platform/window/Window.h"

namespace test_support {

// A window that records every WM_COMMAND it receives.
class CommandRecorder : public platform::Window {
  public:
    struct Command {
        platform::WParam wp = 0;
        platform::LParam lp = 0;
        int id() const { return static_cast<int>(wp & 0xFFFF); }
        int code() const { return static_cast<int>(wp >> 16); }
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> commands;

    // The wParam of each command, in order.
    std::vector<platform::WParam> words() const {
        std::vector<platform::WParam> out;
        for (const Command& c : commands) {
            out.push_back(c.wp);
        }
        return out;
    }

    platform::LResult window_proc(unsigned msg, platform::WParam wp, platform::LParam lp) override {
        if (msg == WM_COMMAND) {
            commands.push_back({wp, lp});
        }
        return default_proc(msg, wp, lp);
    }
};

}  // namespace test_support
