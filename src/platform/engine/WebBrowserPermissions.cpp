// What sites ask for: the engine's permission requests, held until the
// person answers (or answered from what they answered before), the pages'
// questions whether they have a permission, and the notifications of the
// sites allowed them, shown on the desktop.
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/SitePermissions.h"
#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"
#include "platform/services/DesktopNotifications.h"
#include "resources/Texts.h"

namespace platform {

namespace {

using State = WebBrowser::State;

// The requests of one page that wait at most; a page asking in a loop gets
// the rest denied at once.
constexpr std::size_t kMaxAsks = 8;

// What a request asks for; 0 for one that no site's leave covers (the
// engine's offer to install a media plug-in).
unsigned kinds_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return PermissionLocation;
    }
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return PermissionNotifications;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) {
            return PermissionScreen;
        }
        unsigned kinds = 0;
        if (webkit_user_media_permission_is_for_video_device(media)) {
            kinds |= PermissionCamera;
        }
        if (webkit_user_media_permission_is_for_audio_device(media)) {
            kinds |= PermissionMicrophone;
        }
        return kinds;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return PermissionClipboardRead;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return PermissionDeviceInfo;
    }
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        return PermissionStorageAccess;
    }
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return PermissionPointerLock;
    }
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
        return PermissionMediaKeys;
    }
    return 0;
}

// The answer kept for a request. The names of the devices are no more
// than a site allowed a camera or a microphone may see anyway.
PermissionAnswer kept_answer(const std::string& origin, unsigned kinds) {
    SitePermissions& kept = SitePermissions::user();
    if (kinds == PermissionDeviceInfo &&
        (kept.answer(origin, PermissionCamera) == PermissionAnswer::Allow ||
         kept.answer(origin, PermissionMicrophone) == PermissionAnswer::Allow)) {
        return PermissionAnswer::Allow;
    }
    return kept.answer(origin, kinds);
}

void settle(WebKitPermissionRequest* request, bool allow) {
    if (allow) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
}

void raise_prompt_change(State& s) {
    auto keep = s.shared_from_this();
    s.raise([](BrowserEvents& ev) { ev.on_permission_prompt_change(); });
}

// "scheme://host:port" of an origin the engine names, as origin_of spells
// the page's.
std::string origin_text(WebKitSecurityOrigin* origin) {
    if (!origin) {
        return std::string();
    }
    const std::string scheme = text_of(webkit_security_origin_get_protocol(origin));
    const std::string host = text_of(webkit_security_origin_get_host(origin));
    const guint16 port = webkit_security_origin_get_port(origin);
    if (host.empty()) {
        return std::string();
    }
    std::string address = scheme;
    address.append("://").append(host);
    if (port) {
        address.append(":").append(std::to_string(port));
    }
    address.append("/");
    return WebBrowser::origin_of(address);
}

}  // namespace

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) {
    auto* s = static_cast<State*>(data);
    const unsigned kinds = kinds_of(request);
    // The engine lets a frame of another origin ask only where the page
    // delegated it, and does not say which frame asks: the page's origin
    // answers for the request.
    const std::string origin = WebBrowser::origin_of(text_of(webkit_web_view_get_uri(view)));
    if (!kinds || origin.empty() || (kinds & s->permissions_dismissed)) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    if (const PermissionAnswer kept = kept_answer(origin, kinds); kept != PermissionAnswer::Ask) {
        settle(request, kept == PermissionAnswer::Allow);
        return TRUE;
    }
    if (s->permission_asks.size() >= kMaxAsks) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    s->permission_asks.push_back(
        State::PermissionAsk{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), origin, kinds});
    if (s->permission_asks.size() == 1) {
        raise_prompt_change(*s);
    }
    return TRUE;
}

void answer_permission_ask(State& s, PermissionChoice choice) {
    if (s.permission_asks.empty()) {
        return;
    }
    const State::PermissionAsk front = s.permission_asks.front();
    if (choice == PermissionChoice::Dismiss) {
        s.permissions_dismissed |= front.kinds;
    } else {
        // A choice the file cannot keep holds for this run all the same.
        SitePermissions::user().set(
            front.origin, front.kinds,
            choice == PermissionChoice::Allow ? PermissionAnswer::Allow : PermissionAnswer::Deny);
    }
    // The answer settles the request and every one behind it that it
    // covers: a page that asked twice for the camera is answered twice.
    std::vector<State::PermissionAsk> waiting;
    waiting.swap(s.permission_asks);
    for (State::PermissionAsk& ask : waiting) {
        const bool same = ask.origin == front.origin;
        std::optional<bool> allow;
        if (same && (ask.kinds & s.permissions_dismissed)) {
            allow = false;
        } else if (const PermissionAnswer kept = kept_answer(ask.origin, ask.kinds);
                   kept != PermissionAnswer::Ask) {
            allow = kept == PermissionAnswer::Allow;
        }
        if (allow) {
            settle(ask.request, *allow);
            g_object_unref(ask.request);
        } else {
            s.permission_asks.push_back(std::move(ask));
        }
    }
    raise_prompt_change(s);
}

void forget_permission_asks(State& s) {
    s.permissions_dismissed = 0;
    if (s.deny_permission_asks()) {
        raise_prompt_change(s);
    }
}

gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
    const std::optional<SitePermission> kind =
        SitePermissions::kind_named(text_of(webkit_permission_state_query_get_name(query)));
    const std::string origin =
        origin_text(webkit_permission_state_query_get_security_origin(query));
    if (!kind || origin.empty()) {
        // The engine answers for what no one here is asked about.
        return FALSE;
    }
    switch (kept_answer(origin, *kind)) {
        case PermissionAnswer::Allow:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
            break;
        case PermissionAnswer::Deny:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
            break;
        case PermissionAnswer::Ask:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
            break;
    }
    return TRUE;
}

namespace {

// A notification of a page, shown on the desktop while the engine has it.
struct PageNotification {
    std::weak_ptr<State> state;
    WebKitNotification* notification = nullptr;
    DesktopNotifications::Handle handle = 0;
    gulong closed_handler = 0;
    ~PageNotification() {
        if (closed_handler) {
            g_signal_handler_disconnect(notification, closed_handler);
        }
        g_object_unref(notification);
    }
};

// The page closed its notification (or the engine did with the page).
void on_notification_closed(WebKitNotification*, gpointer data) {
    auto* shown = static_cast<PageNotification*>(data);
    DesktopNotifications::close(shown->handle);
    delete shown;
}

}  // namespace

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                              gpointer data) {
    auto* s = static_cast<State*>(data);
    // The site's name tells whose it is: a page may write anything in it.
    GUri* parsed =
        g_uri_parse(text_of(webkit_web_view_get_uri(view)).c_str(), G_URI_FLAGS_NONE, nullptr);
    const std::string site = parsed ? text_of(g_uri_get_host(parsed)) : std::string();
    if (parsed) {
        g_uri_unref(parsed);
    }
    std::string body = site;
    if (const char* text = webkit_notification_get_body(notification); text && *text) {
        body.append("\n").append(text);
    }
    auto* shown = new PageNotification{s->shared_from_this(),
                                       WEBKIT_NOTIFICATION(g_object_ref(notification))};
    shown->closed_handler =
        g_signal_connect(notification, "closed", G_CALLBACK(on_notification_closed), shown);
    shown->handle = DesktopNotifications::show(
        resources::text::kProductName, text_of(webkit_notification_get_title(notification)), body,
        [shown] {
            // The page may close the notification in its click handler: it
            // is no longer ours to close by then.
            auto state = shown->state.lock();
            WebKitNotification* clicked = WEBKIT_NOTIFICATION(g_object_ref(shown->notification));
            delete shown;
            webkit_notification_clicked(clicked);
            g_object_unref(clicked);
            if (state && !state->destroyed) {
                state->raise([](BrowserEvents& ev) { ev.on_notification_clicked(); });
            }
        },
        [shown] { delete shown; });
    return TRUE;
}

namespace {

struct StandInPlace {
    double latitude = 0;
    double longitude = 0;
};

gboolean on_location_start(WebKitGeolocationManager* manager, gpointer data) {
    const auto* place = static_cast<const StandInPlace*>(data);
    WebKitGeolocationPosition* position =
        webkit_geolocation_position_new(place->latitude, place->longitude, 10.0);
    webkit_geolocation_manager_update_position(manager, position);
    webkit_geolocation_position_free(position);
    return TRUE;
}

}  // namespace

void WebBrowser::use_stand_in_devices(double latitude, double longitude) {
    Engine& e = engine();
    webkit_settings_set_enable_mock_capture_devices(e.settings, TRUE);
    static StandInPlace* place = [&] {
        auto* p = new StandInPlace;
        g_signal_connect(webkit_web_context_get_geolocation_manager(e.context), "start",
                         G_CALLBACK(on_location_start), p);
        return p;
    }();
    place->latitude = latitude;
    place->longitude = longitude;
}

}  // namespace platform
