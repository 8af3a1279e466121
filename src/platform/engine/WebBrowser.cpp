// The public methods of WebBrowser. The engine's signals, the spare view and
// printing and saving have files of their own, which share the control's
// state through WebBrowserState.h.
#include "platform/engine/WebBrowser.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/core/Barrier.h"
#include "platform/core/EngineSchemes.h"
#include "platform/core/PopupSites.h"
#include "platform/core/SitePermissions.h"
#include "platform/core/Text.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/HttpsFirst.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"
#include "platform/services/SavedLogins.h"
#include "platform/window/Bundle.h"
#include "platform/window/Ui.h"
#include "platform/window/WindowNative.h"

namespace platform {

namespace {
// The zoom every page starts at, from the settings.
double default_zoom_level = 1.0;
}  // namespace

namespace {

// Defines window.external in every frame before the page's own scripts run,
// and passes its calls, at a bounded rate, from the channel's world to this
// side (what they allow is explained in the scripts).
constexpr const char* kExternalScript = "web/external.js";
constexpr const char* kExternalRelay = "web/external-relay.js";
constexpr const char* kLangFonts = "web/lang-fonts.css";
constexpr const char* kLoginsScript = "web/logins.js";
constexpr const char* kLeaveGuardScript = "web/leave-guard.js";

// Copies the focused frame's selection, if it has one, in the page itself
// and answers "copied", "none" or "unknown" (see the script).
constexpr const char* kCopyScript = "web/copy.js";

static_assert(kEngineSourceScheme == std::string_view(kSourceScheme),
              "the address rule keeps the source view's scheme");

// The addresses whose path names a file, for a document without a title.
constexpr std::string_view kFileSchemes[] = {"http", "https", "file", "ftp"};

// Leaving the page's full screen is asked of the page in a script world of
// our own, where its own definitions of the document's functions do not
// reach: a page cannot keep the screen by redefining exitFullscreen.
constexpr const char* kChromeWorld = "tarnel-chrome";
constexpr const char* kLeaveFullScreen =
    "if (document.fullscreenElement) { document.exitFullscreen(); }";

using State = WebBrowser::State;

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

const std::string& bundled_text(const char* path) {
    static std::unordered_map<std::string, std::string> texts;
    auto found = texts.find(path);
    if (found == texts.end()) {
        found = texts.emplace(path, bundled_file(path).value_or("")).first;
    }
    return found->second;
}

std::unordered_map<const BrowserControl*, WebBrowser::State*>& live_browsers() {
    static auto* live = new std::unordered_map<const BrowserControl*, WebBrowser::State*>;
    return *live;
}

// ---------------------------------------------------------------------------

WebBrowser::WebBrowser() : s_(std::make_shared<State>()) {
    s_->owner = this;
    live_browsers()[this] = s_.get();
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
    WebKitUserScript* guard = webkit_user_script_new(
        bundled_text(kLeaveGuardScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(s.content, guard);
    webkit_user_script_unref(guard);
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        bundled_text(kExternalRelay).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kExternalWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(s.content, relay);
    webkit_user_script_unref(relay);
    WebKitUserStyleSheet* fonts = webkit_user_style_sheet_new(
        bundled_text(kLangFonts).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(s.content, fonts);
    webkit_user_style_sheet_unref(fonts);
    webkit_user_content_manager_register_script_message_handler_in_world(
        s.content, kExternalChannel, kExternalWorld);
    content_blocking_attach(s.content);
    webkit_user_content_manager_register_script_message_handler_in_world(s.content, kChineseChannel,
                                                                         kChineseWorld);
    // Logins are the main frame's: a frame of another site has no say in
    // what is filled into the page's form.
    WebKitUserScript* logins = webkit_user_script_new_for_world(
        bundled_text(kLoginsScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kLoginsWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(s.content, logins);
    webkit_user_script_unref(logins);
    webkit_user_content_manager_register_script_message_handler_in_world(s.content, kLoginsChannel,
                                                                         kLoginsWorld);

    // A related view is what webkit_web_view_new_with_related_view makes,
    // except that it would share the opener's content manager and so its
    // window.external channel. It is also how a view starts in another's
    // page process without being its window.
    const bool opened = related_to && related_to->s_->view_alive;
    const WebBrowser* shares = opened                                     ? related_to
                               : process_of && process_of->s_->view_alive ? process_of
                                                                          : nullptr;
    WebKitWebView* related = shares ? shares->s_->view : nullptr;
    // A page that shares a process not yet used by a first load waits for
    // that load (see WebBrowserSpare.cpp).
    if (shares && !opened && !shares->s_->first_load_settled) {
        s.process_leader = shares->s_;
    }
    if (!shares && e.spare) {
        s.take_spare(std::exchange(e.spare, nullptr));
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
    if (default_zoom_level != 1.0) {
        webkit_web_view_set_zoom_level(s.view, default_zoom_level);
    }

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
    // Held loads and requests are let go while their view still stands.
    s.answer_resubmits(false);
    s.deny_permission_asks();
    g_cancellable_cancel(s.cancellable);
    g_object_unref(s.cancellable);
    disconnect_signals(s);
    s.drop_spare();
    s.settle_first_load();
    if (s.view_alive) {
        if (s.host && s.host->native() && s.host->native()->content == GTK_WIDGET(s.view)) {
            s.host->native()->content = nullptr;
        }
        gtk_widget_destroy(GTK_WIDGET(s.view));
    }
    g_object_unref(s.view);
    content_blocking_detach(s.content);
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
    // "localhost:8000" has a scheme too, which is why only the engine's own
    // schemes are kept as they are.
    if (!engine_scheme_of(address).empty()) {
        return address;
    }
    return "http://" + address;
}

std::string WebBrowser::engine_scheme_of(std::string_view text) {
    return platform::engine_scheme_of(text);
}

void WebBrowser::navigate(const std::string& address) {
    std::string uri = complete_address(address);
    if (uri.empty() || !s_->view_alive || uri.size() > kMaxAddressBytes) {
        return;
    }
    // A text without a scheme is tried over HTTPS first; an http:// the
    // person typed is kept.
    const std::string trimmed = trim_blanks(address);
    const bool schemeless = starts_with(uri, "http://") &&
                            !iequals_ascii(std::string_view(trimmed).substr(0, 7), "http://");
    const std::string https = schemeless ? HttpsFirst::first_try_for_typed(uri) : std::string();
    end_https_try(*s_);
    if (s_->refuse_blocked_port(uri)) {
        return;
    }
    s_->host_request_pending = true;
    s_->crash_notice_uri.clear();
    if (s_->location.empty() && s_->process_origin.empty()) {
        s_->process_origin = origin_of(https.empty() ? uri : https);
    }
    // The engine takes a document's hiding rules when its load starts, so
    // the site's exception is settled before.
    content_blocking_page(s_->content, uri.c_str());
    s_->deferred_load = https.empty() ? uri : https;
    content_blocking_when_loaded([weak = std::weak_ptr<State>(s_), uri, https] {
        if (auto s = weak.lock(); s && s->view_alive && !s->destroyed) {
            const std::string& target = https.empty() ? uri : https;
            if (s->deferred_load == target) {
                s->deferred_load.clear();
            }
            // A page whose process is not up yet waits for it; its HTTPS
            // try, and the try's clock, begin when it is sent.
            if (s->spare_holds_back(target) || s->leader_holds_back(target)) {
                s->held_fallback = https.empty() ? std::string() : uri;
                return;
            }
            if (https.empty()) {
                webkit_web_view_load_uri(s->view, uri.c_str());
            } else {
                start_https_try(*s, https, uri);
            }
        }
    });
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

std::string WebBrowser::title_from_address(std::string_view address) {
    GUri* uri = g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) {
        return {};
    }
    bool named = false;
    const std::string scheme = ascii_lower(text_of(g_uri_get_scheme(uri)));
    for (std::string_view kind : kFileSchemes) {
        named = named || scheme == kind;
    }
    const std::string path = text_of(g_uri_get_path(uri));
    g_uri_unref(uri);
    const std::size_t slash = path.rfind('/');
    const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!named || segment.empty()) {
        return {};
    }
    // An escape that does not decode to text is shown as it stands.
    char* decoded = g_uri_unescape_string(segment.c_str(), nullptr);
    std::string name = decoded && utf8_valid(decoded) ? std::string(decoded) : segment;
    g_free(decoded);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return trim_blanks(name);
}

void WebBrowser::set_application(const std::string& name, const std::string& version) {
    set_user_agent_application(name, version);
}

std::string WebBrowser::process_origin() const {
    if (!s_->view_alive || s_->process_origin.empty()) {
        return {};
    }
    // The address under way, if any, says where the page is going; one held
    // back for the spare, or still waiting for the filter lists, is under
    // way too.
    const std::string active = !s_->held_load.empty() ? s_->held_load
                               : !s_->deferred_load.empty()
                                   ? s_->deferred_load
                                   : text_of(webkit_web_view_get_uri(s_->view));
    return origin_of(active) == s_->process_origin ? s_->process_origin : std::string();
}

void WebBrowser::go_back() {
    if (s_->view_alive) {
        s_->person_reloads = true;
        s_->crash_notice_uri.clear();
        end_https_try(*s_);
        if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_back_item(
                webkit_web_view_get_back_forward_list(s_->view))) {
            content_blocking_page(s_->content, webkit_back_forward_list_item_get_uri(item));
        }
        webkit_web_view_go_back(s_->view);
    }
}

void WebBrowser::go_forward() {
    if (s_->view_alive) {
        s_->person_reloads = true;
        s_->crash_notice_uri.clear();
        end_https_try(*s_);
        if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_forward_item(
                webkit_web_view_get_back_forward_list(s_->view))) {
            content_blocking_page(s_->content, webkit_back_forward_list_item_get_uri(item));
        }
        webkit_web_view_go_forward(s_->view);
    }
}

void WebBrowser::stop() {
    s_->held_load.clear();
    s_->held_fallback.clear();
    s_->settle_first_load();
    if (s_->view_alive) {
        webkit_web_view_stop_loading(s_->view);
    }
}

void WebBrowser::reload() {
    if (!s_->view_alive) {
        return;
    }
    content_blocking_page(s_->content, s_->location.c_str());
    if (s_->notice != State::Notice::None && !s_->location.empty()) {
        s_->crash_notice_uri.clear();
        if (!s_->refuse_blocked_port(s_->location)) {
            webkit_web_view_load_uri(s_->view, s_->location.c_str());
        }
    } else {
        s_->person_reloads = true;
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

bool WebBrowser::loading() const {
    return s_->loading;
}

PageSecurity WebBrowser::security() const {
    return s_->security;
}

void WebBrowser::leave_full_screen() {
    if (!s_->view_alive || !s_->full_screen) {
        return;
    }
    webkit_web_view_evaluate_javascript(s_->view, kLeaveFullScreen, -1, kChromeWorld, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebBrowser::answer_resubmit(bool send) {
    s_->answer_resubmits(send);
}

bool WebBrowser::allow_popups() {
    const std::string site = origin_of(s_->location);
    return !site.empty() && PopupSites::user().allow(site);
}

PermissionPrompt WebBrowser::permission_prompt() const {
    if (s_->permission_asks.empty()) {
        return PermissionPrompt{};
    }
    const State::PermissionAsk& ask = s_->permission_asks.front();
    return PermissionPrompt{ask.origin, ask.kinds};
}

void WebBrowser::answer_permission(PermissionChoice choice) {
    answer_permission_ask(*s_, choice);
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

std::string WebBrowser::session_state() const {
    if (!s_->view_alive || !webkit_back_forward_list_get_current_item(
                               webkit_web_view_get_back_forward_list(s_->view))) {
        return {};
    }
    WebKitWebViewSessionState* state = webkit_web_view_get_session_state(s_->view);
    if (!state) {
        return {};
    }
    GBytes* bytes = webkit_web_view_session_state_serialize(state);
    webkit_web_view_session_state_unref(state);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return out;
}

bool WebBrowser::restore_session_state(const std::string& state) {
    if (!s_->view_alive || state.empty()) {
        return false;
    }
    GBytes* bytes = g_bytes_new(state.data(), state.size());
    WebKitWebViewSessionState* restored = webkit_web_view_session_state_new(bytes);
    g_bytes_unref(bytes);
    if (!restored) {
        return false;
    }
    webkit_web_view_restore_session_state(s_->view, restored);
    webkit_web_view_session_state_unref(restored);
    // The list comes back without a page loaded: the current entry is the
    // page the state was at.
    WebKitBackForwardListItem* current =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(s_->view));
    if (!current) {
        return false;
    }
    webkit_web_view_go_to_back_forward_list_item(s_->view, current);
    return true;
}

bool WebBrowser::try_close() {
    if (!s_->view_alive || !s_->leave_guard || s_->notice != State::Notice::None) {
        return false;
    }
    s_->leave_question_shown = false;
    webkit_web_view_try_close(s_->view);
    return true;
}

bool WebBrowser::close_question_shown() const {
    return s_->leave_question_shown;
}

bool WebBrowser::playing_audio() const {
    return s_->view_alive && webkit_web_view_is_playing_audio(s_->view);
}

bool WebBrowser::has_pending_question() const {
    return !s_->resubmits.empty() || s_->leave_question_shown;
}

bool WebBrowser::has_form_input() const {
    return s_->form_input;
}

bool WebBrowser::asks_before_close() const {
    return s_->view_alive && s_->leave_guard && s_->notice == State::Notice::None;
}

void WebBrowser::terminate_page_process() {
    if (s_->view_alive) {
        webkit_web_view_terminate_web_process(s_->view);
    }
}

void WebBrowser::set_default_zoom(double level) {
    if (level <= 0) {
        return;
    }
    // Levels are compared with a margin: the engine may hand back a level a
    // hair off the one it was given.
    for (auto& [control, state] : live_browsers()) {
        if (state->view_alive &&
            std::abs(webkit_web_view_get_zoom_level(state->view) - default_zoom_level) < 0.001) {
            webkit_web_view_set_zoom_level(state->view, level);
        }
    }
    default_zoom_level = level;
}

double WebBrowser::default_zoom() {
    return default_zoom_level;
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
        {WebsiteHsts, WEBKIT_WEBSITE_DATA_HSTS_CACHE},
    };
    // The sources kept for Ctrl+U are pages the engine received, as its
    // caches are.
    if (types & WebsiteCache) {
        forget_kept_sources();
    }
    int engine_types = 0;
    for (const Kind& k : kKinds) {
        if (types & k.ours) {
            engine_types |= k.engine;
        }
    }
    if (!done) {
        done = [](bool) {};
    }
    // The secret store answers in its own time: `done` waits for it too.
    if (types & WebsiteSavedLogins) {
        struct Both {
            int waiting = 2;
            bool ok = true;
            ClearDone done;
        };
        auto both = std::make_shared<Both>(Both{2, true, std::move(done)});
        auto one_done = [both](bool ok) {
            both->ok = both->ok && ok;
            if (--both->waiting == 0) {
                both->done(both->ok);
            }
        };
        SavedLogins::clear(one_done);
        clear_website_data_async(types & ~WebsiteSavedLogins, one_done);
        return;
    }
    // The permissions are the layer's own file, cleared at once.
    bool permissions_cleared = true;
    if (types & WebsitePermissions) {
        const bool popups = PopupSites::user().clear();
        permissions_cleared = SitePermissions::user().clear() && popups;
    }
    if (!engine_types) {
        done(permissions_cleared);
        return;
    }
    webkit_website_data_manager_clear(
        engine().data, static_cast<WebKitWebsiteDataTypes>(engine_types), 0, nullptr, on_cleared,
        new ClearDone([permissions_cleared, done = std::move(done)](bool ok) {
            done(ok && permissions_cleared);
        }));
}

}  // namespace platform
