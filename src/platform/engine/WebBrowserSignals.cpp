// The engine's signals for a WebBrowser, each turned by its handler into the
// BrowserEvents event the page view expects; connect_signals connects every
// one of a view's in one place. A handler that raises an event holds the
// control's state meanwhile, since the control may be destroyed inside its
// own event.
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/ErrorPages.h"
#include "platform/core/PopupSites.h"
#include "platform/core/Text.h"
#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"
#include "platform/services/UrlHistoryStore.h"
#include "resources/Texts.h"

namespace platform {
namespace {

// The names window.external passes on to the view. "addFavorite" is accepted
// by the script and does nothing, so it never reaches this side.
constexpr std::string_view kExternalCalls[] = {"goNextPage", "gbLastPage"};
// The word of leave-guard.js: the page has a beforeunload handler.
constexpr std::string_view kLeaveGuardCall = "leaveGuard";
// Its word that the person typed into a form of the page.
constexpr std::string_view kFormInputCall = "formInput";

// Shown in place of a page whose process ended. It has no title, so the tab
// keeps the page's own title while the notice is up.
constexpr const char* kCrashNotice = "web/crash.html";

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

// A link that can be opened in a tab of its own: a javascript: link runs in
// its page and shows nothing.
bool opens_in_tab(const std::string& uri) {
    return !uri.empty() && !iequals_ascii(std::string_view(uri).substr(0, 11), "javascript:");
}

// Whether a link click asks for a tab of its own: a middle click, or a
// click with Ctrl; with Shift as well the tab comes to the front.
bool new_tab_click(WebKitNavigationAction* action, bool& foreground) {
    if (webkit_navigation_action_get_navigation_type(action) !=
        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        return false;
    }
    const guint button = webkit_navigation_action_get_mouse_button(action);
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    foreground = (modifiers & GDK_SHIFT_MASK) != 0;
    return button == 2 || (button == 1 && (modifiers & GDK_CONTROL_MASK));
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
    const char* requested =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Refused before anything copies it (the decision may be a frame's, so
    // the page stays as it is).
    if (too_long_address(requested)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    const std::string uri = text_of(requested);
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
    if (cancel || s->destroyed) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    bool foreground = false;
    if (new_tab_click(action, foreground)) {
        webkit_policy_decision_ignore(decision);
        // Only a person's click counts, once: a page's script dispatching
        // such clicks would open tab after tab. One that does not count
        // opens nothing, in this page either.
        if (opens_in_tab(uri) && webkit_navigation_action_is_user_gesture(action) &&
            s->gestures != s->gesture_tabbed) {
            s->gesture_tabbed = s->gestures;
            s->raise([&](BrowserEvents& ev) { ev.on_open_in_new_tab(uri, foreground); });
        }
        return TRUE;
    }
    // A reload or a step back or forward to the answer of a form would post
    // the form again: the load waits for the person's answer. Loads of the
    // page's frames that come with it wait for the same answer.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        webkit_navigation_action_get_navigation_type(action) ==
            WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
        if (!s->person_reloads && s->resubmits.empty()) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        s->person_reloads = false;
        s->resubmits.push_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
        if (s->resubmits.size() == 1) {
            s->raise([](BrowserEvents& ev) { ev.on_resubmit_form(); });
        }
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
                           ? shown_text_of(webkit_hit_test_result_get_link_uri(hit))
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

// What the mark in the address box tells of a page just committed.
PageSecurity security_of(WebKitWebView* view, const std::string& uri) {
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = static_cast<GTlsCertificateFlags>(0);
    if (webkit_web_view_get_tls_info(view, &certificate, &errors)) {
        // A certificate with problems gets this far only past its warning.
        return errors ? PageSecurity::CertificatePassed : PageSecurity::Secure;
    }
    return iequals_ascii(std::string_view(uri).substr(0, 5), "http:") ? PageSecurity::Plain
                                                                      : PageSecurity::None;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    s->drop_spare();
    https_load_event(*s, event, webkit_web_view_get_uri(view));
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            content_blocking_page(s->content, webkit_web_view_get_uri(view));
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
            s->settle_first_load();
            s->person_reloads = false;
            s->leave_guard = false;
            s->form_input = false;
            if (s->notice == State::Notice::Loading) {
                s->notice = State::Notice::Shown;
                s->notice_tries = 0;
                break;
            }
            s->opening.clear();
            s->host_request_pending = false;
            s->free_download_used = false;
            forget_permission_asks(*s);
            if (s->destroyed) {
                break;
            }
            if (std::string uri = text_of(webkit_web_view_get_uri(view)); !uri.empty()) {
                s->process_origin = WebBrowser::origin_of(uri);
                forget_login_offer(*s, s->process_origin);
                s->location = uri;
                if (recordable(uri)) {
                    UrlHistoryStore::user().record(uri, text_of(webkit_web_view_get_title(view)),
                                                   static_cast<std::int64_t>(std::time(nullptr)));
                }
            }
            s->set_security(security_of(view, s->location));
            charset_on_commit(*s);
            chinese_on_commit(*s);
            break;
        case WEBKIT_LOAD_FINISHED:
            // A failed load ends here without committing.
            s->settle_first_load();
            if (s->notice == State::Notice::None) {
                s->opening.clear();
                s->publish_title(true);
                charset_on_finish(*s);
                chinese_on_finish(*s);
            }
            break;
        case WEBKIT_LOAD_REDIRECTED:
            content_blocking_page(s->content, webkit_web_view_get_uri(view));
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

// Loading ends however the load does: finished, failed or stopped. The page
// shown then is what the address box must tell, and a document still
// without a title gets its file's name.
void on_is_loading(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    const bool loading = webkit_web_view_is_loading(view);
    if (!loading && s->notice == State::Notice::None) {
        s->publish_title(true);
    }
    if (!s->destroyed) {
        s->set_loading(loading);
    }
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

// Whether a window asked for may open. A click or key press on the page
// opens one window; beyond that, and without one, windows open only where
// the settings let every site open them or the person let this page's.
bool may_open_window(State& s, WebKitNavigationAction* action) {
    if (action && webkit_navigation_action_is_user_gesture(action) &&
        s.gestures != s.gesture_opened) {
        s.gesture_opened = s.gestures;
        return true;
    }
    return engine().popups || PopupSites::user().allowed(WebBrowser::origin_of(s.location));
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (!may_open_window(*s, action)) {
        const std::string url =
            action
                ? text_of(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))
                : std::string();
        auto keep = s->shared_from_this();
        s->raise([&](BrowserEvents& ev) { ev.on_popup_blocked(url); });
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

}  // namespace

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

namespace {

// The page gave the screen back, or lost it with its process.
void left_full_screen(State& s) {
    if (s.full_screen) {
        s.full_screen = false;
        s.raise([](BrowserEvents& ev) { ev.on_leave_full_screen(); });
    }
}

void on_close(WebKitWebView*, gpointer data) {
    static_cast<State*>(data)->raise([](BrowserEvents& ev) { ev.on_window_closed(); });
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    s->settle_first_load();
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
    // What the page asked for went with it.
    if (!s->destroyed) {
        forget_permission_asks(*s);
    }
    // The engine gives the screen back with the process.
    if (!s->destroyed) {
        left_full_screen(*s);
    }
    if (retitle && !s->destroyed) {
        s->title = s->location;
        s->title_uri = s->location;
        s->raise([&](BrowserEvents& ev) { ev.on_title_change(s->title); });
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
    auto* s = static_cast<State*>(data);
    if (https_try_failed(*s, failing_uri)) {
        return TRUE;
    }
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
    // The HTTPS try of an address typed without a scheme falls back to HTTP
    // on a certificate problem too.
    if (https_try_failed(*s, failing_uri)) {
        return TRUE;
    }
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

// The engine shows the page's questions itself; the browser only notes that
// a page asked whether it may be left, so that a close asked of it waits.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) ==
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        s->leave_question_shown = true;
    }
    return FALSE;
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
    if (name == kLeaveGuardCall) {
        s->leave_guard = true;
        return;
    }
    if (name == kFormInputCall) {
        s->form_input = true;
        return;
    }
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

// The engine fills the screen with the page's window. It cannot be told
// no: a page refused so believes it has the screen all the same.
gboolean on_enter_fullscreen(WebKitWebView*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    s->full_screen = true;
    s->raise([](BrowserEvents& ev) { ev.on_enter_full_screen(); });
    return FALSE;
}

gboolean on_leave_fullscreen(WebKitWebView*, gpointer data) {
    auto* s = static_cast<State*>(data);
    auto keep = s->shared_from_this();
    left_full_screen(*s);
    return FALSE;
}

// The link the menu was opened on, for its item that opens it in a new tab.
struct MenuLink {
    std::weak_ptr<State> state;
    std::string uri;
};

void on_menu_new_tab(GSimpleAction*, GVariant*, gpointer data) {
    auto* link = static_cast<MenuLink*>(data);
    auto s = link->state.lock();
    if (s && !s->destroyed) {
        s->raise([&](BrowserEvents& ev) { ev.on_open_in_new_tab(link->uri, false); });
    }
}

// The engine's own menu, in the language of the desktop's locale, with one
// item of ours on a link: "在新标签页中打开链接" after the engine's "Open
// Link". It opens the link behind the page, as a middle click does.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
    auto* s = static_cast<State*>(data);
    const std::string uri = webkit_hit_test_result_context_is_link(hit)
                                ? text_of(webkit_hit_test_result_get_link_uri(hit))
                                : std::string();
    if (!opens_in_tab(uri)) {
        return FALSE;
    }
    bool ours = false;
    s->raise([&](BrowserEvents& ev) { ev.on_link_menu(uri, ours); });
    if (ours) {
        return TRUE;
    }
    guint position = 0;
    guint index = 0;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next, ++index) {
        if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) ==
            WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
            position = index + 1;
            break;
        }
    }
    GSimpleAction* action = g_simple_action_new("tarnel-open-in-new-tab", nullptr);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(on_menu_new_tab), new MenuLink{s->shared_from_this(), uri},
        [](gpointer link, GClosure*) { delete static_cast<MenuLink*>(link); }, GConnectFlags(0));
    webkit_context_menu_insert(menu,
                               webkit_context_menu_item_new_from_gaction(
                                   G_ACTION(action), resources::text::kOpenLinkInNewTab, nullptr),
                               static_cast<gint>(position));
    g_object_unref(action);
    return FALSE;
}

void on_view_destroyed(GtkWidget*, gpointer data) {
    auto* s = static_cast<State*>(data);
    s->view_alive = false;
    s->host = nullptr;
}

}  // namespace

// Every engine signal the control listens to, in one place.
void connect_signals(State& s) {
    gpointer data = &s;
    g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(s.view, "mouse-target-changed", G_CALLBACK(on_mouse_target_changed), data);
    g_signal_connect(s.view, "notify::estimated-load-progress", G_CALLBACK(on_progress), data);
    g_signal_connect(s.view, "notify::title", G_CALLBACK(on_title), data);
    g_signal_connect(s.view, "notify::uri", G_CALLBACK(on_uri), data);
    g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(s.view, "notify::is-loading", G_CALLBACK(on_is_loading), data);
    g_signal_connect(s.view, "create", G_CALLBACK(on_create), data);
    g_signal_connect(s.view, "close", G_CALLBACK(on_close), data);
    g_signal_connect(s.view, "script-dialog", G_CALLBACK(on_script_dialog), data);
    g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);
    g_signal_connect(s.view, "load-failed", G_CALLBACK(on_load_failed), data);
    g_signal_connect(s.view, "load-failed-with-tls-errors",
                     G_CALLBACK(on_load_failed_with_tls_errors), data);
    g_signal_connect(s.view, "authenticate", G_CALLBACK(on_authenticate), data);
    g_signal_connect(s.view, "permission-request", G_CALLBACK(on_permission_request), data);
    g_signal_connect(s.view, "query-permission-state", G_CALLBACK(on_query_permission_state), data);
    g_signal_connect(s.view, "show-notification", G_CALLBACK(on_show_notification), data);
    g_signal_connect(s.view, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), data);
    g_signal_connect(s.view, "leave-fullscreen", G_CALLBACK(on_leave_fullscreen), data);
    g_signal_connect(s.view, "context-menu", G_CALLBACK(on_context_menu), data);
    g_signal_connect(s.view, "destroy", G_CALLBACK(on_view_destroyed), data);
    g_signal_connect(s.view, "button-press-event", G_CALLBACK(on_input_pressed), data);
    g_signal_connect(s.view, "key-press-event", G_CALLBACK(on_input_pressed), data);
    g_signal_connect(s.view, "key-press-event", G_CALLBACK(on_page_key), data);
    g_signal_connect(webkit_web_view_get_back_forward_list(s.view), "changed",
                     G_CALLBACK(on_back_forward_changed), data);
    g_signal_connect(s.content, kExternalSignal, G_CALLBACK(on_external_message), data);
    g_signal_connect(s.content, kChineseSignal, G_CALLBACK(on_chinese_message), data);
    connect_context_menu(s);
    warm_chinese_converter();
    g_signal_connect(s.content, kLoginsSignal, G_CALLBACK(on_login_message), data);
    WebKitFindController* find = webkit_web_view_get_find_controller(s.view);
    g_signal_connect(find, "counted-matches", G_CALLBACK(on_counted_matches), data);
}

void disconnect_signals(State& s) {
    g_signal_handlers_disconnect_by_data(s.view, &s);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(s.view), &s);
    g_signal_handlers_disconnect_by_data(s.content, &s);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(s.view), &s);
}

}  // namespace platform
