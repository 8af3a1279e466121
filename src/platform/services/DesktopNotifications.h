#pragma once
// Notifications on the desktop, through the desktop's notification service
// on the session bus (org.freedesktop.Notifications). Nothing waits for the
// service: a desktop without one shows nothing, and the interface thread
// never blocks on the bus. Interface thread only.
#include <functional>
#include <string>

namespace platform {

class DesktopNotifications {
  public:
    // Which notification: 0 is none.
    using Handle = unsigned;

    // Shows a notification named `app` with `summary` and `body`.
    // `clicked` runs when the person clicks it, `closed` once it is gone
    // however it went (never both, and never after close()). Returns the
    // handle for close().
    static Handle show(const std::string& app, const std::string& summary, const std::string& body,
                       std::function<void()> clicked, std::function<void()> closed = {});
    // Takes a notification off the desktop; nothing for one already gone.
    static void close(Handle handle);
    // How many are shown and not yet gone (tests).
    static unsigned shown();
};

}  // namespace platform
