/*
 * Sends notifications over the session bus and turns the service's answers back into the caller's
 * callbacks. show() stores an entry under its handle and queues the call until the bus is reached;
 * send_notify then makes the asynchronous call, and on_notified stores the number the service
 * gave, by which on_signal later finds the entry. All of this shares one Bus object without a
 * lock, so it must stay on one thread, the one that delivers the GIO callbacks. An entry leaves
 * the map before its callback runs, so a callback may itself call show() or close().
 */
#include "platform/services/DesktopNotifications.h"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/services/SessionBus.h"

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";
// A service that does not answer within this many milliseconds is taken to
// be none.
constexpr int kCallTimeout = 5000;

struct Shown {
    std::function<void()> clicked;
    std::function<void()> closed;
    // The service's number once it answered, 0 before.
    guint32 id = 0;
    // close() came before the service's number did.
    bool close_asked = false;
};

// The bus is tried once: `asked` is never cleared, and once `failed` is set, later notifications
// end at once instead of waiting.
struct Bus {
    GDBusConnection* connection = nullptr;
    bool asked = false;
    bool failed = false;
    guint subscription = 0;
    DesktopNotifications::Handle next = 0;
    std::map<DesktopNotifications::Handle, Shown> shown;
    // Notifications waiting for the bus to be reached.
    std::vector<std::function<void()>> waiting;
};

// Allocated once and never deleted, so the map is still valid for a callback that comes while
// static objects are destroyed at exit.
Bus& bus() {
    static Bus* b = new Bus;
    return *b;
}

std::map<DesktopNotifications::Handle, Shown>::iterator find_id(guint32 id) {
    Bus& b = bus();
    for (auto it = b.shown.begin(); it != b.shown.end(); ++it) {
        // An `id` of 0 matches an entry whose call is not yet answered, so callers must rule 0 out
        // themselves.
        if (it->second.id == id) {
            return it;
        }
    }
    return b.shown.end();
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
               GVariant* parameters, gpointer) {
    guint32 id = 0;
    const gchar* action = nullptr;
    const bool invoked = g_strcmp0(signal, "ActionInvoked") == 0;
    if (invoked && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        // "&s" lends a pointer into `parameters` rather than a copy: `action` must not be used
        // after this handler returns.
        g_variant_get(parameters, "(u&s)", &id, &action);
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        g_variant_get(parameters, "(uu)", &id, nullptr);
    } else {
        return;
    }
    auto it = find_id(id);
    if (id == 0 || it == bus().shown.end()) {
        return;
    }
    // Taken out before the callback runs. The NotificationClosed that may follow a click then
    // finds no entry, which is what keeps `clicked` and `closed` from both running.
    Shown taken = std::move(it->second);
    bus().shown.erase(it);
    if (invoked && g_strcmp0(action, kDefaultAction) == 0) {
        if (taken.clicked) {
            taken.clicked();
        }
    } else if (taken.closed) {
        taken.closed();
    }
}

void call_close(guint32 id) {
    if (!bus().connection || !id) {
        return;
    }
    g_dbus_connection_call(bus().connection, kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeout,
                           nullptr, nullptr, nullptr);
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
    Bus& b = bus();
    b.connection = g_bus_get_finish(result, nullptr);
    b.failed = b.connection == nullptr;
    if (b.connection) {
        // The member name is left null, so one subscription brings every signal of the interface
        // and on_signal sorts them by name.
        b.subscription = g_dbus_connection_signal_subscribe(
            b.connection, nullptr, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            on_signal, nullptr, nullptr);
    }
    std::vector<std::function<void()>> waiting;
    // Swapped out first: a callback run by send() may call show(), which must not change the list
    // being walked.
    waiting.swap(b.waiting);
    for (auto& send : waiting) {
        send();
    }
}

struct NotifyCall {
    DesktopNotifications::Handle handle;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    auto it = bus().shown.find(call->handle);
    guint32 id = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
    }
    // Without an entry nobody could close the notification any more, so it is taken off at once;
    // call_close ignores the 0 of a failed call.
    if (it == bus().shown.end()) {
        call_close(id);
        return;
    }
    if (!id) {
        // No service, or one that refused: the notification is gone.
        Shown taken = std::move(it->second);
        bus().shown.erase(it);
        if (taken.closed) {
            taken.closed();
        }
        return;
    }
    // The close() that came early is carried out now that there is a number to name. Its callbacks
    // were already dropped, so none runs.
    if (it->second.close_asked) {
        bus().shown.erase(it);
        call_close(id);
        return;
    }
    it->second.id = id;
}

void send_notify(DesktopNotifications::Handle handle, const std::string& app,
                 const std::string& summary, const std::string& body) {
    Bus& b = bus();
    auto it = b.shown.find(handle);
    if (it == b.shown.end()) {
        return;
    }
    // Reached without a connection when the bus failed, or with one when close() came while the
    // call was still queued. Only the first case tells the caller, through `closed`.
    if (!b.connection || it->second.close_asked) {
        Shown taken = std::move(it->second);
        b.shown.erase(it);
        if (!taken.close_asked && taken.closed) {
            taken.closed();
        }
        return;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions go in pairs of a key and its label; the label is empty because the default action is
    // the click on the body itself.
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The 0 asks for a new notification rather than replacing one, and -1 leaves the time on
    // screen to the service. g_variant_new uses up both builders, so they are not cleared here.
    // The NotifyCall belongs to on_notified, which frees it.
    g_dbus_connection_call(b.connection, kService, kPath, kInterface, "Notify",
                           g_variant_new("(susssasa{sv}i)", app.c_str(), 0u, "", summary.c_str(),
                                         body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeout, nullptr,
                           on_notified, new NotifyCall{handle});
}

}  // namespace

DesktopNotifications::Handle DesktopNotifications::show(const std::string& app,
                                                        const std::string& summary,
                                                        const std::string& body,
                                                        std::function<void()> clicked,
                                                        std::function<void()> closed) {
    Bus& b = bus();
    // Skips 0 when the counter wraps, as 0 means no notification: after 4294967295 comes 0, which
    // is stepped over to 1.
    const Handle handle = ++b.next ? b.next : ++b.next;
    b.shown[handle] = Shown{std::move(clicked), std::move(closed)};
    // Every text is UTF-8 on the bus; a page's text that is not would make
    // the call fail as a whole.
    auto valid = [](const std::string& text) {
        return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)
                   ? text
                   : std::string();
    };
    auto send = [handle, app = valid(app), summary = valid(summary), body = valid(body)] {
        send_notify(handle, app, summary, body);
    };
    // With a failed bus this runs `closed` before show() has returned, so that callback cannot
    // count on the caller having the handle yet.
    if (b.connection || b.failed) {
        send();
    } else {
        b.waiting.push_back(std::move(send));
        if (!b.asked) {
            b.asked = true;
            if (session_bus_known()) {
                g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
            } else {
                b.failed = true;
                std::vector<std::function<void()>> waiting;
                waiting.swap(b.waiting);
                for (auto& notify : waiting) {
                    notify();
                }
            }
        }
    }
    return handle;
}

void DesktopNotifications::close(Handle handle) {
    auto it = bus().shown.find(handle);
    if (it == bus().shown.end()) {
        return;
    }
    if (!it->second.id) {
        // The entry stays, marked, until send_notify or on_notified meets it: the service cannot
        // be told to close what it has not numbered. Dropping the callbacks now also frees what
        // they hold.
        it->second.close_asked = true;
        it->second.clicked = nullptr;
        it->second.closed = nullptr;
        return;
    }
    const guint32 id = it->second.id;
    bus().shown.erase(it);
    call_close(id);
}

unsigned DesktopNotifications::shown() {
    unsigned n = 0;
    for (const auto& [handle, shown] : bus().shown) {
        n += shown.close_asked ? 0 : 1;
    }
    return n;
}

}  // namespace platform
