// Our items in the engine's context menu of a page, and the reading of a
// QR code out of the page's picture. The engine shows its own menu; ours
// come after its items, apart by a separator, with their states asked of
// the view as the frame's menu asks the frame.
#include <cairo.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/QrCodes.h"
#include "platform/core/WorkerPool.h"
#include "platform/engine/WebBrowserState.h"

namespace platform {

namespace {

using State = WebBrowser::State;

// Set by set_context_menus and shared by all browsers. While the page menu is null,
// on_context_menu adds nothing, not even the image items.
const MenuTemplate* g_page_menu = nullptr;
const MenuTemplate* g_image_menu = nullptr;

// Filled by the view's on_context_menu handler before any item is built, then only read by
// append_items. A command the handler never mentions is in none of the maps and becomes a plain,
// enabled item with the template's text.
class ItemStates : public MenuState {
  public:
    void set_check(int command, bool checked) override { checks[command] = checked; }
    // Stored the other way round: set_enabled(7, false) puts true under 7, so a missing entry
    // means enabled.
    void set_enabled(int command, bool enabled) override { disabled[command] = !enabled; }
    void set_text(int command, const std::string& text) override { texts[command] = text; }

    std::map<int, bool> checks;
    std::map<int, bool> disabled;
    std::map<int, std::string> texts;
};

// What an item's action needs when it is chosen.
struct Choice {
    // Weak, so that an open menu does not keep a closed page's state alive.
    std::weak_ptr<State> state;
    int command = 0;
    Point at;
    bool over_image = false;
};

void on_item_chosen(GSimpleAction*, GVariant*, gpointer data) {
    auto* choice = static_cast<Choice*>(data);
    std::shared_ptr<State> s = choice->state.lock();
    if (!s || s->destroyed) {
        return;
    }
    // The handler may close the page, and the menu with its action and this choice could go with
    // it. The copy on the stack stays valid through the call.
    const Choice copy = *choice;
    s->raise(
        [&](BrowserEvents& ev) { ev.on_context_command(copy.command, copy.at, copy.over_image); });
}

void free_choice(gpointer data, GClosure*) {
    delete static_cast<Choice*>(data);
}

// Calls itself for submenus, passing the same states and base down, so a command in a submenu
// reports the same point and image flag as one at the top.
void append_items(WebKitContextMenu* menu, const MenuTemplate& items, const ItemStates& states,
                  const Choice& base) {
    for (const MenuItemTemplate& t : items.items) {
        if (t.submenu) {
            WebKitContextMenu* sub = webkit_context_menu_new();
            append_items(sub, *t.submenu, states, base);
            webkit_context_menu_append(menu,
                                       webkit_context_menu_item_new_with_submenu(t.text, sub));
            continue;
        }
        if (t.command == 0) {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
            continue;
        }
        // Only a command given to set_check gets an action with a boolean state, which makes it a
        // check item. One set to false is still a check item, just without its tick.
        const auto check = states.checks.find(t.command);
        const std::string name = "tarnel-" + std::to_string(t.command);
        GSimpleAction* action =
            check == states.checks.end()
                ? g_simple_action_new(name.c_str(), nullptr)
                : g_simple_action_new_stateful(name.c_str(), nullptr,
                                               g_variant_new_boolean(check->second));
        const auto off = states.disabled.find(t.command);
        g_simple_action_set_enabled(action, off == states.disabled.end() || !off->second);
        auto* choice = new Choice(base);
        choice->command = t.command;
        // The action's closure owns the choice: free_choice deletes it when the handler goes,
        // whether or not the item was ever chosen.
        g_signal_connect_data(action, "activate", G_CALLBACK(on_item_chosen), choice, free_choice,
                              GConnectFlags(0));
        const auto text = states.texts.find(t.command);
        const std::string label = text != states.texts.end() ? text->second : t.text;
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                             G_ACTION(action), label.c_str(), nullptr));
        // The menu item holds its own reference to the action; this drops the one from its
        // creation.
        g_object_unref(action);
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                         WebKitHitTestResult* hit, gpointer data) {
    auto* s = static_cast<State*>(data);
    if (!g_page_menu) {
        return FALSE;
    }
    // The handler raised below may destroy the browser. This reference keeps the state readable
    // for the check after it.
    auto keep = s->shared_from_this();
    ItemStates states;
    s->raise([&](BrowserEvents& ev) { ev.on_context_menu(states); });
    if (s->destroyed) {
        // TRUE stops the engine from showing a menu for a page that is gone; FALSE elsewhere lets
        // it show the menu with our additions.
        return TRUE;
    }
    Choice base{s->weak_from_this(), 0, {}, false};
    // An event without coordinates, or no event, leaves the point at 0, 0.
    gdouble x = 0, y = 0;
    if (event && gdk_event_get_coords(event, &x, &y)) {
        base.at = Point{static_cast<int>(x), static_cast<int>(y)};
    }
    base.over_image = webkit_hit_test_result_context_is_image(hit);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    if (base.over_image && g_image_menu) {
        append_items(menu, *g_image_menu, states, base);
    }
    append_items(menu, *g_page_menu, states, base);
    return FALSE;
}

// One thread, so pictures are read one after another. The pool is never deleted, so no destructor
// runs for it at exit.
WorkerPool& qr_worker() {
    static WorkerPool* pool = new WorkerPool(1);
    return *pool;
}

// One reading on its way from read_qr_code_at through on_snapshot and the worker to deliver_qr. It
// has one owner at a time, and deliver_qr frees it.
struct QrRead {
    std::weak_ptr<State> state;
    WebBrowser::QrDone done;
    Point at;
    std::optional<std::string> text;
};

gboolean deliver_qr(gpointer data) {
    std::unique_ptr<QrRead> read(static_cast<QrRead*>(data));
    std::shared_ptr<State> s = read->state.lock();
    // A page closed meanwhile gets no call at all; a picture without a code gets one with an empty
    // optional.
    if (s && !s->destroyed && read->done) {
        call_guarded("QR code read", [&] { read->done(read->text); });
    }
    return G_SOURCE_REMOVE;
}

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<QrRead> read(static_cast<QrRead*>(data));
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    // The loop below reads 32-bit pixels, so a failed snapshot or another format is delivered as
    // nothing found.
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        if (surface) {
            cairo_surface_destroy(surface);
        }
        g_idle_add(deliver_qr, read.release());
        return;
    }
    // The picture is in device pixels; the point in the page's.
    double scale_x = 1, scale_y = 1;
    // With a device scale of 2, the page's point 100, 40 becomes 200, 80 in the picture.
    cairo_surface_get_device_scale(surface, &scale_x, &scale_y);
    read->at =
        Point{static_cast<int>(read->at.x * scale_x), static_cast<int>(read->at.y * scale_y)};
    QrRead* pending = read.release();
    const bool posted = qr_worker().post([pending, surface] {
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            // The stride counts bytes and may exceed width * 4, so each row is found from it and
            // not from the width.
            const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                // The weights add up to 1000, so the result stays within 0 to 255: pure red gives
                // 255 * 299 / 1000 = 76.
                grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
            }
        }
        cairo_surface_destroy(surface);
        if (auto found = nearest_symbol(read_qr_codes(grey.data(), width, height, width),
                                        pending->at.x, pending->at.y)) {
            pending->text = found->text;
        }
        // g_idle_add may be called from any thread; it brings the result back to the main loop,
        // where the page's state may be touched.
        g_idle_add(deliver_qr, pending);
    });
    // A job that was not taken never runs, so the surface and the reading are still ours to pass
    // on or release.
    if (!posted) {
        cairo_surface_destroy(surface);
        g_idle_add(deliver_qr, pending);
    }
}

}  // namespace

void connect_context_menu(State& s) {
    g_signal_connect(s.view, "context-menu", G_CALLBACK(on_context_menu), &s);
}

// Keeps the pointers, not copies: both templates must outlive their use by later menus.
void WebBrowser::set_context_menus(const MenuTemplate* page, const MenuTemplate* image) {
    g_page_menu = page;
    g_image_menu = image;
}

// Calls done before returning when the view is gone, and otherwise later from the main loop.
// Callers must cope with both.
void WebBrowser::read_qr_code_at(Point at, QrDone done) {
    if (!s_->view_alive) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    webkit_web_view_get_snapshot(s_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot,
                                 new QrRead{s_->weak_from_this(), std::move(done), at, {}});
}

}  // namespace platform
