// The spare view: made by prepare_engine() while the window is being made,
// with a page process started for the first page's site. create() hands it
// to the first control made with no view to share, whose page then starts
// in that process; the control releases the spare once its page has started
// its first load there.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/engine/WebEngine.h"

namespace platform {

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

void WebBrowser::State::drop_spare() {
    if (spare) {
        gtk_widget_destroy(GTK_WIDGET(spare));
        g_object_unref(std::exchange(spare, nullptr));
    }
}

}  // namespace platform
