#include "platform/engine/WebBrowser.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <ctime>
#include <exception>
#include <random>
#include <unordered_map>
#include <utility>

#include "platform/core/Barrier.h"
#include "platform/core/DownloadNames.h"
#include "platform/core/ErrorPages.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/WebEngine.h"
#include "platform/services/UrlHistoryStore.h"
#include "platform/window/Bundle.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "platform/window/WindowNative.h"

namespace platform {
namespace {

// The script message channel behind window.external. It exists only in a
// script world of its own, which the pages' scripts cannot reach: a page that
// posted to it in a loop would keep the interface thread from anything else.
constexpr const char* kExternalChannel = "tarnelExternal";
constexpr const char* kExternalWorld = "tarnel-external";
constexpr const char* kExternalSignal = "script-message-received::tarnelExternal";
// The names window.external passes on to the view. "addFavorite" is accepted
// by the script and does nothing, so it never reaches this side.
constexpr std::string_view kExternalCalls[] = {"goNextPage", "gbLastPage"};

// Defines window.external in every frame before the page's own scripts run,
// and passes its calls, at a bounded rate, from the channel's world to this
// side (what they allow is explained in the scripts).
constexpr const char* kExternalScript = "web/external.js";
constexpr const char* kExternalRelay = "web/external-relay.js";

// Copies the focused frame's selection, if it has one, in the page itself
// and answers "copied", "none" or "unknown" (see the script).
constexpr const char* kCopyScript = "web/copy.js";

// Shown in place of a page whose process ended. It has no title, so the tab
// keeps the page's own title while the notice is up.
constexpr const char* kCrashNotice = "web/crash.html";

// A script or page of the bundle, read once (UI thread only).
const std::string& bundled_text(const char* path) {
    static std::unordered_map<std::string, std::string> texts;
    auto found = texts.find(path);
    if (found == texts.end()) {
        found = texts.emplace(path, bundled_file(path).value_or("")).first;
    }
    return found->second;
}

// The certificate warning's way on: a link to an address of this scheme
// and a token of that warning, which no page can guess.
constexpr std::string_view kProceedScheme = "tarnel-proceed:";

// The certificate flags are passed on as they are.
constexpr bool same_bit(GTlsCertificateFlags theirs, CertificateProblem ours) {
    return static_cast<unsigned>(theirs) == static_cast<unsigned>(ours);
}
static_assert(same_bit(G_TLS_CERTIFICATE_UNKNOWN_CA, CertUnknownCa) &&
              same_bit(G_TLS_CERTIFICATE_BAD_IDENTITY, CertBadIdentity) &&
              same_bit(G_TLS_CERTIFICATE_NOT_ACTIVATED, CertNotActivated) &&
              same_bit(G_TLS_CERTIFICATE_EXPIRED, CertExpired) &&
              same_bit(G_TLS_CERTIFICATE_REVOKED, CertRevoked) &&
              same_bit(G_TLS_CERTIFICATE_INSECURE, CertInsecure) &&
              same_bit(G_TLS_CERTIFICATE_GENERIC_ERROR, CertGenericError));

std::string random_token() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
        token += part;
    }
    return token;
}

// How many notices in a row are loaded into page processes that end before
// one shows: enough for a person who kills a page again and again, and a
// process that cannot start at all is not restarted for ever.
constexpr int kNoticeTries = 3;

constexpr std::string_view kKeptSchemes[] = {"http", "https", "file",      "about",
                                             "data", "blob",  "javascript"};

// A history entry is worth keeping only for an address one can go back to.
// data: addresses carry a whole document and are left out as well.
bool recordable(const std::string& uri) {
    return !uri.empty() && uri != "about:blank" &&
           !iequals_ascii(std::string_view(uri).substr(0, 5), "data:");
}

std::string text_of(const char* s) {
    return s ? std::string(s) : std::string();
}

// The controls that exist, so a control handed back for a new window is
// checked before it is used.
std::unordered_map<const BrowserControl*, WebBrowser::State*>& live_browsers() {
    static auto* live = new std::unordered_map<const BrowserControl*, WebBrowser::State*>;
    return *live;
}

}  // namespace

// ---------------------------------------------------------------------------

struct WebBrowser::State : std::enable_shared_from_this<WebBrowser::State> {
    WebBrowser* owner = nullptr;
    BrowserEvents* events = nullptr;
    Window* host = nullptr;
    // Strong references; `view_alive` turns false when the host's widgets
    // are taken down before this control.
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    GCancellable* cancellable = nullptr;
    bool view_alive = false;
    // Set when the control is destroyed inside one of its own events, so the
    // handler that raised it stops at once.
    bool destroyed = false;
    // The control this one was made related to; only such a control may be
    // handed back for a new window.
    const WebBrowser* opener = nullptr;
    // The spare view whose process this page took over, released once the
    // page has started its first load there.
    WebKitWebView* spare = nullptr;
    // The origin the page process holds for this page: the last committed,
    // or the first load's before anything is committed.
    std::string process_origin;

    // The last reported values.
    std::string title;
    std::string title_uri;
    std::string status_text;
    std::string location;
    long progress = -1;
    bool can_go_back = false;
    bool can_go_forward = false;

    // The address of the load under way, from its start until it commits or
    // ends: the page the person asked for, should its process end meanwhile.
    std::string opening;

    // A page of ours in place of the page: loading, then shown. It stands
    // under the page's address and is replaced by the next navigation.
    enum class Notice { None, Loading, Shown };
    Notice notice = Notice::None;
    WebBrowser::PageNotice notice_kind = WebBrowser::PageNotice::None;
    int notice_tries = 0;
    // The address the crash notice is loaded under, until it is decided on.
    std::string crash_notice_uri;
    // Redirects the load under way has followed.
    int redirects = 0;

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

    void forget_warning() {
        if (warning.certificate) {
            g_object_unref(warning.certificate);
        }
        warning = CertificateWarning{};
    }
    ~State() { forget_warning(); }

    // Presses of a mouse button or key on the page, and the one that last
    // opened a window: the engine lets every window.open in a click handler
    // through, so one gesture is allowed one new window here.
    unsigned long gestures = 0;
    unsigned long gesture_opened = 0;

    // The most matches find() counts; the engine answers more as G_MAXUINT.
    unsigned find_limit = 0;

    // Downloads go like windows: one per gesture on the page, or per address
    // the browser itself was asked to open until it commits; what a
    // document starts by itself beyond that is refused after the first.
    bool host_request_pending = false;
    unsigned long gesture_downloaded = 0;
    bool free_download_used = false;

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

    // The view reads the address at each title change, so a new address with
    // the same title (an untitled page, a pushState) is reported as well.
    void publish_title() {
        std::string now = text_of(webkit_web_view_get_title(view));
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

    void drop_spare() {
        if (spare) {
            gtk_widget_destroy(GTK_WIDGET(spare));
            g_object_unref(std::exchange(spare, nullptr));
        }
    }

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
        if (!destroyed && (title != uri || title_uri != uri)) {
            title = uri;
            title_uri = uri;
            raise([&](BrowserEvents& ev) { ev.on_title_change(title); });
        }
    }
};

namespace {

using State = WebBrowser::State;

// Going on past a certificate warning takes a click on its link while it
// shows; the certificate is then accepted for its host until the end of the
// run.
void proceed_past_warning(State& s, WebKitNavigationAction* action, const std::string& token) {
    const bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                             WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
    State::CertificateWarning& w = s.warning;
    if (!clicked || s.gestures == w.gestures ||
        s.notice_kind != WebBrowser::PageNotice::Certificate || w.token.empty() ||
        token != w.token || !w.certificate) {
        return;
    }
    webkit_web_context_allow_tls_certificate_for_host(engine().context, w.certificate,
                                                      w.host.c_str());
    const std::string uri = w.uri;
    s.forget_warning();
    webkit_web_view_load_uri(s.view, uri.c_str());
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        text_of(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    if (starts_with(uri, kProceedScheme)) {
        webkit_policy_decision_ignore(decision);
        proceed_past_warning(*s, action, uri.substr(kProceedScheme.size()));
        return TRUE;
    }
    // The crash notice's own load is no navigation of the page's. Every other
    // load the view starts forgets the notice's address first.
    if (!s->crash_notice_uri.empty() && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        uri == s->crash_notice_uri) {
        s->crash_notice_uri.clear();
        return FALSE;
    }
    bool cancel = false;
    auto keep = s->shared_from_this();
    s->raise([&](BrowserEvents& ev) { ev.on_before_navigate(uri, cancel); });
    if (cancel) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Error notices ask for no decision, so a navigation decided here is a
    // page taking the notice's place.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        s->notice = State::Notice::None;
        s->notice_kind = WebBrowser::PageNotice::None;
        s->notice_tries = 0;
    }
    return FALSE;
}

void on_mouse_target_changed(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    s->set_status_text(webkit_hit_test_result_context_is_link(hit)
                           ? text_of(webkit_hit_test_result_get_link_uri(hit))
                           : std::string());
}

void on_progress(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    long progress = std::lround(webkit_web_view_get_estimated_load_progress(view) * 100.0);
    if (progress != s->progress) {
        s->progress = progress;
        s->raise([&](BrowserEvents& ev) { ev.on_progress_change(progress, 100); });
    }
}

void on_title(WebKitWebView*, GParamSpec*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    // A crashed page's title reads "" and the notice has none; the tab keeps
    // the page's title until it is loaded again.
    if (s->notice == State::Notice::None) {
        s->publish_title();
    }
}

void on_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    // While a load is under way the address is only provisional: the page
    // being opened, which counts once committed. Outside a load it changes by
    // pushState or a fragment.
    std::string uri = text_of(webkit_web_view_get_uri(view));
    if (s->notice != State::Notice::None || uri.empty()) {
        return;
    }
    if (webkit_web_view_is_loading(view)) {
        s->opening = std::move(uri);
    } else if (uri != s->location) {
        s->location = std::move(uri);
        s->publish_title();
    }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    s->drop_spare();
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            s->redirects = 0;
            if (s->notice == State::Notice::Shown) {
                s->notice = State::Notice::None;
                s->notice_kind = WebBrowser::PageNotice::None;
            }
            // The page being opened. Its address came before, but a page
            // still loading when it was asked for ends its own load after
            // that, which forgets the address opened.
            if (s->notice == State::Notice::None) {
                if (std::string uri = text_of(webkit_web_view_get_uri(view)); !uri.empty()) {
                    s->opening = std::move(uri);
                }
            }
            break;
        case WEBKIT_LOAD_COMMITTED:
            if (s->notice == State::Notice::Loading) {
                s->notice = State::Notice::Shown;
                s->notice_tries = 0;
                break;
            }
            s->opening.clear();
            s->host_request_pending = false;
            s->free_download_used = false;
            if (std::string uri = text_of(webkit_web_view_get_uri(view)); !uri.empty()) {
                s->process_origin = WebBrowser::origin_of(uri);
                s->location = uri;
                if (recordable(uri)) {
                    UrlHistoryStore::user().record(uri, text_of(webkit_web_view_get_title(view)),
                                                   static_cast<std::int64_t>(std::time(nullptr)));
                }
            }
            break;
        case WEBKIT_LOAD_FINISHED:
            if (s->notice == State::Notice::None) {
                s->opening.clear();
                s->publish_title();
            }
            break;
        case WEBKIT_LOAD_REDIRECTED:
            ++s->redirects;
            break;
    }
    if (!s->destroyed) {
        s->update_commands();
    }
}

void on_back_forward_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                             gpointer data) {
    static_cast<State*>(data)->update_commands();
}

gboolean on_input_pressed(GtkWidget*, GdkEvent*, gpointer data) {
    ++static_cast<State*>(data)->gestures;
    return FALSE;
}

// The engine binds no key to undo in a page's fields: Ctrl+Z and
// Alt+Backspace run its undo here, as they do in the program's edit boxes.
gboolean on_page_key(GtkWidget*, GdkEventKey* ev, gpointer data) {
    auto* s = static_cast<State*>(data);
    const guint mods = ev->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl_z =
        mods == GDK_CONTROL_MASK && (ev->keyval == GDK_KEY_z || ev->keyval == GDK_KEY_Z);
    const bool alt_back = mods == GDK_MOD1_MASK && ev->keyval == GDK_KEY_BackSpace;
    if ((!ctrl_z && !alt_back) || !s->view_alive) {
        return FALSE;
    }
    webkit_web_view_execute_editing_command(s->view, WEBKIT_EDITING_COMMAND_UNDO);
    return TRUE;
}

// Whether a window asked for may open. Without a gesture the engine has
// already applied the pop-up setting. A gesture that has opened its window
// counts as none: the rest open only where pop-ups without a click are
// allowed.
bool may_open_window(State& s, WebKitNavigationAction* action) {
    if (!action || !webkit_navigation_action_is_user_gesture(action)) {
        return true;
    }
    if (s.gestures != s.gesture_opened) {
        s.gesture_opened = s.gestures;
        return true;
    }
    return webkit_settings_get_javascript_can_open_windows_automatically(engine().settings);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (!may_open_window(*s, action)) {
        return nullptr;
    }
    BrowserControl* created = nullptr;
    bool cancel = false;
    auto keep = s->shared_from_this();
    s->raise([&](BrowserEvents& ev) { ev.on_new_window(*s->owner, created, cancel); });
    if (cancel || !created || s->destroyed) {
        return nullptr;
    }
    auto found = live_browsers().find(created);
    const State* made = found != live_browsers().end() ? found->second : nullptr;
    if (!made || !made->view_alive) {
        return nullptr;
    }
    // An unrelated view would make the engine abort the whole process.
    if (made->opener != s->owner) {
        g_warning("a new window's control was not made related to its opener; refused");
        return nullptr;
    }
    return GTK_WIDGET(made->view);
}

bool may_download(State& s) {
    if (s.host_request_pending) {
        s.host_request_pending = false;
        return true;
    }
    if (s.gestures != s.gesture_downloaded) {
        s.gesture_downloaded = s.gestures;
        return true;
    }
    if (!s.free_download_used) {
        s.free_download_used = true;
        return true;
    }
    return false;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    State* s = nullptr;
    for (auto& [control, state] : live_browsers()) {
        if (state->view_alive && state->view == view) {
            s = state;
        }
    }
    if (s && !may_download(*s)) {
        refuse_download(download);
        return;
    }
    take_download(download, s ? s->host : nullptr);
}

void on_close(WebKitWebView*, gpointer data) {
    static_cast<State*>(data)->raise([](BrowserEvents& ev) { ev.on_window_closed(); });
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    // A page being opened when the process ended is the one the person asked
    // for: the notice stands in for it, and Refresh loads it. Its title is
    // not known, so the tab shows its address rather than the last page's.
    bool retitle = false;
    if (s->notice == State::Notice::None && !s->opening.empty() && s->opening != s->location) {
        s->location = s->opening;
        retitle = true;
    }
    s->opening.clear();
    // The engine forgets the address with the process; the notice is loaded
    // under the address kept here, so the page stays what it was. A notice
    // still loading went with the process and is loaded again.
    // It is loaded as a page of that address, not as an error page in its
    // place: after an error page here the engine often kept the connection
    // of a page process for good (a thread and a descriptor each time).
    if (s->notice_tries < kNoticeTries) {
        ++s->notice_tries;
        s->crash_notice_uri = s->location.empty() ? "about:blank" : s->location;
        webkit_web_view_load_html(view, bundled_text(kCrashNotice).c_str(),
                                  s->crash_notice_uri.c_str());
    }
    s->notice = State::Notice::Loading;
    s->notice_kind = WebBrowser::PageNotice::Crash;
    s->set_status_text(std::string());
    if (retitle && !s->destroyed) {
        s->title = s->location;
        s->title_uri = s->location;
        s->raise([&](BrowserEvents& ev) { ev.on_title_change(s->title); });
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
    auto* s = static_cast<State*>(data);
    const std::optional<LoadFailure> failure =
        error ? classify_load_error(g_quark_to_string(error->domain), error->code, s->redirects)
              : LoadFailure::Other;
    // A stopped load, or one that became a download, keeps the page there was.
    if (!failure || s->notice == State::Notice::Loading) {
        return FALSE;
    }
    auto keep = s->shared_from_this();
    const std::string uri = text_of(failing_uri);
    s->show_notice(WebBrowser::PageNotice::LoadError, error_page_html(*failure, uri), uri);
    return TRUE;
}

gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar* failing_uri,
                                        GTlsCertificate* certificate, GTlsCertificateFlags errors,
                                        gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    const std::string uri = text_of(failing_uri);
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    const std::string host = parsed ? text_of(g_uri_get_host(parsed)) : std::string();
    if (parsed) {
        g_uri_unref(parsed);
    }
    s->forget_warning();
    s->warning.token = random_token();
    s->warning.host = host;
    s->warning.uri = uri;
    s->warning.certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
    s->warning.gestures = s->gestures;
    s->show_notice(WebBrowser::PageNotice::Certificate,
                   certificate_page_html(host, static_cast<unsigned>(errors),
                                         std::string(kProceedScheme) + s->warning.token),
                   uri);
    return TRUE;
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto* s = static_cast<State*>(data);
    ask_login(s->host, request);
    return TRUE;
}

void on_external_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* s = static_cast<State*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_string(value)) {
        return;
    }
    char* raw = jsc_value_to_string(value);
    const std::string name = text_of(raw);
    g_free(raw);
    // Only the known names pass, whatever reaches the channel.
    for (std::string_view known : kExternalCalls) {
        if (name == known) {
            s->raise([&](BrowserEvents& ev) { ev.on_external_call(name); });
            return;
        }
    }
}

// The engine's count of every match; the search itself reports only how
// many it passed on its way to the next one.
void on_counted_matches(WebKitFindController*, guint matches, gpointer data) {
    auto* s = static_cast<State*>(data);
    const unsigned shown = matches > s->find_limit ? s->find_limit : matches;
    s->raise([&](BrowserEvents& ev) { ev.on_find_result(shown); });
}

void on_view_destroyed(GtkWidget*, gpointer data) {
    auto* s = static_cast<State*>(data);
    s->view_alive = false;
    s->host = nullptr;
}

// Every engine signal the control listens to, in one place.
void connect_signals(State& s) {
    gpointer data = &s;
    g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(s.view, "mouse-target-changed", G_CALLBACK(on_mouse_target_changed), data);
    g_signal_connect(s.view, "notify::estimated-load-progress", G_CALLBACK(on_progress), data);
    g_signal_connect(s.view, "notify::title", G_CALLBACK(on_title), data);
    g_signal_connect(s.view, "notify::uri", G_CALLBACK(on_uri), data);
    g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(s.view, "create", G_CALLBACK(on_create), data);
    g_signal_connect(s.view, "close", G_CALLBACK(on_close), data);
    g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);
    g_signal_connect(s.view, "load-failed", G_CALLBACK(on_load_failed), data);
    g_signal_connect(s.view, "load-failed-with-tls-errors",
                     G_CALLBACK(on_load_failed_with_tls_errors), data);
    g_signal_connect(s.view, "authenticate", G_CALLBACK(on_authenticate), data);
    g_signal_connect(s.view, "destroy", G_CALLBACK(on_view_destroyed), data);
    g_signal_connect(s.view, "button-press-event", G_CALLBACK(on_input_pressed), data);
    g_signal_connect(s.view, "key-press-event", G_CALLBACK(on_input_pressed), data);
    g_signal_connect(s.view, "key-press-event", G_CALLBACK(on_page_key), data);
    g_signal_connect(webkit_web_view_get_back_forward_list(s.view), "changed",
                     G_CALLBACK(on_back_forward_changed), data);
    g_signal_connect(s.content, kExternalSignal, G_CALLBACK(on_external_message), data);
    WebKitFindController* find = webkit_web_view_get_find_controller(s.view);
    g_signal_connect(find, "counted-matches", G_CALLBACK(on_counted_matches), data);
}

void disconnect_signals(State& s) {
    g_signal_handlers_disconnect_by_data(s.view, &s);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(s.view), &s);
    g_signal_handlers_disconnect_by_data(s.content, &s);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(s.view), &s);
}

struct ScriptCall {
    std::weak_ptr<State> state;
    WebBrowser::ScriptDone done;
};

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::optional<std::string> text;
    if (value) {
        if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            char* raw = jsc_value_to_string(value);
            text = text_of(raw);
            g_free(raw);
        } else {
            text = std::string();
        }
        g_object_unref(value);
    }
    if (error) {
        g_error_free(error);
    }
    auto state = call->state.lock();
    if (!state || state->destroyed || !call->done) {
        return;
    }
    call_guarded("script callback", [&] { call->done(std::move(text)); });
}

void on_cleared(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<WebBrowser::ClearDone> done(static_cast<WebBrowser::ClearDone*>(data));
    GError* error = nullptr;
    gboolean ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                           result, &error);
    if (error) {
        g_error_free(error);
    }
    // An exception must never unwind into the engine.
    try {
        (*done)(ok != FALSE);
    } catch (...) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------

WebBrowser::WebBrowser() : s_(std::make_shared<State>()) {
    s_->owner = this;
    live_browsers()[this] = s_.get();
}

void WebBrowser::prepare_engine(std::string_view first_address) {
    Engine& e = engine();
    if (e.spare) {
        return;
    }
    // The engine's first view and first page process cost tens of
    // milliseconds each that later ones do not; here they are paid before
    // the window shows instead of while it answers.
    e.spare = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", e.context, "settings", e.settings, nullptr)));
    // An empty document under the site's origin: the engine then counts
    // the process as the site's and keeps the first page there, where a
    // blank one would be left for a process of the site's own. Nothing is
    // asked of the site. Only an http or https address has an origin.
    const std::string origin = origin_of(complete_address(first_address));
    if (!origin.empty()) {
        webkit_web_view_load_html(e.spare, "", (origin + "/").c_str());
        e.spare_started = true;
    }
}

std::unique_ptr<WebBrowser> WebBrowser::create(Window& host, BrowserEvents& events,
                                               WebBrowser* related_to,
                                               const WebBrowser* process_of) {
    Window::Native* native = host.native();
    if (!native || !native->box) {
        return nullptr;
    }
    Engine& e = engine();
    static const bool downloads_watched = [&] {
        g_signal_connect(e.context, "download-started", G_CALLBACK(on_download_started), nullptr);
        return true;
    }();
    (void)downloads_watched;
    std::unique_ptr<WebBrowser> browser(new WebBrowser());
    State& s = *browser->s_;
    s.events = &events;
    s.cancellable = g_cancellable_new();

    // Each view has its own content manager: the message channel does not
    // say which view a message came from.
    s.content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(
        bundled_text(kExternalScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(s.content, script);
    webkit_user_script_unref(script);
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        bundled_text(kExternalRelay).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kExternalWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(s.content, relay);
    webkit_user_script_unref(relay);
    webkit_user_content_manager_register_script_message_handler_in_world(
        s.content, kExternalChannel, kExternalWorld);

    // A related view is what webkit_web_view_new_with_related_view makes,
    // except that it would share the opener's content manager and so its
    // window.external channel. It is also how a view starts in another's
    // page process without being its window.
    const bool opened = related_to && related_to->s_->view_alive;
    const WebBrowser* shares = opened                                     ? related_to
                               : process_of && process_of->s_->view_alive ? process_of
                                                                          : nullptr;
    WebKitWebView* related = shares ? shares->s_->view : nullptr;
    if (!shares && e.spare) {
        s.spare = std::exchange(e.spare, nullptr);
        if (std::exchange(e.spare_started, false)) {
            related = s.spare;
        }
    }
    GObject* view = related ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                    "user-content-manager", s.content, "settings",
                                                    e.settings, nullptr))
                            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", e.context,
                                                    "user-content-manager", s.content, "settings",
                                                    e.settings, nullptr));
    s.view = WEBKIT_WEB_VIEW(g_object_ref_sink(view));
    s.view_alive = true;
    s.opener = opened ? related_to : nullptr;
    connect_signals(s);

    // Placed as Window::set_content would: the host then keeps the view at
    // its client size and gives it the focus.
    s.host = &host;
    native->content = GTK_WIDGET(s.view);
    tarnel_box_put(native->box, GTK_WIDGET(s.view), host.client_rect());
    gtk_widget_show(GTK_WIDGET(s.view));
    return browser;
}

WebBrowser::~WebBrowser() {
    live_browsers().erase(this);
    State& s = *s_;
    s.destroyed = true;
    g_cancellable_cancel(s.cancellable);
    g_object_unref(s.cancellable);
    disconnect_signals(s);
    s.drop_spare();
    if (s.view_alive) {
        if (s.host && s.host->native() && s.host->native()->content == GTK_WIDGET(s.view)) {
            s.host->native()->content = nullptr;
        }
        gtk_widget_destroy(GTK_WIDGET(s.view));
    }
    g_object_unref(s.view);
    g_object_unref(s.content);
    s.view = nullptr;
    s.content = nullptr;
    s.view_alive = false;
}

std::string WebBrowser::complete_address(std::string_view text) {
    std::string address = trim_blanks(text);
    if (address.empty()) {
        return address;
    }
    if (address.front() == '/') {
        char* uri = g_filename_to_uri(address.c_str(), nullptr, nullptr);
        std::string result = uri ? std::string(uri) : "file://" + address;
        g_free(uri);
        return result;
    }
    // A scheme is a letter followed by letters, digits, "+", "-" or ".", then
    // ":". "localhost:8000" has one too, which is why only known schemes are
    // kept as they are.
    std::size_t colon = address.find(':');
    if (colon != std::string::npos && colon > 0 && g_ascii_isalpha(address[0])) {
        std::string scheme = ascii_lower(std::string_view(address).substr(0, colon));
        for (std::string_view kept : kKeptSchemes) {
            if (scheme == kept) {
                return address;
            }
        }
    }
    return "http://" + address;
}

void WebBrowser::navigate(const std::string& address) {
    std::string uri = complete_address(address);
    if (uri.empty() || !s_->view_alive) {
        return;
    }
    if (s_->refuse_blocked_port(uri)) {
        return;
    }
    s_->host_request_pending = true;
    s_->crash_notice_uri.clear();
    if (s_->location.empty() && s_->process_origin.empty()) {
        s_->process_origin = origin_of(uri);
    }
    webkit_web_view_load_uri(s_->view, uri.c_str());
}

std::string WebBrowser::origin_of(std::string_view address) {
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return {};
    }
    std::string origin;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (scheme && host && *host &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        const bool secure = g_ascii_strcasecmp(scheme, "https") == 0;
        const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : (secure ? 443 : 80);
        origin = std::string(secure ? "https://" : "http://") + ascii_lower(host) + ":" +
                 std::to_string(port);
    }
    g_uri_unref(uri);
    return origin;
}

std::string WebBrowser::process_origin() const {
    if (!s_->view_alive || s_->process_origin.empty()) {
        return {};
    }
    // The address under way, if any, says where the page is going.
    const char* active = webkit_web_view_get_uri(s_->view);
    return active && origin_of(active) == s_->process_origin ? s_->process_origin : std::string();
}

void WebBrowser::go_back() {
    if (s_->view_alive) {
        s_->crash_notice_uri.clear();
        webkit_web_view_go_back(s_->view);
    }
}

void WebBrowser::go_forward() {
    if (s_->view_alive) {
        s_->crash_notice_uri.clear();
        webkit_web_view_go_forward(s_->view);
    }
}

void WebBrowser::stop() {
    if (s_->view_alive) {
        webkit_web_view_stop_loading(s_->view);
    }
}

void WebBrowser::reload() {
    if (!s_->view_alive) {
        return;
    }
    if (s_->notice != State::Notice::None && !s_->location.empty()) {
        s_->crash_notice_uri.clear();
        if (!s_->refuse_blocked_port(s_->location)) {
            webkit_web_view_load_uri(s_->view, s_->location.c_str());
        }
    } else {
        webkit_web_view_reload(s_->view);
    }
}

std::string WebBrowser::location_url() const {
    return s_->location;
}

void WebBrowser::copy() {
    run_script(bundled_text(kCopyScript), [s = s_.get()](std::optional<std::string> result) {
        if (result == "unknown" && s->view_alive) {
            webkit_web_view_execute_editing_command(s->view, WEBKIT_EDITING_COMMAND_COPY);
        }
    });
}

void WebBrowser::paste() {
    if (s_->view_alive) {
        webkit_web_view_execute_editing_command(s_->view, WEBKIT_EDITING_COMMAND_PASTE);
    }
}

void WebBrowser::focus() {
    if (s_->view_alive) {
        gtk_widget_grab_focus(GTK_WIDGET(s_->view));
    }
}

double WebBrowser::zoom() const {
    return s_->view_alive ? webkit_web_view_get_zoom_level(s_->view) : 1.0;
}

void WebBrowser::set_zoom(double level) {
    if (s_->view_alive && level > 0) {
        webkit_web_view_set_zoom_level(s_->view, level);
    }
}

void WebBrowser::find(const std::string& text, unsigned limit) {
    if (!s_->view_alive) {
        return;
    }
    WebKitFindController* fc = webkit_web_view_get_find_controller(s_->view);
    s_->find_limit = limit;
    if (text.empty()) {
        webkit_find_controller_search_finish(fc);
        s_->raise([](BrowserEvents& ev) { ev.on_find_result(0); });
        return;
    }
    const guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    // Counted first: counting after the search takes its highlights away.
    webkit_find_controller_count_matches(fc, text.c_str(), options, limit);
    webkit_find_controller_search(fc, text.c_str(), options, limit);
}

void WebBrowser::find_next(bool forward) {
    if (!s_->view_alive) {
        return;
    }
    WebKitFindController* fc = webkit_web_view_get_find_controller(s_->view);
    // Nothing searched yet: there is nothing to step through.
    if (!webkit_find_controller_get_search_text(fc)) {
        return;
    }
    if (forward) {
        webkit_find_controller_search_next(fc);
    } else {
        webkit_find_controller_search_previous(fc);
    }
}

void WebBrowser::find_finish() {
    if (s_->view_alive) {
        webkit_find_controller_search_finish(webkit_web_view_get_find_controller(s_->view));
    }
}

std::string WebBrowser::title() const {
    return s_->title;
}
std::string WebBrowser::status_text() const {
    return s_->status_text;
}
bool WebBrowser::can_go_back() const {
    return s_->can_go_back;
}
bool WebBrowser::can_go_forward() const {
    return s_->can_go_forward;
}
unsigned long WebBrowser::user_gestures() const {
    return s_->gestures;
}

bool WebBrowser::shows_crash_notice() const {
    return s_->notice != State::Notice::None && s_->notice_kind == PageNotice::Crash;
}

WebBrowser::PageNotice WebBrowser::notice() const {
    return s_->notice == State::Notice::None ? PageNotice::None : s_->notice_kind;
}

void WebBrowser::run_script(const std::string& script, ScriptDone done) {
    if (!s_->view_alive) {
        return;
    }
    webkit_web_view_evaluate_javascript(
        s_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        s_->cancellable, on_script_done, new ScriptCall{s_, std::move(done)});
}

void WebBrowser::terminate_page_process() {
    if (s_->view_alive) {
        webkit_web_view_terminate_web_process(s_->view);
    }
}

namespace {

std::string& print_file() {
    static std::string path;
    return path;
}

void on_print_done(WebKitPrintOperation* operation, gpointer) {
    g_signal_handlers_disconnect_by_data(operation, nullptr);
    g_object_unref(operation);
}

void on_print_failed(WebKitPrintOperation*, GError*, gpointer) {
    message_box("无法打印此网页。", "Tarnel浏览器");
}

// The two ways to save a page, in the chooser's order.
const std::vector<SaveFilter>& page_formats() {
    static const std::vector<SaveFilter> formats = {
        {"网页，单个文件 (*.mhtml)", "*.mhtml"},
        {"网页，仅 HTML (*.html)", "*.html"},
    };
    return formats;
}

void report_saved(bool saved) {
    if (!saved) {
        message_box("无法保存此网页。", "Tarnel浏览器");
    }
}

void on_saved_mhtml(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    const bool saved = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) {
        g_error_free(error);
    }
    if (!cancelled) {
        report_saved(saved);
    }
}

void on_html_data(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> path(static_cast<std::string*>(data));
    GError* error = nullptr;
    gsize size = 0;
    guchar* bytes =
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &size, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) {
        g_error_free(error);
    }
    bool saved = false;
    if (bytes) {
        saved = write_file_atomic(*path, std::string(reinterpret_cast<char*>(bytes), size));
        g_free(bytes);
    }
    if (!cancelled) {
        report_saved(saved);
    }
}

}  // namespace

void WebBrowser::print() {
    if (!s_->view_alive) {
        return;
    }
    // Held until the printing has ended, which is after the dialog closed.
    WebKitPrintOperation* operation = webkit_print_operation_new(s_->view);
    const gulong done = g_signal_connect(operation, "finished", G_CALLBACK(on_print_done), nullptr);
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
    if (print_file().empty()) {
        GtkWindow* parent = s_->host ? gtk_window_of(s_->host) : nullptr;
        // A cancelled dialog may end the operation or not; the extra hold
        // makes it safe to ask which.
        g_object_ref(operation);
        if (webkit_print_operation_run_dialog(operation, parent) ==
                WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL &&
            g_signal_handler_is_connected(operation, done)) {
            on_print_done(operation, nullptr);
        }
        g_object_unref(operation);
        return;
    }
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    char* uri = g_filename_to_uri(print_file().c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
}

void WebBrowser::set_print_file(const std::string& pdf_path) {
    print_file() = pdf_path;
}

void WebBrowser::save_page() {
    if (!s_->view_alive) {
        return;
    }
    const std::string title = trim_blanks(s_->title);
    SaveRequest request{
        "保存网页", download_folder(),
        (title.empty() ? std::string("网页") : sanitize_download_name(title)) + ".mhtml",
        page_formats()};
    std::weak_ptr<State> weak = s_;
    choose_save_path(s_->host, request, [weak](std::optional<SaveChoice> choice) {
        auto s = weak.lock();
        if (!choice || !s || s->destroyed || !s->view_alive) {
            return;
        }
        if (choice->filter == 0) {
            GFile* file = g_file_new_for_path(choice->path.c_str());
            webkit_web_view_save_to_file(s->view, file, WEBKIT_SAVE_MODE_MHTML, s->cancellable,
                                         on_saved_mhtml, nullptr);
            g_object_unref(file);
            return;
        }
        WebKitWebResource* page = webkit_web_view_get_main_resource(s->view);
        if (!page) {
            report_saved(false);
            return;
        }
        webkit_web_resource_get_data(page, s->cancellable, on_html_data,
                                     new std::string(choice->path));
    });
}

void WebBrowser::apply_settings(const EngineSettings& settings) {
    apply_to_engine(engine(), settings);
}

bool WebBrowser::clear_website_data(unsigned types) {
    auto result = std::make_shared<std::optional<bool>>();
    clear_website_data_async(types, [result](bool ok) { *result = ok; });
    // The engine's network process does the work; the main loop keeps
    // running meanwhile so its reply (and the pages) are served.
    run_until([&] { return result->has_value(); }, 30000);
    return result->value_or(false);
}

void WebBrowser::clear_website_data_async(unsigned types, ClearDone done) {
    struct Kind {
        unsigned ours;
        int engine;
    };
    static constexpr Kind kKinds[] = {
        {WebsiteCookies, WEBKIT_WEBSITE_DATA_COOKIES},
        {WebsiteCache, WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                           WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE},
        {WebsiteLocalStorage, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE},
        {WebsiteIndexedDb, WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES},
        {WebsiteSessionStorage, WEBKIT_WEBSITE_DATA_SESSION_STORAGE},
        {WebsiteWebSql, WEBKIT_WEBSITE_DATA_WEBSQL_DATABASES},
        {WebsiteDomCache, WEBKIT_WEBSITE_DATA_DOM_CACHE},
        {WebsiteServiceWorkers, WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS},
        {WebsiteTrackingData, WEBKIT_WEBSITE_DATA_ITP},
    };
    int engine_types = 0;
    for (const Kind& k : kKinds) {
        if (types & k.ours) {
            engine_types |= k.engine;
        }
    }
    if (!done) {
        done = [](bool) {};
    }
    if (!engine_types) {
        done(true);
        return;
    }
    webkit_website_data_manager_clear(engine().data,
                                      static_cast<WebKitWebsiteDataTypes>(engine_types), 0, nullptr,
                                      on_cleared, new ClearDone(std::move(done)));
}

}  // namespace platform
