// A site allowed notifications shows them on the desktop: a notification
// service of the test's own, on a session bus of its own, sees what a page
// behind others shows (with the site's name), and its click selects that
// page and reaches the page's handler.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "platform/core/SitePermissions.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "tests/support/FrameTest.h"
#include "tests/support/SecretService.h"
#include "web/CCorvaneView.h"

namespace {

using platform::SitePermissions;
using test_support::page;

// One path and one name serve for registering the object, owning the bus name and emitting the
// click signal, so a change here moves all three together. kInterface is both the bus name and the
// interface name.
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// GDBus checks incoming calls against this description before on_call runs: a method not listed,
// or arguments of another signature, get an error reply. That is why on_call can take anything but
// Notify to be CloseNotification.
constexpr const char* kXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// The desktop's notification service as far as the browser uses it.
class NotificationServer {
  public:
    struct Shown {
        std::string app, summary, body;
        guint32 id;
    };

    // Every step blocks and drops its error details; a failure shows only as ok() staying false,
    // so a test must assert ok() before relying on the service.
    explicit NotificationServer(const std::string& address) {
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) {
            return;
        }
        info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
        // Registered before the name is requested, so a caller that sees the name owned also finds
        // the object. Calls are dispatched in the main context of this thread, so on_call runs
        // only while the test runs the main loop, and the vectors need no lock.
        g_dbus_connection_register_object(connection_, kPath, info_->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", kInterface, 0u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            guint32 answer = 0;
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
            // In D-Bus, 1 means this connection is now the primary owner. Being queued behind
            // another owner answers 2 and leaves ok_ false.
            ok_ = answer == 1;
        }
    }
    // The constructor can return early, so both pointers may still be null here.
    ~NotificationServer() {
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (info_) {
            g_dbus_node_info_unref(info_);
        }
    }

    bool ok() const { return ok_; }
    // The null destination broadcasts the signal to whoever subscribed. The call doesn't wait for
    // delivery, so its effects have to be waited for.
    void click(guint32 id) {
        g_dbus_connection_emit_signal(connection_, nullptr, kPath, kInterface, "ActionInvoked",
                                      g_variant_new("(us)", id, "default"), nullptr);
    }

    std::vector<Shown> shown;
    std::vector<guint32> closed;

  private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<NotificationServer*>(data);
        if (g_strcmp0(method, "Notify") == 0) {
            const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
            guint32 replaces = 0;
            // The & formats borrow pointers into parameters, which Shown copies into its own
            // strings. The null targets skip the actions, the hints and the timeout.
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary,
                          &body, nullptr, nullptr, nullptr);
            // Ids follow the position in shown: the first notification gets 1, the second 2, never
            // 0. Entries must not be removed, or an id would be given twice.
            const guint32 id = static_cast<guint32>(self->shown.size()) + 1;
            self->shown.push_back(Shown{app, summary, body, id});
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else {
            guint32 id = 0;
            g_variant_get(parameters, "(u)", &id);
            self->closed.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    bool ok_ = false;
};

class DesktopNotificationsTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(bus_.ok());
        // Cleared here and again in TearDown, so that no stored answer passes from one test to
        // another.
        SitePermissions::user().clear();
        server_.set_html("/plain", page("Plain"));
        // The page shows nothing by itself: the test calls notify() when ready. The handler
        // changes the title because that can be observed from outside the page.
        server_.set_html("/notify", page("ready",
                                         "<script>function notify() {"
                                         "  const n = new Notification('你好', {body: '世界'});"
                                         "  n.onclick = () => document.title = 'clicked';"
                                         "  return Notification.permission; }</script>"));
        theApp.m_strStartURL = server_.url("/plain");
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        SitePermissions::user().clear();
        FrameTest::TearDown();
    }
    bool wait(const std::function<bool()>& done) {
        return platform::run_until(done, test_support::kPageWait);
    }
    // As a member it exists before SetUp and outlives the NotificationServer, which is local to
    // the test body.
    test_support::SecretService bus_{false};
};

TEST_F(DesktopNotificationsTest,
       AnAllowedSitesNotificationShowsWithItsSiteAndItsClickSelectsItsPage) {
    NotificationServer desktop(bus_.address());
    ASSERT_TRUE(desktop.ok());
    ASSERT_TRUE(SitePermissions::user().set("http://127.0.0.1:" + std::to_string(server_.port()),
                                            platform::PermissionNotifications,
                                            platform::PermissionAnswer::Allow));
    ASSERT_NO_FATAL_FAILURE(open_frame("Plain"));
    CCorvaneView* plain = view();
    frame_->OpenLinkInTab(plain, server_.url("/notify"), false);
    ASSERT_TRUE(wait([&] {
        // PageAt(1) is tested first because the second tab may not be there yet.
        return frame_->m_wndTabRow.PageAt(1) &&
               frame_->m_wndTabRow.PageAt(1)->m_strPageTitle == "ready";
    }));
    CCorvaneView* notifying = frame_->m_wndTabRow.PageAt(1);
    auto* b = dynamic_cast<platform::WebBrowser*>(notifying->Browser());
    ASSERT_TRUE(b);
    EXPECT_EQ(test_support::eval(*b, "notify()"), std::optional<std::string>("granted"));
    // The script returns without waiting for the D-Bus call, so the notification may arrive later.
    ASSERT_TRUE(wait([&] { return !desktop.shown.empty(); }));
    EXPECT_EQ(desktop.shown[0].app, "Tarnel浏览器");
    EXPECT_EQ(desktop.shown[0].summary, "你好");
    // The host without its port comes first, then the page's own text on the next line.
    EXPECT_EQ(desktop.shown[0].body, "127.0.0.1\n世界");
    // Showing must not switch tabs; without this check, the wait after the click could succeed
    // with the page already selected.
    EXPECT_EQ(view(), plain);

    desktop.click(desktop.shown[0].id);
    EXPECT_TRUE(wait([&] { return view() == notifying; }));
    EXPECT_TRUE(wait([&] { return notifying->m_strPageTitle == "clicked"; }))
        << notifying->m_strPageTitle;
}

}  // namespace
