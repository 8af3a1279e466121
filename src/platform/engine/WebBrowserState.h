#pragma once
// The state of one WebBrowser and what its files share. The control is
// spread over a few files of this layer, which alone include this header:
// WebBrowser.cpp (the public methods), WebBrowserSignals.cpp (the engine's
// signals), WebBrowserSpare.cpp (the view warmed up before the window shows),
// WebBrowserPrintSave.cpp (printing and saving a page) and
// WebBrowserTools.cpp (the inspector and the page's source).
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Barrier.h"
#include "platform/core/ChineseConverter.h"
#include "platform/core/ErrorPages.h"
#include "platform/core/Text.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/UrlHistoryStore.h"

namespace platform {

// The script message channel behind window.external. It exists only in a
// script world of its own, which the pages' scripts cannot reach: a page that
// posted to it in a loop would keep the interface thread from anything else.
constexpr const char* kExternalChannel = "tarnelExternal";
constexpr const char* kExternalWorld = "tarnel-external";
constexpr const char* kExternalSignal = "script-message-received::tarnelExternal";
// Likewise the channel of the login forms, in a world of its own.
constexpr const char* kLoginsChannel = "tarnelLogins";
constexpr const char* kLoginsWorld = "tarnel-logins";
constexpr const char* kLoginsSignal = "script-message-received::tarnelLogins";

// The channel and world of the conversion between simplified and
// traditional Chinese (see WebBrowserChinese.cpp), apart from the pages'
// own scripts.
constexpr const char* kChineseChannel = "tarnelChinese";
constexpr const char* kChineseWorld = "tarnel-chinese";
constexpr const char* kChineseSignal = "script-message-received::tarnelChinese";

// A script or page of the bundle, read once (UI thread only).
const std::string& bundled_text(const char* path);

// A history entry is worth keeping only for an address one can go back to.
// data: addresses carry a whole document and are left out as well.
inline bool recordable(const std::string& uri) {
    return !uri.empty() && uri != "about:blank" &&
           !iequals_ascii(std::string_view(uri).substr(0, 5), "data:");
}

inline std::string text_of(const char* s) {
    return s ? std::string(s) : std::string();
}

// The controls that exist, so a control handed back for a new window is
// checked before it is used.
std::unordered_map<const BrowserControl*, WebBrowser::State*>& live_browsers();

struct WebBrowser::State : std::enable_shared_from_this<WebBrowser::State> {
    // The control and its window ----------------------------------------------
    WebBrowser* owner = nullptr;
    BrowserEvents* events = nullptr;
    // The window the view is placed in; null once the view is gone.
    Window* host = nullptr;
    // The control this one was made related to; only such a control may be
    // handed back for a new window.
    const WebBrowser* opener = nullptr;

    // The view ----------------------------------------------------------------
    // Strong references; `view_alive` turns false when the host's widgets
    // are taken down before this control.
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    GCancellable* cancellable = nullptr;
    bool view_alive = false;
    // Set when the control is destroyed inside one of its own events, so the
    // handler that raised it stops at once.
    bool destroyed = false;

    // The page process --------------------------------------------------------
    // The spare view whose process this page took over, released once the
    // page has started its first load there.
    WebKitWebView* spare = nullptr;
    // The origin the page process holds for this page: the last committed,
    // or the first load's before anything is committed.
    std::string process_origin;

    // What the page shows -----------------------------------------------------
    // The last reported values.
    std::string title;
    std::string title_uri;
    std::string status_text;
    std::string location;
    long progress = -1;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool loading = false;
    PageSecurity security = PageSecurity::None;
    // The page has the screen (requestFullscreen, a video's button).
    bool full_screen = false;

    // The load under way ------------------------------------------------------
    // The address of the load under way, from its start until it commits or
    // ends: the page the person asked for, should its process end meanwhile.
    std::string opening;
    // Redirects the load under way has followed.
    int redirects = 0;
    // Loads that would send a form again, held (one reference each) until
    // the person answers whether to; and whether the person asked for the
    // load under way (reload, back or forward): a page's own script may not
    // send a form again, nor ask the person again and again.
    std::vector<WebKitPolicyDecision*> resubmits;
    bool person_reloads = false;

    // The address of a load that waits for the filter lists (at start-up,
    // while they are read): where the page is going before the engine knows.
    std::string deferred_load;

    // HTTPS first (HttpsFirst.cpp): the https: address being tried, the
    // http: one it falls back to, and the timer that gives up on the try.
    std::string https_try;
    std::string https_fallback;
    guint https_timer = 0;

    // The notice in place of the page, and the crash --------------------------
    // A page of ours in place of the page: loading, then shown. It stands
    // under the page's address and is replaced by the next navigation.
    enum class Notice { None, Loading, Shown };
    Notice notice = Notice::None;
    WebBrowser::PageNotice notice_kind = WebBrowser::PageNotice::None;
    int notice_tries = 0;
    // The address the crash notice is loaded under, until it is decided on.
    std::string crash_notice_uri;

    // The certificate warning -------------------------------------------------
    // The certificate the warning page is about, and the token of its link
    // that goes on to the site.
    struct CertificateWarning {
        std::string token;
        std::string host;
        std::string uri;
        GTlsCertificate* certificate = nullptr;
        // Presses on the page when the warning went up: going on takes one
        // more, since the engine counts a click made by a script run from
        // outside the page as a gesture too.
        unsigned long gestures = 0;
    };
    CertificateWarning warning;

    // Gestures and the windows they open --------------------------------------
    // Presses of a mouse button or key on the page, and the one that last
    // opened a window: the engine lets every window.open in a click handler
    // through, so one gesture is allowed one new window here.
    unsigned long gestures = 0;
    unsigned long gesture_opened = 0;
    // The gesture that last opened a link in a new tab, likewise.
    unsigned long gesture_tabbed = 0;

    // Find --------------------------------------------------------------------
    // The most matches find() counts; the engine answers more as G_MAXUINT.
    unsigned find_limit = 0;

    // Downloads ---------------------------------------------------------------
    // Downloads go like windows: one per gesture on the page, or per address
    // the browser itself was asked to open until it commits; what a
    // document starts by itself beyond that is refused after the first.
    bool host_request_pending = false;
    unsigned long gesture_downloaded = 0;
    bool free_download_used = false;

    // The encoding ------------------------------------------------------------
    // Set while the engine reloads the page for an encoding we gave it, so
    // that the reload's commit keeps it; and whether the encoding given is
    // UTF-8 found in a page that named none (see WebBrowserCharset.cpp).
    bool charset_reload = false;
    std::string charset_reload_uri;
    bool charset_detected = false;
    // The encoding the site of the page committed last wants ("" the
    // engine's own).
    std::string charset_wanted;
    // Counts the pages committed, so that a look at a page's bytes that
    // comes back after the next page has committed is dropped.
    unsigned long commits = 0;

    // Simplified and traditional Chinese --------------------------------------
    // Whether the page's text is shown converted; each start, undo and new
    // document counts a generation, so answers for an earlier one are
    // dropped. The way the page goes is decided by its first batch.
    bool chinese_on = false;
    unsigned chinese_generation = 0;
    // The way the page's conversion goes, found by the worker in its first
    // batch; only the worker reads and writes it, a new one at each start.
    std::shared_ptr<std::optional<ChineseConverter::Direction>> chinese_direction;
    // What the site asks for --------------------------------------------------
    // Requests waiting for the person's answer, oldest first (one reference
    // each), and the kinds the person dismissed on this page, which it is
    // not asked for again until it goes elsewhere.
    struct PermissionAsk {
        WebKitPermissionRequest* request = nullptr;
        std::string origin;
        unsigned kinds = 0;
    };
    std::vector<PermissionAsk> permission_asks;
    unsigned permissions_dismissed = 0;

    // Saved logins -------------------------------------------------------------
    // The login the page last sent while saving it is offered; the password
    // is held here only until the person answers.
    struct PendingLogin {
        std::string origin;
        std::string user;
        std::string password;
    };
    PendingLogin login_offer;

    // Steps the signal handlers and the public methods share ------------------
    ~State() {
        forget_warning();
        if (https_timer) {
            g_source_remove(https_timer);
        }
        answer_resubmits(false);
        deny_permission_asks();
        std::fill(login_offer.password.begin(), login_offer.password.end(), '\0');
    }

    // Denies every request still waiting; true when there was one.
    bool deny_permission_asks() {
        std::vector<PermissionAsk> held;
        held.swap(permission_asks);
        for (PermissionAsk& ask : held) {
            webkit_permission_request_deny(ask.request);
            g_object_unref(ask.request);
        }
        return !held.empty();
    }

    // Lets the held loads go on, or drops them.
    void answer_resubmits(bool send) {
        std::vector<WebKitPolicyDecision*> held;
        held.swap(resubmits);
        for (WebKitPolicyDecision* decision : held) {
            if (send) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            g_object_unref(decision);
        }
    }

    void forget_warning() {
        if (warning.certificate) {
            g_object_unref(warning.certificate);
        }
        warning = CertificateWarning{};
    }

    // Raises one event; an exception must never unwind into the engine.
    template <typename Fn>
    void raise(Fn&& fn) {
        call_guarded("web view event handler", [&] { fn(*events); });
    }

    void set_status_text(std::string text) {
        if (text != status_text) {
            status_text = std::move(text);
            raise([&](BrowserEvents& ev) { ev.on_status_text_change(status_text); });
        }
    }

    void update_commands() {
        bool back = webkit_web_view_can_go_back(view);
        bool forward = webkit_web_view_can_go_forward(view);
        auto keep = shared_from_this();
        if (back != can_go_back) {
            can_go_back = back;
            raise(
                [&](BrowserEvents& ev) { ev.on_command_state_change(BrowserCommand::Back, back); });
        }
        if (!destroyed && forward != can_go_forward) {
            can_go_forward = forward;
            raise([&](BrowserEvents& ev) {
                ev.on_command_state_change(BrowserCommand::Forward, forward);
            });
        }
    }

    void set_loading(bool now) {
        if (now != loading) {
            loading = now;
            raise([&](BrowserEvents& ev) { ev.on_loading_change(now); });
        }
    }

    void set_security(PageSecurity now) {
        if (now != security) {
            security = now;
            raise([&](BrowserEvents& ev) { ev.on_security_change(now); });
        }
    }

    // The view reads the address at each title change, so a new address with
    // the same title (an untitled page, a pushState) is reported as well.
    // A document without a title of its own (a PDF, a picture, a text file)
    // is named after its file once it has loaded (`loaded`), on the tab and
    // in the history alike; while a load is under way an empty title is
    // what the engine says, as it clears the old page's title.
    void publish_title(bool loaded = false) {
        std::string now = text_of(webkit_web_view_get_title(view));
        if (now.empty() && (loaded || !webkit_web_view_is_loading(view))) {
            now = WebBrowser::title_from_address(location);
        }
        if (now == title && location == title_uri) {
            return;
        }
        bool title_changed = now != title;
        title = std::move(now);
        title_uri = location;
        if (title_changed && !title.empty() && recordable(location)) {
            UrlHistoryStore::user().update_title(location, title);
        }
        raise([&](BrowserEvents& ev) { ev.on_title_change(title); });
    }

    // Releases the spare view (see WebBrowserSpare.cpp).
    void drop_spare();

    // The engine answers an address on another service's port with an empty
    // page and no failure at all, so such an address gets our page instead.
    bool refuse_blocked_port(const std::string& uri) {
        if (!is_blocked_port_address(uri)) {
            return false;
        }
        show_notice(WebBrowser::PageNotice::LoadError,
                    error_page_html(LoadFailure::PortBlocked, uri), uri);
        return true;
    }

    // Shows one of our pages in place of the page that failed, under the
    // address asked for: the box and the tab keep it, and reload() loads it
    // again. The page has no visit of its own in the history.
    void show_notice(WebBrowser::PageNotice kind, const std::string& html, const std::string& uri) {
        opening.clear();
        location = uri;
        notice = Notice::Loading;
        notice_kind = kind;
        notice_tries = 0;
        webkit_web_view_load_alternate_html(view, html.c_str(), uri.c_str(), nullptr);
        set_status_text(std::string());
        // The page of ours is no connection to the site.
        if (!destroyed) {
            set_security(PageSecurity::None);
        }
        if (!destroyed && (title != uri || title_uri != uri)) {
            title = uri;
            title_uri = uri;
            raise([&](BrowserEvents& ev) { ev.on_title_change(title); });
        }
    }
};

// HTTPS first for a view (see HttpsFirst.h): a try loads `https` and falls
// back to `http`; the load's events and failures are passed on here, and a
// failure that ends a try is answered by the fallback (true).
void start_https_try(WebBrowser::State& s, const std::string& https, const std::string& http);
void https_load_event(WebBrowser::State& s, WebKitLoadEvent event, const char* uri);
bool https_try_failed(WebBrowser::State& s, const char* failing_uri);
// Forgets the try under way: the page was sent elsewhere.
void end_https_try(WebBrowser::State& s);
// The page's encoding at each commit and each finished load (see
// WebBrowserCharset.cpp).
void charset_on_commit(WebBrowser::State& s);
void charset_on_finish(WebBrowser::State& s);
// The page's Chinese converted (see WebBrowserChinese.cpp): each commit
// shows the new document's own text, each finished load converts it again
// when its site wants that, and the script's batches arrive here.
void chinese_on_commit(WebBrowser::State& s);
void chinese_on_finish(WebBrowser::State& s);
void warm_chinese_converter();
void on_chinese_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
// Our items in the page's context menu (see WebBrowserContextMenu.cpp).
void connect_context_menu(WebBrowser::State& s);
// What sites ask for (see WebBrowserPermissions.cpp): a request for a
// permission, a page's question whether it has one, a notification to show,
// and the person's answer to the request waiting.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data);
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                   gpointer data);
gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data);
void answer_permission_ask(WebBrowser::State& s, PermissionChoice choice);
// The login forms' messages (see WebBrowserLogins.cpp), and a page of
// another site committed, which ends an offer to save a login.
void on_login_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
void forget_login_offer(WebBrowser::State& s, const std::string& committed_origin);
// A new document forgets what the last one asked for.
void forget_permission_asks(WebBrowser::State& s);

// Every engine signal the control listens to, connected in one place, and
// their disconnection (see WebBrowserSignals.cpp).
void connect_signals(WebBrowser::State& s);
void disconnect_signals(WebBrowser::State& s);
// The engine context's signal for every download of every view, connected
// once by WebBrowser::create(): a download is let through or refused by the
// control whose view started it.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer);

}  // namespace platform
