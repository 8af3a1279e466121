// The spare view: made by prepare_engine() while the window is being made,
// with a page process started for the first page's site. create() hands it
// to the first control made with no view to share, whose page then starts
// in that process; the control releases the spare once its page has started
// its first load there.
//
// The page's first address waits until the spare's own empty document has
// loaded. Both loads used to go to the process together the moment it had
// started, and now and then (about one start in twenty-five with thirty
// pages on thirty sites) the engine's network process took the page's
// first request before it had heard that the process may use the site's
// cookies, and ended the process as one that broke the rules. The page's
// tab, being in the background, was then neither loaded again nor told that
// its process had ended: it stayed empty, with nothing in the log.
//
// Pages of one site opened together share a process, a few to each; the
// first of them starts the process, and the others' loads would reach it
// together with the first one's, with the same end for all of them now and
// then (four tabs of a hundred and fifty stayed empty in most starts). They
// wait, in the same way, until the first one's load has committed there.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"

namespace platform {
namespace {

// Kept on the spare view itself: whether its own load has ended, and the
// control that took it over.
constexpr const char* kSettledKey = "tarnel-spare-settled";
constexpr const char* kHolderKey = "tarnel-spare-holder";

// A spare whose process never comes up holds the first page back no longer
// than this.
constexpr guint kMaxHoldMillis = 10000;

using State = WebBrowser::State;

bool settled(WebKitWebView* spare) {
    return g_object_get_data(G_OBJECT(spare), kSettledKey) != nullptr;
}

gboolean send_held_load(gpointer data) {
    auto* s = static_cast<State*>(data);
    s->held_source = 0;
    std::string uri = std::exchange(s->held_load, std::string());
    std::string fallback = std::exchange(s->held_fallback, std::string());
    if (!uri.empty() && s->view_alive) {
        if (fallback.empty()) {
            webkit_web_view_load_uri(s->view, uri.c_str());
        } else {
            start_https_try(*s, uri, fallback);
        }
    }
    return G_SOURCE_REMOVE;
}

void settle(WebKitWebView* spare) {
    g_object_set_data(G_OBJECT(spare), kSettledKey, GINT_TO_POINTER(1));
    // Sent from the main loop, not inside the spare's own signal.
    auto* holder = static_cast<State*>(g_object_get_data(G_OBJECT(spare), kHolderKey));
    if (holder && holder->held_source) {
        g_source_remove(holder->held_source);
        holder->held_source = g_idle_add(send_held_load, holder);
    }
}

void on_spare_load_changed(WebKitWebView* spare, WebKitLoadEvent event, gpointer) {
    // A load that fails ends with this event too.
    if (event == WEBKIT_LOAD_FINISHED) {
        settle(spare);
    }
}

void on_spare_process_ended(WebKitWebView* spare, WebKitWebProcessTerminationReason, gpointer) {
    settle(spare);
}

}  // namespace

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
    if (origin.empty()) {
        g_object_set_data(G_OBJECT(e.spare), kSettledKey, GINT_TO_POINTER(1));
        return;
    }
    g_signal_connect(e.spare, "load-changed", G_CALLBACK(on_spare_load_changed), nullptr);
    g_signal_connect(e.spare, "web-process-terminated", G_CALLBACK(on_spare_process_ended),
                     nullptr);
    webkit_web_view_load_html(e.spare, "", (origin + "/").c_str());
    e.spare_started = true;
}

void WebBrowser::State::take_spare(WebKitWebView* taken) {
    spare = taken;
    g_object_set_data(G_OBJECT(spare), kHolderKey, this);
}

bool WebBrowser::State::spare_holds_back(const std::string& uri) {
    if (!spare || settled(spare)) {
        return false;
    }
    held_load = uri;
    if (!held_source) {
        held_source = g_timeout_add(kMaxHoldMillis, send_held_load, this);
    }
    return true;
}

bool WebBrowser::State::leader_holds_back(const std::string& uri) {
    const std::shared_ptr<State> leader = process_leader.lock();
    if (!leader || leader->first_load_settled || !leader->view_alive) {
        process_leader.reset();
        return false;
    }
    held_load = uri;
    leader->process_followers.push_back(weak_from_this());
    if (!held_source) {
        held_source = g_timeout_add(kMaxHoldMillis, send_held_load, this);
    }
    return true;
}

void WebBrowser::State::settle_first_load() {
    first_load_settled = true;
    for (const std::weak_ptr<State>& waiting : std::exchange(process_followers, {})) {
        const std::shared_ptr<State> follower = waiting.lock();
        if (follower && follower->held_source) {
            // Sent from the main loop, not inside this page's own signal.
            g_source_remove(follower->held_source);
            follower->held_source = g_idle_add(send_held_load, follower.get());
        }
    }
}

void WebBrowser::State::drop_spare() {
    // A load the page started since replaces one still held back.
    held_load.clear();
    held_fallback.clear();
    process_leader.reset();
    if (held_source) {
        g_source_remove(std::exchange(held_source, 0));
    }
    if (spare) {
        g_signal_handlers_disconnect_by_func(
            spare, reinterpret_cast<gpointer>(on_spare_load_changed), nullptr);
        g_signal_handlers_disconnect_by_func(
            spare, reinterpret_cast<gpointer>(on_spare_process_ended), nullptr);
        g_object_set_data(G_OBJECT(spare), kHolderKey, nullptr);
        gtk_widget_destroy(GTK_WIDGET(spare));
        g_object_unref(std::exchange(spare, nullptr));
    }
}

}  // namespace platform
