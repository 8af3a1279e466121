#pragma once
// The state of one WebBrowser and what its files share. The control is
// spread over a few files of this layer, which alone include this header:
// WebBrowser.cpp (the public methods), WebBrowserSignals.cpp (the engine's
// signals), WebBrowserSpare.cpp (the view warmed up before the window shows),
// WebBrowserPrintSave.cpp (printing and saving a page) and
// WebBrowserTools.cpp (the inspector and the page's source).
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Barrier.h"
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
    // The committed page said it may ask before it is left (a beforeunload
    // handler), so closing it asks the page first.
    bool leave_guard = false;
    // The page showed its question since it was last asked whether it may
    // close.
    bool leave_question_shown = false;
    // The person typed into a form of the committed page.
    bool form_input = false;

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

    // Steps the signal handlers and the public methods share ------------------
    ~State() {
        forget_warning();
        answer_resubmits(false);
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

// Every engine signal the control listens to, connected in one place, and
// their disconnection (see WebBrowserSignals.cpp).
void connect_signals(WebBrowser::State& s);
void disconnect_signals(WebBrowser::State& s);
// The engine context's signal for every download of every view, connected
// once by WebBrowser::create(): a download is let through or refused by the
// control whose view started it.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer);

}  // namespace platform
