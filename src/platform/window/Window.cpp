/*
 * Puts a message-driven Window object on top of GTK widgets. The create functions build the
 * widgets, record them in Native and send WM_CREATE to window_proc; later toolkit signals come
 * back as messages through deliver. Native holds the outer widget, the box for children, an
 * optional native control as content, and the rect from which coordinates are computed. A Window
 * can outlive its widget: destruction of the widget clears the pointers, and most methods check
 * them first. Capture, the key taker and the list of frames are shared by all windows, so both
 * teardown paths take care of them.
 */
#include "platform/window/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/core/Barrier.h"
#include "platform/window/WindowNative.h"

namespace platform {

// ---------------------------------------------------------------------------
// What every window and top level reports: its end, its moves, its closing.

namespace {

// Runs when GTK destroys the widget, by destroy_window() or from outside. The pointers are cleared
// before WM_DESTROY goes out, so a handler of that message already finds has_window() false and
// cannot touch the dying widget.
void on_widget_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto* n = w->native();
    if (!n) {
        return;
    }
    n->widget = nullptr;
    n->box = nullptr;
    n->content = nullptr;
    n->destroy_handler = 0;
    // No grab is ended here, unlike in ~Window; the shared pointer is just dropped so that
    // capture() stops naming a window without a widget.
    if (g_capture == w) {
        g_capture = nullptr;
    }
    if (g_key_taker == w) {
        g_key_taker = nullptr;
    }
    w->deliver(WM_DESTROY, 0, 0);
}

// TRUE keeps GTK from destroying the window by itself. WM_CLOSE decides instead: default_proc
// destroys it, while an override may handle the message and leave the window open.
gboolean on_toplevel_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Window*>(data)->deliver(WM_CLOSE, 0, 0);
    return TRUE;
}

// Takes over the position the window system reports. The size in rect is kept: {100, 50, 900, 650}
// moved to (120, 50) becomes {120, 50, 920, 650}, and WM_MOVE follows. An unchanged position sends
// nothing, and FALSE lets GTK go on with its own handling.
gboolean on_toplevel_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto* n = w->native();
    if (!n) {
        return FALSE;
    }
    int x = ev->x, y = ev->y;
    // The origin of the GdkWindow is in root coordinates, which client_to_screen relies on; the
    // event's own numbers serve when there is no GdkWindow.
    if (GdkWindow* gw = gtk_widget_get_window(widget)) {
        gdk_window_get_origin(gw, &x, &y);
    }
    if (x != n->rect.left || y != n->rect.top) {
        int width = n->rect.width(), height = n->rect.height();
        n->rect = Rect{x, y, x + width, y + height};
        w->deliver(WM_MOVE, 0, MAKELPARAM(x, y));
    }
    return FALSE;
}

// The frames, which hear of the application's activation and the theme.
std::vector<Window*>* g_frames = nullptr;

// The application is active while one of its top levels has the focus; the
// answer is taken once the focus has settled, so moving between our own
// windows never reads as a switch to another program.
bool g_app_active = false;

// A one-shot timer callback. Several may be pending after a burst of focus changes, but
// g_app_active lets just the first one that sees a different state send WM_ACTIVATEAPP.
gboolean check_app_active(gpointer) {
    bool active = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data))) {
            active = true;
        }
    }
    g_list_free(tops);
    if (active != g_app_active) {
        g_app_active = active;
        send_to_frames(WM_ACTIVATEAPP, active ? 1 : 0);
    }
    return G_SOURCE_REMOVE;
}

// How long the focus takes to settle when it moves between top levels.
constexpr guint kFocusSettleMs = 50;

// When focus goes from a frame to one of our dialogs, the frame turns inactive first and the
// dialog active a moment later. The check 50 ms on finds an active top level and reports nothing.
// The timer carries no Window pointer, so the frame may be gone by then.
void on_is_active(GObject*, GParamSpec*, gpointer) {
    g_timeout_add(kFocusSettleMs, check_app_active, nullptr);
}

}  // namespace

// Does nothing until the first create_frame makes the list. A frame stays in it until its object
// is destroyed, so one whose widget is already gone is still told.
void send_to_frames(unsigned msg, WParam wp) {
    if (g_frames) {
        // A handler may create or destroy a frame.
        auto frames = *g_frames;
        for (Window* f : frames) {
            f->deliver(msg, wp, 0);
        }
    }
}

// Shared by frames and popups. Each signal gets `w` as its data, which is what ~Window matches on
// to disconnect them. The "tarnel-window" entry leads from a GtkWindow back to its Window when
// code walks the toolkit's list of top levels.
void attach_toplevel(Window* w, GtkWidget* top, bool closable) {
    Window::Native* n = w->native();
    n->widget = top;
    n->box = tarnel_box_new(w);
    gtk_container_add(GTK_CONTAINER(top), n->box);
    gtk_widget_show(n->box);
    g_object_set_data(G_OBJECT(top), "tarnel-window", w);
    // Without this handler GTK's default answer to a delete event applies, which destroys the
    // window without a WM_CLOSE.
    if (closable) {
        g_signal_connect(top, "delete-event", G_CALLBACK(on_toplevel_delete), w);
    }
    g_signal_connect(top, "configure-event", G_CALLBACK(on_toplevel_configure), w);
    n->destroy_handler = g_signal_connect(top, "destroy", G_CALLBACK(on_widget_destroy), w);
}

// Null for a null `w` and while the top level has no widget, before creation or after destruction,
// so callers need a path without a parent window.
GtkWindow* gtk_window_of(Window* w) {
    Window* top = w ? w->top_level() : nullptr;
    if (!top || !top->native() || !top->native()->widget) {
        return nullptr;
    }
    return GTK_IS_WINDOW(top->native()->widget) ? GTK_WINDOW(top->native()->widget) : nullptr;
}

// ---------------------------------------------------------------------------
// Window

Window::Window() : native_(std::make_unique<Native>()) {}

// Deleting the object sends no WM_DESTROY, because the destroy handler is disconnected first: by
// now the derived part is gone and its window_proc can't be reached. A class that needs the
// message has to call destroy_window() while it is still whole.
Window::~Window() {
    if (g_capture == this) {
        release_capture();
    }
    if (g_key_taker == this) {
        g_key_taker = nullptr;
    }
    if (g_frames) {
        g_frames->erase(std::remove(g_frames->begin(), g_frames->end(), this), g_frames->end());
    }
    if (native_->widget) {
        // The object is going: nothing may call back into it while the
        // widget is taken down.
        g_signal_handlers_disconnect_matched(native_->widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, this);
        // A child uses one widget as both box and outer widget, so its handlers went with the call
        // above.
        if (native_->box && native_->box != native_->widget) {
            g_signal_handlers_disconnect_matched(native_->box, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                 nullptr, this);
        }
        if (native_->box) {
            tarnel_box_set_owner(native_->box, nullptr);
        }
        // The fields are emptied before the call, so code that runs during gtk_widget_destroy and
        // asks this object finds no window.
        GtkWidget* w = native_->widget;
        native_->widget = nullptr;
        native_->box = nullptr;
        gtk_widget_destroy(w);
    }
}

// Builds the frame but leaves it hidden; show_window(true) puts it on screen. False means that a
// window already exists or that WM_CREATE was answered with -1, in which case the widget is
// destroyed again.
bool Window::create_frame(const std::string& title, const Rect& rect) {
    if (has_window()) {
        return false;
    }
    install_event_hook();
    native_->kind = WindowKind::Frame;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(top), title.c_str());
    // With no decoration from the window manager, the client area covers the whole window, which
    // is why window_rect and client_rect have the same size.
    gtk_window_set_decorated(GTK_WINDOW(top), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(top), rect.width(), rect.height());
    gtk_window_move(GTK_WINDOW(top), rect.left, rect.top);
    // Must be set before WM_CREATE: a handler that calls set_content places the control by
    // client_rect(), which reads it.
    native_->rect = rect;
    attach_toplevel(this, top, true);
    g_signal_connect(top, "notify::is-active", G_CALLBACK(on_is_active), this);
    if (!g_frames) {
        g_frames = new std::vector<Window*>;
    }
    g_frames->push_back(this);
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    // The struct travels as an address inside LParam and lives just for this call, so a handler
    // fills it in and must not keep it. Fields left at zero mean no minimum; a width of 400 with a
    // height of 0 limits the width alone.
    MinMaxInfo mmi{};
    window_proc(WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&mmi));
    if (mmi.min_track_size.x > 0 || mmi.min_track_size.y > 0) {
        GdkGeometry g{};
        g.min_width = mmi.min_track_size.x;
        g.min_height = mmi.min_track_size.y;
        gtk_window_set_geometry_hints(GTK_WINDOW(top), nullptr, &g, GDK_HINT_MIN_SIZE);
    }
    // The layout of the children follows the first size.
    window_proc(WM_SIZE, 0, MAKELPARAM(rect.width(), rect.height()));
    return true;
}

// The parent must have been created already, since its box takes the new widget. `rect` is
// relative to the parent's client area. The child stays hidden during WM_CREATE, so it can set
// itself up before show_window, and gets its first WM_SIZE last.
bool Window::create_child(Window* parent, const Rect& rect, int id, bool visible) {
    if (has_window() || !parent || !parent->native_->box) {
        return false;
    }
    native_->kind = WindowKind::Child;
    parent_ = parent;
    control_id_ = id;
    native_->box = tarnel_box_new(this);
    native_->widget = native_->box;
    native_->rect = rect;
    native_->destroy_handler =
        g_signal_connect(native_->widget, "destroy", G_CALLBACK(on_widget_destroy), this);
    tarnel_box_put(parent->native_->box, native_->widget, rect);
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    show_window(visible);
    window_proc(WM_SIZE, 0, MAKELPARAM(rect.width(), rect.height()));
    return true;
}

// A popup takes no focus, so typing keeps going to the window that had it. It gets neither the
// WM_SIZE nor the minimum-size query of a frame, is not listed among the frames, and has to be
// shown by the caller.
bool Window::create_popup(const Rect& rect) {
    if (has_window()) {
        return false;
    }
    install_event_hook();
    native_->kind = WindowKind::Popup;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    gtk_window_set_keep_above(GTK_WINDOW(top), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(top), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(top), FALSE);
    // The toolkit's window is at least 1 x 1, but native_->rect keeps the size asked for, even 0.
    gtk_window_set_default_size(GTK_WINDOW(top), std::max(1, rect.width()),
                                std::max(1, rect.height()));
    gtk_window_move(GTK_WINDOW(top), rect.left, rect.top);
    native_->rect = rect;
    attach_toplevel(this, top, false);
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    return true;
}

bool Window::has_window() const {
    return native_ && native_->widget != nullptr;
}

// A second call is harmless, since the first one left the widget pointer null. The Window object
// itself lives on.
void Window::destroy_window() {
    if (!native_->widget) {
        return;
    }
    // The destroy handler clears the pointers and sends WM_DESTROY.
    gtk_widget_destroy(native_->widget);
}

// Climbs while the window is a child. A popup or frame ends the walk, and so does a child without
// a parent, which is returned itself.
Window* Window::top_level() {
    Window* w = this;
    while (w->parent_ && w->native_->kind == WindowKind::Child) {
        w = w->parent_;
    }
    return w;
}

// Three cases: without a widget the rect is just stored; a mapped top level gets a request and
// keeps its old rect until the window system answers; anything else changes at once. So
// client_rect() right after moving a frame on screen still gives the old size.
void Window::move_window(int x, int y, int width, int height, bool repaint) {
    // A negative size from a layout that ran out of room counts as 0: x = 10 and width = -5 give a
    // rect from 10 to 10.
    width = std::max(0, width);
    height = std::max(0, height);
    Rect old = native_->rect;
    Rect want{x, y, x + width, y + height};
    if (!native_->widget) {
        native_->rect = want;
        return;
    }
    if (native_->kind != WindowKind::Child) {
        GtkWindow* top = GTK_WINDOW(native_->widget);
        gtk_window_move(top, x, y);
        // gtk_window_resize accepts no size below 1, while the stored rect may be empty.
        gtk_window_resize(top, std::max(1, width), std::max(1, height));
        // A window on screen is where the window system says it is: its
        // configure and allocation report the move and the size once they
        // happened. One not on screen takes the place at once.
        if (gtk_widget_get_mapped(native_->widget)) {
            if (repaint) {
                invalidate(true);
            }
            return;
        }
        native_->rect = want;
        if (old.left != x || old.top != y) {
            window_proc(WM_MOVE, 0, MAKELPARAM(x, y));
        }
    } else {
        // Children are placed by this layer, so their rect is final immediately. They get no
        // WM_MOVE, unlike top levels.
        native_->rect = want;
        if (parent_ && parent_->native_->box) {
            tarnel_box_move(parent_->native_->box, native_->widget, native_->rect);
        }
    }
    if (old.width() != width || old.height() != height) {
        // The native control is refitted before WM_SIZE, so the handler sees it at its new size.
        // client_rect() already reads the new rect stored above.
        if (native_->content) {
            tarnel_box_move(native_->box, native_->content, client_rect());
        }
        window_proc(WM_SIZE, 0, MAKELPARAM(width, height));
    }
    if (repaint) {
        invalidate(true);
    }
}

Rect Window::window_rect() const {
    Point origin = client_to_screen(Point{0, 0});
    return Rect{origin.x, origin.y, origin.x + native_->rect.width(),
                origin.y + native_->rect.height()};
}

Rect Window::client_rect() const {
    return Rect{0, 0, native_->rect.width(), native_->rect.height()};
}

// A child at (10, 20) in a frame at (100, 50) maps its (0, 0) to (110, 70). The walk stops at the
// first window that isn't a child, because that one's rect is already in screen coordinates;
// adding a parent's offset would count it twice.
Point Window::client_to_screen(Point p) const {
    // Children add up the placements the layer made, exact at once before the
    // toolkit has laid anything out; a top level's place is the one its last
    // configure reported.
    const Window* w = this;
    while (w) {
        p.x += w->native_->rect.left;
        p.y += w->native_->rect.top;
        if (w->native_->kind != WindowKind::Child) {
            break;
        }
        w = w->parent_;
    }
    return p;
}

// The inverse of client_to_screen: with the origin at (110, 70), screen point (115, 75) becomes
// (5, 5).
Point Window::screen_to_client(Point p) const {
    Point origin = client_to_screen(Point{0, 0});
    return Point{p.x - origin.x, p.y - origin.y};
}

Rect Window::screen_to_client(const Rect& r) const {
    Point tl = screen_to_client(Point{r.left, r.top});
    return Rect{tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
}

void Window::show_window(bool visible) {
    if (!native_->widget) {
        return;
    }
    native_->visible = visible;
    if (visible) {
        if (native_->kind != WindowKind::Child) {
            // The place is asked for again before showing, since a window manager may forget where
            // a hidden window was.
            gtk_window_move(GTK_WINDOW(native_->widget), native_->rect.left, native_->rect.top);
        }
        gtk_widget_show(native_->widget);
    } else {
        // A hidden window can't go on receiving the pointer, so the grab ends while the widget is
        // still on screen.
        if (g_capture == this) {
            release_capture();
        }
        gtk_widget_hide(native_->widget);
    }
}

bool Window::is_visible() const {
    if (!native_->widget || !native_->visible) {
        return false;
    }
    // For a child, gtk_widget_is_visible also looks at its ancestors: one shown inside a hidden
    // frame is not visible. A top level is judged by its own flag.
    return native_->kind == WindowKind::Child ? gtk_widget_is_visible(native_->widget)
                                              : gtk_widget_get_visible(native_->widget);
}

// WM_ENABLE goes out on a real change and not on a repeated call. Only the native control is made
// insensitive; a window that paints itself relies on the message and the redraw.
void Window::enable_window(bool enabled) {
    if (native_->enabled == enabled) {
        return;
    }
    native_->enabled = enabled;
    if (native_->content) {
        gtk_widget_set_sensitive(native_->content, enabled);
    }
    window_proc(WM_ENABLE, enabled ? 1 : 0, 0);
    invalidate(true);
}

bool Window::is_enabled() const {
    return native_->enabled;
}

// Changes the stacking without asking for focus. Before realization there is no GdkWindow to
// raise, and the call does nothing.
void Window::bring_to_top() {
    if (native_->widget && gtk_widget_get_realized(native_->widget)) {
        gdk_window_raise(gtk_widget_get_window(native_->widget));
    }
}

void Window::set_foreground_window() {
    if (native_->widget && GTK_IS_WINDOW(native_->widget)) {
        gtk_window_present(GTK_WINDOW(native_->widget));
    }
}

// Marks the whole box for drawing, whatever the flag says. Painting happens later from the main
// loop, so state changed before then shows in the same frame.
void Window::invalidate(bool) {
    if (native_->box) {
        gtk_widget_queue_draw(native_->box);
    }
}

void Window::update_window() {
    // The toolkit paints on its next frame; a queued draw is the closest.
    invalidate(false);
}

// Means the title for a top level and the content for a window around an entry; other windows
// ignore the text, and text() answers "" for them.
void Window::set_text(const std::string& text) {
    if (native_->widget && GTK_IS_WINDOW(native_->widget)) {
        gtk_window_set_title(GTK_WINDOW(native_->widget), text.c_str());
    } else if (native_->content && GTK_IS_ENTRY(native_->content)) {
        gtk_entry_set_text(GTK_ENTRY(native_->content), text.c_str());
    }
}

std::string Window::text() const {
    const char* t = nullptr;
    if (native_->widget && GTK_IS_WINDOW(native_->widget)) {
        t = gtk_window_get_title(GTK_WINDOW(native_->widget));
    } else if (native_->content && GTK_IS_ENTRY(native_->content)) {
        t = gtk_entry_get_text(GTK_ENTRY(native_->content));
    }
    return t ? t : "";
}

void Window::set_focus() {
    GtkWidget* target = native_->content ? native_->content : nullptr;
    if (!target) {
        // A window without a native control takes the focus on its top level
        // so the keys stop going to whatever had them.
        if (GtkWindow* top = gtk_window_of(this)) {
            gtk_window_set_focus(top, nullptr);
        }
        return;
    }
    gtk_widget_grab_focus(target);
}

// True while the control really receives keys, which needs an active top level.
// is_focus_of_top_level() also holds when that top level is inactive and the control would get the
// keys on its return.
bool Window::has_focus() const {
    return native_->content && gtk_widget_has_focus(native_->content);
}

bool Window::is_focus_of_top_level() const {
    return native_->content && gtk_widget_is_focus(native_->content);
}

// Sends pointer events to this window wherever the pointer is. It needs a realized box, because
// the grab is made on its GdkWindow, and a refused grab leaves the previous holder in g_capture
// untouched.
bool Window::set_capture() {
    if (!native_->box || !gtk_widget_get_realized(native_->box)) {
        return false;
    }
    GdkWindow* gw = gtk_widget_get_window(native_->box);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(native_->box));
    // A copy that has to be freed, or null outside event handling; the grab takes its time stamp
    // from it.
    GdkEvent* current = gtk_get_current_event();
    GdkGrabStatus status = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                                         current, nullptr, nullptr);
    if (current) {
        gdk_event_free(current);
    }
    if (status != GDK_GRAB_SUCCESS) {
        return false;
    }
    // The new grab replaced any other; its holder hears that it lost it.
    if (g_capture != this) {
        end_capture(false);
    }
    g_capture = this;
    return true;
}

// Doesn't ask who holds the capture, so ~Window and show_window compare g_capture with themselves
// before calling it.
void Window::release_capture() {
    end_capture(true);
}

Window* Window::capture() {
    return g_capture;
}

void Window::set_cursor(Cursor c) {
    native_->cursor = c;
    show_cursor(this, c);
}

void Window::track_mouse_leave() {
    native_->track_leave = true;
}

namespace {

gboolean on_query_tooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip,
                          gpointer data) {
    // A tip asked for by keyboard has no pointer position to look up.
    if (keyboard) {
        return FALSE;
    }
    auto* w = static_cast<Window*>(data);
    std::string text;
    Rect area;
    if (!call_guarded("tooltip", false,
                      [&] {
                          return w->tooltip_at(Point{x, y}, text, area);
                      }) ||
        text.empty()) {
        return FALSE;
    }
    gtk_tooltip_set_text(tooltip, text.c_str());
    // The tip belongs to this area of the box, so moving to another item makes GTK ask again
    // instead of keeping the old text.
    const GdkRectangle tip_area{area.left, area.top, area.width(), area.height()};
    gtk_tooltip_set_tip_area(tooltip, &tip_area);
    return TRUE;
}

}  // namespace

// Call it once after the window is created: it needs the box, and each call connects another
// handler.
void Window::enable_tooltips() {
    if (!native_->box) {
        return;
    }
    gtk_widget_set_has_tooltip(native_->box, TRUE);
    g_signal_connect(native_->box, "query-tooltip", G_CALLBACK(on_query_tooltip), this);
}

// An override returns true and fills in the text and its area, both in client coordinates where
// positions are concerned; an empty text shows no tip either.
bool Window::tooltip_at(Point, std::string&, Rect&) {
    return false;
}

LResult Window::window_proc(unsigned msg, WParam wp, LParam lp) {
    return default_proc(msg, wp, lp);
}

// The answer 0 to WM_CREATE lets creation go on, since just -1 stops it. An override that doesn't
// pass WM_CLOSE on to here keeps its window open.
LResult Window::default_proc(unsigned msg, WParam, LParam) {
    switch (msg) {
        case WM_CLOSE:
            destroy_window();
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        default:
            return 0;
    }
}

bool Window::pre_translate_message(unsigned, WParam, LParam) {
    return false;
}

// The pointer is borrowed. Destroying the window or its widget clears it, and null removes the
// taker.
void Window::set_key_taker(Window* w) {
    g_key_taker = w;
}

Window* Window::focus_window() {
    GList* tops = gtk_window_list_toplevels();
    Window* found = nullptr;
    for (GList* l = tops; l && !found; l = l->next) {
        GtkWindow* top = GTK_WINDOW(l->data);
        // The second test accepts a top level that holds the focus itself without being reported
        // active.
        if (!gtk_window_is_active(top) && !gtk_widget_has_focus(GTK_WIDGET(top))) {
            continue;
        }
        if (GtkWidget* focus = gtk_window_get_focus(top)) {
            found = window_from_widget(focus);
        }
    }
    g_list_free(tops);
    return found;
}

Point Window::cursor_pos() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return {};
    }
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Point{x, y};
}

namespace {

Rect rect_of(const GdkRectangle& g) {
    return Rect{g.x, g.y, g.x + g.width, g.y + g.height};
}

GdkMonitor* primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return nullptr;
    }
    // Some displays name no primary monitor; the first one stands in, and the result is still null
    // when there is none.
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    return m ? m : gdk_display_get_monitor(display, 0);
}

}  // namespace

// The primary monitor without the space that panels reserve, whereas screen_rect() covers it
// whole. Without a monitor both return an empty-handed default Rect.
Rect Window::work_area() {
    GdkMonitor* m = primary_monitor();
    if (!m) {
        return {};
    }
    GdkRectangle g;
    gdk_monitor_get_workarea(m, &g);
    return rect_of(g);
}

Rect Window::screen_rect() {
    GdkMonitor* m = primary_monitor();
    if (!m) {
        return {};
    }
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    return rect_of(g);
}

// At least 1, also without a display, so callers can multiply or divide by it.
int Window::scale_factor() {
    GdkMonitor* m = primary_monitor();
    return m ? std::max(1, gdk_monitor_get_scale_factor(m)) : 1;
}

// Needs a created window. The control fills the client area, and from here on set_text, set_focus
// and enable_window act on it while move_window keeps its size in step.
void Window::set_content(void* native_widget) {
    auto* w = static_cast<GtkWidget*>(native_widget);
    if (!native_->box || !w) {
        return;
    }
    native_->content = w;
    tarnel_box_put(native_->box, w, client_rect());
    gtk_widget_show(w);
}

}  // namespace platform
