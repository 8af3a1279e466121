#pragma once
// A window of the system: a MessageTarget with a native widget. The toolkit's
// events reach window_proc as the system's message numbers; what a class does
// not handle goes to default_proc.
#include <memory>
#include <string>

#include "platform/core/MessageQueue.h"

namespace platform {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

class Window : public MessageTarget {
public:
    Window();
    ~Window() override;

    // A top-level frame window of the given client size; WM_CREATE is sent
    // before the call returns. False when the window cannot be made.
    bool create_frame(const std::string& title, int width, int height);
    bool has_window() const;
    void destroy_window();

    void set_text(const std::string& text);
    std::string text() const;
    void show(bool visible);
    bool visible() const;

    LResult window_proc(unsigned msg, WParam wp, LParam lp) override;
    virtual LResult default_proc(unsigned msg, WParam wp, LParam lp);

    struct Native;

protected:
    std::unique_ptr<Native> native_;
};

}  // namespace platform
