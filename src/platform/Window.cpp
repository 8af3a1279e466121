/*
 * Gives each Window a GTK widget and turns GTK signals into Windows-style messages for its
 * window_proc. A window paints and takes mouse input through a custom container, the box, which
 * places its children at absolute rectangles and points back to its owner. Frames and pop-ups put
 * that box in a GtkWindow, while a child's box sits directly in its parent's. Keys, wheel steps
 * and left presses first pass an event hook that offers them to a window and then its parents. The
 * capture holder and the frame list are plain globals without a lock, so calls belong on the GTK
 * thread.
 */
#include "platform/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/Dc.h"
#include "platform/WindowNative.h"

namespace platform {

// ---------------------------------------------------------------------------
// The client box: a GtkContainer with its own GdkWindow and absolute children.

namespace {

// One child and its place in the box's own coordinates. The pointer here holds no reference:
// gtk_widget_set_parent takes it in add, and gtk_widget_unparent drops it in remove.
struct BoxChild {
    GtkWidget* widget;
    Rect rect;
};

// `parent` must stay first, since GObject treats the instance as its parent type. GObject
// allocates the struct and runs no C++ constructors, which is why the vector is a pointer, made in
// init and deleted in finalize. `owner` is a borrowed pointer and is null once the Window has let
// go.
struct TarnelBox {
    GtkContainer parent;
    std::vector<BoxChild>* children;
    Window* owner;
};

struct TarnelBoxClass {
    GtkContainerClass parent_class;
};

GType tarnel_box_get_type();
#define TARNEL_BOX(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), tarnel_box_get_type(), TarnelBox))
#define TARNEL_IS_BOX(obj) (G_TYPE_CHECK_INSTANCE_TYPE((obj), tarnel_box_get_type()))

// Also declares the init and class_init functions below and defines tarnel_box_parent_class,
// through which the overrides chain up.
G_DEFINE_TYPE(TarnelBox, tarnel_box, GTK_TYPE_CONTAINER)

Window* g_capture = nullptr;

// A box whose owner has been cleared gets 0 back, so callers need no null test of their own.
LResult send_to(Window* w, unsigned msg, WParam wp, LParam lp) {
    return w ? w->window_proc(msg, wp, lp) : 0;
}

void tarnel_box_init(TarnelBox* box) {
    box->children = new std::vector<BoxChild>;
    box->owner = nullptr;
    // The box makes its own GdkWindow in realize, so mouse positions arrive relative to the box.
    // The keyboard focus is left to native controls inside it.
    gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(box), FALSE);
}

void tarnel_box_finalize(GObject* obj) {
    // Dispose has run by now and emptied the container, so just the vector itself is left to free.
    delete TARNEL_BOX(obj)->children;
    G_OBJECT_CLASS(tarnel_box_parent_class)->finalize(obj);
}

void tarnel_box_realize(GtkWidget* widget) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attrs{};
    attrs.x = a.x;
    attrs.y = a.y;
    attrs.width = a.width;
    attrs.height = a.height;
    attrs.window_type = GDK_WINDOW_CHILD;
    attrs.wclass = GDK_INPUT_OUTPUT;
    attrs.visual = gtk_widget_get_visual(widget);
    // GDK delivers just the kinds of events asked for here. A new handler in class_init needs its
    // mask bit as well, or it stays silent.
    attrs.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                       GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                       GDK_STRUCTURE_MASK;
    GdkWindow* win = gdk_window_new(gtk_widget_get_parent_window(widget), &attrs,
                                    GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    // Registering routes the GdkWindow's events to this widget. GTK's own unrealize unregisters
    // and destroys the window again, so the box needs no override for that.
    gtk_widget_register_window(widget, win);
    gtk_widget_set_window(widget, win);
}

// Lays out the children from their stored rectangles. For a top level this is also where a new
// size from the window system comes in: the stored rect follows it and WM_SIZE goes out. A child's
// rect is set by create_child and move_window, so its allocation does not touch it.
void tarnel_box_size_allocate(GtkWidget* widget, GtkAllocation* a) {
    gtk_widget_set_allocation(widget, a);
    if (gtk_widget_get_realized(widget)) {
        gdk_window_move_resize(gtk_widget_get_window(widget), a->x, a->y, a->width, a->height);
    }
    TarnelBox* box = TARNEL_BOX(widget);
    if (Window* w = box->owner) {
        Rect& r = w->native()->rect;
        if (w->native()->kind != WindowKind::Child) {
            // A top level's size is what the window system gave it.
            if (r.width() != a->width || r.height() != a->height) {
                // The position is kept, as the configure handler looks after it. A rect from
                // 100,50 to 500,350 that is allocated 600 by 400 becomes 100,50 to 700,450.
                r.right = r.left + a->width;
                r.bottom = r.top + a->height;
                if (GtkWidget* content = w->native()->content) {
                    for (auto& c : *box->children) {
                        if (c.widget == content) {
                            c.rect = Rect{0, 0, a->width, a->height};
                        }
                    }
                }
                // Sent ahead of the layout loop, so children that the handler moves are placed at
                // their new rectangles in this same pass.
                send_to(w, WM_SIZE, 0, MAKELPARAM(a->width, a->height));
            }
        }
    }
    for (auto& c : *box->children) {
        GtkRequisition min;
        // The toolkit insists on being asked for a size before allocating one.
        gtk_widget_get_preferred_size(c.widget, &min, nullptr);
        // Each side is at least one pixel: a stored rect from 10,10 to 10,30 has width 0 and is
        // allocated 1 by 20 at 10,10.
        GtkAllocation ca{c.rect.left, c.rect.top, std::max(1, c.rect.width()),
                         std::max(1, c.rect.height())};
        gtk_widget_size_allocate(c.widget, &ca);
    }
}

// The fixed request of 1 by 1 keeps the children from dictating a size: the stored rectangles
// decide, and a top level may become smaller than its controls would ask for.
void tarnel_box_get_preferred_width(GtkWidget*, gint* min, gint* nat) {
    *min = *nat = 1;
}
void tarnel_box_get_preferred_height(GtkWidget*, gint* min, gint* nat) {
    *min = *nat = 1;
}

void tarnel_box_add(GtkContainer* container, GtkWidget* child) {
    TARNEL_BOX(container)->children->push_back({child, Rect{0, 0, 1, 1}});
    // Sinks the child's floating reference, so the box owns the widget from here on.
    gtk_widget_set_parent(child, GTK_WIDGET(container));
}

void tarnel_box_remove(GtkContainer* container, GtkWidget* child) {
    auto* kids = TARNEL_BOX(container)->children;
    auto it = std::find_if(kids->begin(), kids->end(),
                           [&](const BoxChild& c) { return c.widget == child; });
    if (it != kids->end()) {
        // The record goes before the unparent, which may drop the last reference. A walk of the
        // list started from there must not meet a dying widget. A widget that is not in the list
        // is ignored.
        kids->erase(it);
        gtk_widget_unparent(child);
    }
}

// The unnamed flag asks for internal children too. The box has none, so both kinds of call walk
// the same list.
void tarnel_box_forall(GtkContainer* container, gboolean, GtkCallback cb, gpointer data) {
    // A callback may remove children; walk a copy.
    std::vector<GtkWidget*> copy;
    for (auto& c : *TARNEL_BOX(container)->children) {
        copy.push_back(c.widget);
    }
    for (GtkWidget* w : copy) {
        cb(w, data);
    }
}

// The owner paints first, then the parent class draws the child widgets over it. The messages
// carry the address of a CDC on this stack frame, so a handler must not keep it after it returns.
gboolean tarnel_box_draw(GtkWidget* widget, cairo_t* cr) {
    Window* w = TARNEL_BOX(widget)->owner;
    if (w && gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) {
        CDC dc(cr);
        // Handlers that paint nothing leave what was there; the toolkit
        // starts from a cleared buffer, so erase unless the owner did.
        if (!send_to(w, WM_ERASEBKGND, reinterpret_cast<WParam>(&dc), 0)) {
            dc.fill_solid_rect(w->client_rect(), RGB(255, 255, 255));
        }
        // The erase handler may have destroyed nothing, but the owner may have
        // gone in a nested loop; check again.
        if (TARNEL_BOX(widget)->owner) {
            send_to(w, WM_PAINT, reinterpret_cast<WParam>(&dc), 0);
        }
    }
    GTK_WIDGET_CLASS(tarnel_box_parent_class)->draw(widget, cr);
    return FALSE;
}

// Mouse input: disabled windows get none, except the window holding the capture.
Window* mouse_target(GtkWidget* widget) {
    Window* w = TARNEL_BOX(widget)->owner;
    if (!w) {
        return nullptr;
    }
    // Tested before the enabled state, so a window disabled in the middle of a drag still gets the
    // moves and the release that end it.
    if (g_capture == w) {
        return w;
    }
    if (!w->is_enabled()) {
        return nullptr;
    }
    return w;
}

// The cast cuts toward zero: 12.7,5.2 is sent as 12,5, and a captured pointer at -0.5 reads as 0.
LParam client_lparam(double x, double y) {
    return MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
}

// Returns a reference that the caller must drop, or null when the cursor theme has no such name.
GdkCursor* make_cursor(GtkWidget* widget, Cursor c) {
    const char* name = "default";
    switch (c) {
        case Cursor::Arrow:
            name = "default";
            break;
        case Cursor::Hand:
            name = "pointer";
            break;
        case Cursor::SizeWE:
            name = "ew-resize";
            break;
        case Cursor::SizeNS:
            name = "ns-resize";
            break;
        case Cursor::SizeNWSE:
            name = "nwse-resize";
            break;
        case Cursor::SizeNESW:
            name = "nesw-resize";
            break;
        case Cursor::IBeam:
            name = "text";
            break;
    }
    return gdk_cursor_new_from_name(gtk_widget_get_display(widget), name);
}

void show_cursor(Window* w, Cursor c) {
    auto* n = w->native();
    // Without a realized box there is no GdkWindow to take the cursor. set_cursor has stored its
    // choice by then, and a later pointer motion can show it.
    if (!n || !n->box || !gtk_widget_get_realized(n->box)) {
        return;
    }
    // Motion comes through here for event after event, so an unchanged shape ends early and makes
    // no new cursor.
    if (n->shown_cursor == c) {
        return;
    }
    n->shown_cursor = c;
    GdkCursor* cursor = make_cursor(n->box, c);
    gdk_window_set_cursor(gtk_widget_get_window(n->box), cursor);
    if (cursor) {
        g_object_unref(cursor);
    }
}

// Sizing borders choose the shape, and any other hit keeps the window's own cursor. Opposite
// corners share one: top left and bottom right both give SizeNWSE.
Cursor cursor_for_hit(int hit, Cursor fallback) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return Cursor::SizeWE;
        case HTTOP:
        case HTBOTTOM:
            return Cursor::SizeNS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return Cursor::SizeNWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return Cursor::SizeNESW;
        default:
            return fallback;
    }
}

// Used where a point has to mean the same to several windows or is tested against the frame, as in
// hit tests and messages offered up the parent chain.
LParam screen_lparam(double x_root, double y_root) {
    return MAKELPARAM(static_cast<int>(x_root), static_cast<int>(y_root));
}

// A disabled window eats its mouse input: passed on, the parent would read
// the child's coordinates as its own.
gboolean swallowed(GtkWidget* widget) {
    return TARNEL_BOX(widget)->owner ? TRUE : FALSE;
}

// Filters a press in steps: triple presses are dropped, the single press just ahead of a double
// one is skipped, a left press on a sizing border goes out as WM_NCLBUTTONDOWN, and what is left
// becomes a client message. TRUE stops the press from travelling on to the parent's box.
gboolean tarnel_box_button_press(GtkWidget* widget, GdkEventButton* ev) {
    Window* w = mouse_target(widget);
    if (!w) {
        return swallowed(widget);
    }
    if (ev->type == GDK_3BUTTON_PRESS) {
        return TRUE;
    }
    if (ev->type == GDK_BUTTON_PRESS) {
        // The toolkit reports the second press of a double click twice: as a
        // press and, right behind it in the queue, as a double press. Windows
        // see it once, as the double click.
        if (GdkEvent* next = gdk_event_peek()) {
            // Window and button must both match, or a press elsewhere would be lost. A double
            // click arrives as press, release, press, double press, release, and the owner sees
            // down, up, double click, up.
            bool dbl = next->type == GDK_2BUTTON_PRESS && next->button.window == ev->window &&
                       next->button.button == ev->button;
            // Peeking returns a copy and leaves the queued event in place, so the copy is freed on
            // both paths.
            gdk_event_free(next);
            if (dbl) {
                return TRUE;
            }
        }
    }
    // The holder of the capture skips the hit test: its presses belong to the drag, whatever lies
    // under the pointer.
    if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS && g_capture != w) {
        // The outer pixels of a row act as the frame's sizing border.
        LResult hit = send_to(w, WM_NCHITTEST, 0, screen_lparam(ev->x_root, ev->y_root));
        if (hit != HTCLIENT && hit != HTNOWHERE) {
            send_to(w, WM_NCLBUTTONDOWN, static_cast<WParam>(hit),
                    screen_lparam(ev->x_root, ev->y_root));
            return TRUE;
        }
    }
    // Buttons other than left and right leave this at 0 and are taken without a message. The
    // second press of a double right click goes out as another WM_RBUTTONDOWN, as only the left
    // button has a double-click message here.
    unsigned msg = 0;
    bool dbl = ev->type == GDK_2BUTTON_PRESS;
    if (ev->button == 1) {
        msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    } else if (ev->button == 3) {
        msg = WM_RBUTTONDOWN;
    }
    if (msg) {
        send_to(w, msg, 0, client_lparam(ev->x, ev->y));
    }
    return TRUE;
}

gboolean tarnel_box_button_release(GtkWidget* widget, GdkEventButton* ev) {
    Window* w = mouse_target(widget);
    if (!w) {
        return swallowed(widget);
    }
    // A release is not hit-tested, so a drag that ends over the sizing border still gets its
    // button-up.
    unsigned msg = ev->button == 1 ? WM_LBUTTONUP : ev->button == 3 ? WM_RBUTTONUP : 0;
    if (msg) {
        send_to(w, msg, 0, client_lparam(ev->x, ev->y));
    }
    return TRUE;
}

gboolean tarnel_box_motion(GtkWidget* widget, GdkEventMotion* ev) {
    Window* w = mouse_target(widget);
    if (!w) {
        return swallowed(widget);
    }
    w->native()->pointer_inside = true;
    LResult hit = HTCLIENT;
    // With the capture or the left button held, the hit stays HTCLIENT. A drag that passes over
    // the border thus goes on getting WM_MOUSEMOVE and does not flicker into a sizing cursor.
    if (g_capture != w && !(ev->state & GDK_BUTTON1_MASK)) {
        hit = send_to(w, WM_NCHITTEST, 0, screen_lparam(ev->x_root, ev->y_root));
    }
    // The low word carries the hit and the high word the message that caused it. A non-zero answer
    // means the window chose its own cursor, and the default is left out.
    if (!send_to(w, WM_SETCURSOR, 0, MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE))) {
        show_cursor(w, cursor_for_hit(static_cast<int>(hit), w->native()->cursor));
    }
    if (hit == HTCLIENT || hit == HTNOWHERE) {
        send_to(w, WM_MOUSEMOVE, 0, client_lparam(ev->x, ev->y));
    }
    return TRUE;
}

gboolean tarnel_box_crossing(GtkWidget* widget, GdkEventCrossing* ev) {
    // The toolkit holds back the last motion after a crossing until the
    // pointer moves again; ask for it now so hover states follow at once.
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    }
    Window* w = TARNEL_BOX(widget)->owner;
    if (!w) {
        return FALSE;
    }
    // Grabs (a window manager's click-to-focus, a menu) report the pointer
    // leaving without it having moved; only real crossings count.
    if (ev->type == GDK_LEAVE_NOTIFY && ev->detail != GDK_NOTIFY_INFERIOR &&
        ev->mode == GDK_CROSSING_NORMAL) {
        w->native()->pointer_inside = false;
        if (w->native()->track_leave) {
            // One request gives one WM_MOUSELEAVE. The flag is cleared before sending, so a
            // handler that calls track_mouse_leave again keeps its new request.
            w->native()->track_leave = false;
            send_to(w, WM_MOUSELEAVE, 0, 0);
        }
    }
    return FALSE;
}

// The capture is the pointer grab and nothing else: the keyboard stays with
// the focused window, so a list's edit box keeps its typing. The record, the
// grab and the holder's notice always end together.
void end_capture(bool ungrab) {
    Window* w = g_capture;
    if (!w) {
        return;
    }
    // Cleared before the notice goes out, so a handler that calls release_capture finds no holder
    // and returns at once instead of coming round again.
    g_capture = nullptr;
    if (ungrab && w->native()->box) {
        gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(w->native()->box)));
    }
    send_to(w, WM_CAPTURECHANGED, 0, 0);
}

gboolean tarnel_box_grab_broken(GtkWidget* widget, GdkEventGrabBroken*) {
    // The grab is already gone (another grab replaced it, or the window went
    // off screen); ungrabbing now would end the new holder's grab.
    if (Window* w = TARNEL_BOX(widget)->owner; w && g_capture == w) {
        end_capture(false);
    }
    return TRUE;
}

// Keys and the wheel have no slot here, since the event hook offers them to the windows. Enter and
// leave share a handler that tells them apart by event type.
void tarnel_box_class_init(TarnelBoxClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = tarnel_box_finalize;
    GtkWidgetClass* wc = GTK_WIDGET_CLASS(klass);
    wc->realize = tarnel_box_realize;
    wc->size_allocate = tarnel_box_size_allocate;
    wc->get_preferred_width = tarnel_box_get_preferred_width;
    wc->get_preferred_height = tarnel_box_get_preferred_height;
    wc->draw = tarnel_box_draw;
    wc->button_press_event = tarnel_box_button_press;
    wc->button_release_event = tarnel_box_button_release;
    wc->motion_notify_event = tarnel_box_motion;
    wc->enter_notify_event = tarnel_box_crossing;
    wc->leave_notify_event = tarnel_box_crossing;
    wc->grab_broken_event = tarnel_box_grab_broken;
    GtkContainerClass* cc = GTK_CONTAINER_CLASS(klass);
    cc->add = tarnel_box_add;
    cc->remove = tarnel_box_remove;
    cc->forall = tarnel_box_forall;
}

// ---------------------------------------------------------------------------
// Events that go to a whole top level before the toolkit handles them.

struct KeyInfo {
    unsigned vk;
    unsigned mods;
};

// Runs when GTK takes the widget down, through destroy_window or along with a parent. The pointers
// are cleared before WM_DESTROY is sent, so has_window is already false in the handler and further
// calls on the window find no dead widget.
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
    if (g_capture == w) {
        g_capture = nullptr;
    }
    w->window_proc(WM_DESTROY, 0, 0);
}

gboolean on_toplevel_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Window*>(data)->window_proc(WM_CLOSE, 0, 0);
    // TRUE keeps GTK from destroying the window by itself. The WM_CLOSE handler decides, and
    // default_proc answers it with destroy_window.
    return TRUE;
}

gboolean on_toplevel_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data) {
    auto* w = static_cast<Window*>(data);
    auto* n = w->native();
    if (!n) {
        return FALSE;
    }
    int x = ev->x, y = ev->y;
    if (GdkWindow* gw = gtk_widget_get_window(widget)) {
        gdk_window_get_origin(gw, &x, &y);
    }
    if (x != n->rect.left || y != n->rect.top) {
        int width = n->rect.width(), height = n->rect.height();
        // Just the position changes, as size_allocate looks after the size: a rect from 0,0 to
        // 400,300 reported at 50,20 becomes 50,20 to 450,320.
        n->rect = Rect{x, y, x + width, y + height};
        w->window_proc(WM_MOVE, 0, MAKELPARAM(x, y));
    }
    return FALSE;
}

// The application is active while one of its top levels has the focus; the
// answer is taken once the focus has settled, so moving between our own
// windows never reads as a switch to another program.
bool g_app_active = false;
// The frames that hear of activation and theme changes. create_frame makes the list and adds to
// it; an entry leaves in the Window's destructor, not when its widget is destroyed.
std::vector<Window*>* g_frames = nullptr;

gboolean check_app_active(gpointer) {
    bool active = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        if (gtk_window_is_active(GTK_WINDOW(l->data))) {
            active = true;
        }
    }
    g_list_free(tops);
    // Several checks can be pending at once. Comparing with the last answer lets just a real
    // change through, so WM_ACTIVATEAPP is not repeated.
    if (active != g_app_active) {
        g_app_active = active;
        if (g_frames) {
            // A handler may create a frame, and the growing list would invalidate the iterators of
            // this loop, so it walks a copy.
            auto frames = *g_frames;
            for (Window* f : frames) {
                f->window_proc(WM_ACTIVATEAPP, active ? 1 : 0, 0);
            }
        }
    }
    return G_SOURCE_REMOVE;
}

// How long the focus takes to settle when it moves between top levels.
constexpr guint kFocusSettleMs = 50;

// The window that loses the focus and the one that gains it each start a check. When both are
// ours, the new one is active by the time the checks run, and neither finds a change.
void on_is_active(GObject*, GParamSpec*, gpointer) {
    g_timeout_add(kFocusSettleMs, check_app_active, nullptr);
}

void on_theme_changed(GObject*, GParamSpec*, gpointer) {
    if (g_frames) {
        auto frames = *g_frames;
        for (Window* f : frames) {
            f->window_proc(WM_THEMECHANGED, 0, 0);
        }
    }
}

}  // namespace

// The widget comes back with a floating reference, which the container it is added to takes over.
GtkWidget* tarnel_box_new(Window* owner) {
    auto* box = static_cast<TarnelBox*>(g_object_new(tarnel_box_get_type(), nullptr));
    box->owner = owner;
    return GTK_WIDGET(box);
}

// With null the box is cut off from its Window: later events find no owner and send nothing. A
// null box or another kind of widget is ignored.
void tarnel_box_set_owner(GtkWidget* box, Window* owner) {
    if (box && TARNEL_IS_BOX(box)) {
        TARNEL_BOX(box)->owner = owner;
    }
}

void tarnel_box_put(GtkWidget* box, GtkWidget* child, const Rect& r) {
    gtk_container_add(GTK_CONTAINER(box), child);
    tarnel_box_move(box, child, r);
}

// Records the place and queues a layout; the child itself moves at the next size_allocate. Calls
// in a row are thus merged, and the last rectangle counts.
void tarnel_box_move(GtkWidget* box, GtkWidget* child, const Rect& r) {
    for (auto& c : *TARNEL_BOX(box)->children) {
        if (c.widget == child) {
            c.rect = r;
        }
    }
    gtk_widget_queue_resize(box);
}

// Climbs to the nearest box with an owner, or to a GtkWindow tagged with its Window. An entry in a
// child's box therefore gives that child and not the frame, while a plain GTK dialog gives null.
Window* window_from_widget(GtkWidget* w) {
    for (; w; w = gtk_widget_get_parent(w)) {
        if (TARNEL_IS_BOX(w) && TARNEL_BOX(w)->owner) {
            return TARNEL_BOX(w)->owner;
        }
        if (GTK_IS_WINDOW(w)) {
            if (auto* owner =
                    static_cast<Window*>(g_object_get_data(G_OBJECT(w), "tarnel-window"))) {
                return owner;
            }
        }
    }
    return nullptr;
}

// Null when `w` is null or its top level has no GtkWindow at the moment, so callers have to test
// the result.
GtkWindow* gtk_window_of(Window* w) {
    Window* top = w ? w->top_level() : nullptr;
    if (!top || !top->native() || !top->native()->widget) {
        return nullptr;
    }
    return GTK_IS_WINDOW(top->native()->widget) ? GTK_WINDOW(top->native()->widget) : nullptr;
}

// ---------------------------------------------------------------------------
// Keys and the wheel: offered to the windows from the focused one up to its
// top level before the toolkit sees them.

namespace {

// Gives the virtual-key code, or 0 for a key outside this table. Both cases of a letter give the
// capital, as Shift travels apart: `c` and `C` are both 'A' + 2. The ranges rely on consecutive
// codes, so F5 is VK_F1 + 4.
unsigned vk_from_keyval(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return 'A' + (keyval - GDK_KEY_a);
    }
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        return 'A' + (keyval - GDK_KEY_A);
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return '0' + (keyval - GDK_KEY_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
        return VK_F1 + (keyval - GDK_KEY_F1);
    }
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return VK_RETURN;
        case GDK_KEY_BackSpace:
            return VK_BACK;
        case GDK_KEY_Tab:
        // Shift+Tab can arrive under this keyval. Both map to VK_TAB, and the shift modifier tells
        // the direction.
        case GDK_KEY_ISO_Left_Tab:
            return VK_TAB;
        case GDK_KEY_Escape:
            return VK_ESCAPE;
        case GDK_KEY_Delete:
        case GDK_KEY_KP_Delete:
            return VK_DELETE;
        case GDK_KEY_Insert:
        case GDK_KEY_KP_Insert:
            return VK_INSERT;
        case GDK_KEY_Up:
            return VK_UP;
        case GDK_KEY_Down:
            return VK_DOWN;
        case GDK_KEY_Left:
            return VK_LEFT;
        case GDK_KEY_Right:
            return VK_RIGHT;
        default:
            return 0;
    }
}

// The innermost window is asked first, so a control can claim input ahead of its frame. The first
// true ends the walk, and the hook then keeps the event from GTK.
bool offer_to_chain(Window* start, unsigned msg, WParam wp, LParam lp) {
    for (Window* w = start; w; w = w->parent()) {
        if (w->pre_translate_message(msg, wp, lp)) {
            return true;
        }
    }
    return false;
}

bool pre_translate_key(GdkEventKey* ev) {
    GtkWidget* top = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(ev));
    if (!top || !GTK_IS_WINDOW(top)) {
        return false;
    }
    // The search starts from the focused widget, or from the top level itself when nothing in it
    // has the focus, so the frame still gets its keys.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    Window* start = window_from_widget(focus ? focus : top);
    if (!start) {
        return false;
    }
    guint keyval = ev->keyval;
    unsigned vk = vk_from_keyval(keyval);
    if (vk == 0) {
        // Non-Latin layouts: read the key as the first group would.
        guint latin = 0;
        // Modifier state 0 asks for the plain letter. With a Cyrillic layout active and a Latin
        // one as group 0, the C key first yields a Cyrillic letter and vk 0, then `c` and so 'C',
        // which keeps Ctrl+C working.
        if (gdk_keymap_translate_keyboard_state(
                gdk_keymap_get_for_display(gdk_window_get_display(ev->window)),
                ev->hardware_keycode, static_cast<GdkModifierType>(0), 0, &latin, nullptr, nullptr,
                nullptr)) {
            vk = vk_from_keyval(latin);
        }
    }
    if (vk == 0) {
        return false;
    }
    // The mask removes lock keys and mouse buttons, so a shortcut reads the same with Caps Lock or
    // Num Lock on.
    unsigned state = ev->state & gtk_accelerator_get_default_mod_mask();
    unsigned mods = 0;
    if (state & GDK_SHIFT_MASK)
        mods |= kModShift;
    if (state & GDK_CONTROL_MASK)
        mods |= kModControl;
    if (state & GDK_MOD1_MASK)
        mods |= kModAlt;
    return offer_to_chain(start, WM_KEYDOWN, vk, static_cast<LParam>(mods));
}

bool pre_translate_scroll(GdkEventScroll* ev) {
    Window* start = window_from_widget(gtk_get_event_widget(reinterpret_cast<GdkEvent*>(ev)));
    if (!start) {
        return false;
    }
    // Up is positive. GDK counts smooth scrolling positive downward, hence the minus sign: a
    // delta_y of 0.5 gives minus half of WHEEL_DELTA. A sideways step leaves 0 and is still
    // offered.
    int delta = 0;
    if (ev->direction == GDK_SCROLL_UP)
        delta = WHEEL_DELTA;
    if (ev->direction == GDK_SCROLL_DOWN)
        delta = -WHEEL_DELTA;
    if (ev->direction == GDK_SCROLL_SMOOTH)
        delta = static_cast<int>(-ev->delta_y * WHEEL_DELTA);
    return offer_to_chain(start, WM_MOUSEWHEEL, MAKELPARAM(0, delta),
                          screen_lparam(ev->x_root, ev->y_root));
}

// A plain left press, offered before the widget under it sees it (the
// navigation row selects a box's whole text on the first click).
bool pre_translate_press(GdkEventButton* ev) {
    if (ev->button != 1) {
        return false;
    }
    Window* start = window_from_widget(gtk_get_event_widget(reinterpret_cast<GdkEvent*>(ev)));
    if (!start || g_capture) {
        return false;
    }
    // The point is in screen coordinates here, unlike in the WM_LBUTTONDOWN from the box's own
    // press handler, because the windows in the chain have different origins.
    return offer_to_chain(start, WM_LBUTTONDOWN, 0, screen_lparam(ev->x_root, ev->y_root));
}

// While a modal dialog holds the toolkit's grab, input for other top levels
// is the toolkit's to refuse; the frame's accelerators must not see it. A
// pop-up that belongs to the target's window (an edit box's completion list)
// grabs too, but it is no dialog: the keys are still that window's.
bool outside_modal_grab(GdkEvent* ev) {
    GtkWidget* grab = gtk_grab_get_current();
    GtkWidget* target = gtk_get_event_widget(ev);
    if (!grab || !target) {
        return false;
    }
    GtkWidget* grab_top = gtk_widget_get_toplevel(grab);
    GtkWidget* target_top = gtk_widget_get_toplevel(target);
    // A grab within the target's own top level does not shut it out, so its keys are still offered
    // to its windows.
    if (grab_top == target_top) {
        return false;
    }
    bool own_popup = GTK_IS_WINDOW(grab_top) && GTK_IS_WINDOW(target_top) &&
                     gtk_window_get_window_type(GTK_WINDOW(grab_top)) == GTK_WINDOW_POPUP &&
                     gtk_window_get_transient_for(GTK_WINDOW(grab_top)) == GTK_WINDOW(target_top);
    return !own_popup;
}

// The window manager's close of a frame: the toolkit would refuse it while a
// modal dialog is open, but the frame decides that itself.
bool close_frame(GdkEvent* ev) {
    GtkWidget* widget = gtk_get_event_widget(ev);
    if (!widget || !GTK_IS_WINDOW(widget)) {
        return false;
    }
    auto* owner = static_cast<Window*>(g_object_get_data(G_OBJECT(widget), "tarnel-window"));
    // Pop-ups and GTK's own dialogs are left to GTK's normal handling of the event.
    if (!owner || owner->native()->kind != WindowKind::Frame) {
        return false;
    }
    owner->window_proc(WM_CLOSE, 0, 0);
    return true;
}

// Replaces GTK's own event handler, so whatever is not claimed has to reach gtk_main_do_event or
// no widget will see it. The close of a frame is tested before the modal grab, which would
// otherwise send it to GTK; the grab is tested before the offers, which would otherwise act behind
// a dialog.
void event_hook(GdkEvent* ev, gpointer) {
    bool eaten = false;
    if (ev->type == GDK_DELETE && close_frame(ev)) {
        return;
    }
    if (outside_modal_grab(ev)) {
        gtk_main_do_event(ev);
        return;
    }
    if (ev->type == GDK_KEY_PRESS) {
        eaten = pre_translate_key(&ev->key);
    } else if (ev->type == GDK_SCROLL) {
        eaten = pre_translate_scroll(&ev->scroll);
    } else if (ev->type == GDK_BUTTON_PRESS) {
        eaten = pre_translate_press(&ev->button);
    }
    if (!eaten) {
        gtk_main_do_event(ev);
    }
}

}  // namespace

// GTK's initialisation sets its own event handler, so this must run after it. The flag keeps later
// windows from connecting the theme signal twice, which would double each WM_THEMECHANGED.
void install_event_hook() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    gdk_event_handler_set(event_hook, nullptr, nullptr);
    g_signal_connect(gtk_settings_get_default(), "notify::gtk-theme-name",
                     G_CALLBACK(on_theme_changed), nullptr);
}

// ---------------------------------------------------------------------------
// Window

Window::Window() : native_(std::make_unique<Native>()) {}

Window::~Window() {
    // Done while the box still exists, because ending the grab needs the box's display.
    if (g_capture == this) {
        release_capture();
    }
    if (g_frames) {
        g_frames->erase(std::remove(g_frames->begin(), g_frames->end(), this), g_frames->end());
    }
    // The handlers on this widget were connected with `this` as their data, so matching on it
    // drops them all, the destroy handler included. No WM_DESTROY comes from here; a window that
    // needs the message has to call destroy_window earlier.
    if (native_->widget) {
        // The object is going: nothing may call back into it while the
        // widget is taken down.
        g_signal_handlers_disconnect_matched(native_->widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                             nullptr, this);
        if (native_->box) {
            tarnel_box_set_owner(native_->box, nullptr);
        }
        GtkWidget* w = native_->widget;
        native_->widget = nullptr;
        native_->box = nullptr;
        gtk_widget_destroy(w);
    }
}

namespace {

// The tag lets window_from_widget and close_frame get from a bare GtkWindow to its Window. Pop-ups
// set it themselves, without the close and activation signals.
void connect_toplevel(GtkWidget* top, Window* w) {
    g_object_set_data(G_OBJECT(top), "tarnel-window", w);
    g_signal_connect(top, "delete-event", G_CALLBACK(on_toplevel_delete), w);
    g_signal_connect(top, "configure-event", G_CALLBACK(on_toplevel_configure), w);
    g_signal_connect(top, "notify::is-active", G_CALLBACK(on_is_active), w);
}

}  // namespace

// Messages go out in the order WM_CREATE, WM_GETMINMAXINFO, WM_SIZE, with the widget and box
// already in place. The frame stays hidden until show_window.
bool Window::create_frame(const std::string& title, const Rect& rect) {
    if (has_window()) {
        return false;
    }
    install_event_hook();
    native_->kind = WindowKind::Frame;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native_->widget = top;
    gtk_window_set_title(GTK_WINDOW(top), title.c_str());
    // The system draws no border, so sizing with the mouse starts from the window's own
    // WM_NCHITTEST answer.
    gtk_window_set_decorated(GTK_WINDOW(top), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(top), rect.width(), rect.height());
    gtk_window_move(GTK_WINDOW(top), rect.left, rect.top);
    native_->rect = rect;
    native_->box = tarnel_box_new(this);
    gtk_container_add(GTK_CONTAINER(top), native_->box);
    gtk_widget_show(native_->box);
    connect_toplevel(top, this);
    native_->destroy_handler =
        g_signal_connect(top, "destroy", G_CALLBACK(on_widget_destroy), this);
    if (!g_frames) {
        g_frames = new std::vector<Window*>;
    }
    g_frames->push_back(this);
    // An answer of -1 refuses the window. destroy_window then sends WM_DESTROY too, so that
    // handler must cope with a half-finished WM_CREATE.
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    MinMaxInfo mmi{};
    // The struct starts as zeros and its address travels in lParam. A window that fills in nothing
    // gets no minimum size.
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

bool Window::create_child(Window* parent, const Rect& rect, int id, bool visible) {
    // The parent needs its box first, so parents are created before their children.
    if (has_window() || !parent || !parent->native_->box) {
        return false;
    }
    native_->kind = WindowKind::Child;
    parent_ = parent;
    control_id_ = id;
    native_->box = tarnel_box_new(this);
    // A child has no GtkWindow around it: its box is the whole widget, and `widget` and `box` are
    // the same pointer.
    native_->widget = native_->box;
    native_->rect = rect;
    native_->destroy_handler =
        g_signal_connect(native_->widget, "destroy", G_CALLBACK(on_widget_destroy), this);
    // From here the parent's box owns the widget, so destroying the parent's window takes this one
    // along and its own WM_DESTROY follows.
    tarnel_box_put(parent->native_->box, native_->widget, rect);
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    show_window(visible);
    window_proc(WM_SIZE, 0, MAKELPARAM(rect.width(), rect.height()));
    return true;
}

bool Window::create_popup(const Rect& rect) {
    if (has_window()) {
        return false;
    }
    install_event_hook();
    native_->kind = WindowKind::Popup;
    GtkWidget* top = gtk_window_new(GTK_WINDOW_POPUP);
    native_->widget = top;
    gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    gtk_window_set_keep_above(GTK_WINDOW(top), TRUE);
    // The pop-up must not take the focus, so the keyboard stays with the window that had it.
    gtk_window_set_accept_focus(GTK_WINDOW(top), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(top), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(top), std::max(1, rect.width()),
                                std::max(1, rect.height()));
    gtk_window_move(GTK_WINDOW(top), rect.left, rect.top);
    native_->rect = rect;
    native_->box = tarnel_box_new(this);
    gtk_container_add(GTK_CONTAINER(top), native_->box);
    gtk_widget_show(native_->box);
    g_object_set_data(G_OBJECT(top), "tarnel-window", this);
    g_signal_connect(top, "configure-event", G_CALLBACK(on_toplevel_configure), this);
    native_->destroy_handler =
        g_signal_connect(top, "destroy", G_CALLBACK(on_widget_destroy), this);
    if (window_proc(WM_CREATE, 0, 0) == -1) {
        destroy_window();
        return false;
    }
    // Unlike the other two, this sends no WM_SIZE. One follows when the size differs from `rect`,
    // through move_window or an allocation.
    return true;
}

bool Window::has_window() const {
    return native_ && native_->widget != nullptr;
}

void Window::destroy_window() {
    if (!native_->widget) {
        return;
    }
    // The destroy handler clears the pointers and sends WM_DESTROY.
    gtk_widget_destroy(native_->widget);
}

// Climbs past children only, so a pop-up or frame is its own answer, and so is a child without a
// parent.
Window* Window::top_level() {
    Window* w = this;
    while (w->parent_ && w->native_->kind == WindowKind::Child) {
        w = w->parent_;
    }
    return w;
}

// Children and unmapped top levels take the new place at once. For a mapped top level it is a
// request, so window_rect still gives the old place until the window system has answered.
void Window::move_window(int x, int y, int width, int height, bool repaint) {
    width = std::max(0, width);
    height = std::max(0, height);
    Rect old = native_->rect;
    Rect want{x, y, x + width, y + height};
    // Without a widget the place is just remembered, and no message is sent.
    if (!native_->widget) {
        native_->rect = want;
        return;
    }
    if (native_->kind != WindowKind::Child) {
        GtkWindow* top = GTK_WINDOW(native_->widget);
        gtk_window_move(top, x, y);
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
        native_->rect = want;
        if (parent_ && parent_->native_->box) {
            tarnel_box_move(parent_->native_->box, native_->widget, native_->rect);
        }
    }
    // A pure move sends no WM_SIZE and so costs no new layout. When the size did change, native
    // content is refitted before the owner hears of it.
    if (old.width() != width || old.height() != height) {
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

Point Window::client_to_screen(Point p) const {
    // Children add up the placements the layer made, exact at once before the
    // toolkit has laid anything out; a top level's place is the one its last
    // configure reported.
    const Window* w = this;
    // Point 5,5 in a child at 10,40 of a frame at 100,50 becomes 15,45 and then 115,95. The walk
    // ends at the first window that is no child, whose rect is already in screen coordinates.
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
            // A window manager may choose a new place when a window is shown again, so the stored
            // position is asked for once more.
            gtk_window_move(GTK_WINDOW(native_->widget), native_->rect.left, native_->rect.top);
        }
        gtk_widget_show(native_->widget);
    } else {
        // Released before hiding, so the holder gets its WM_CAPTURECHANGED and the grab does not
        // outlast the window on screen.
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
    // The child's test includes its ancestors, so a shown child in a hidden frame counts as not
    // visible. A top level is asked about itself alone.
    return native_->kind == WindowKind::Child ? gtk_widget_is_visible(native_->widget)
                                              : gtk_widget_get_visible(native_->widget);
}

void Window::enable_window(bool enabled) {
    if (native_->enabled == enabled) {
        return;
    }
    native_->enabled = enabled;
    // Native content gets its input straight from GTK and not through mouse_target, so it has to
    // be switched off separately.
    if (native_->content) {
        gtk_widget_set_sensitive(native_->content, enabled);
    }
    window_proc(WM_ENABLE, enabled ? 1 : 0, 0);
    invalidate(true);
}

bool Window::is_enabled() const {
    return native_->enabled;
}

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

// The erase flag changes nothing, as each paint sends WM_ERASEBKGND anyway. Requests made before
// the next frame merge into one paint.
void Window::invalidate(bool) {
    if (native_->box) {
        gtk_widget_queue_draw(native_->box);
    }
}

void Window::update_window() {
    // The toolkit paints on its next frame; a queued draw is the closest.
    invalidate(false);
}

// For a top level the text is its title, for a child that of its entry. A child without an entry
// ignores the call, and text() gives an empty string for it.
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

bool Window::has_focus() const {
    return native_->content && gtk_widget_has_focus(native_->content);
}

// Stays true while another top level is active, as long as the content would get the keys on
// return. has_focus also needs the top level to have the focus now.
bool Window::is_focus_of_top_level() const {
    return native_->content && gtk_widget_is_focus(native_->content);
}

bool Window::set_capture() {
    if (!native_->box || !gtk_widget_get_realized(native_->box)) {
        return false;
    }
    GdkWindow* gw = gtk_widget_get_window(native_->box);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(native_->box));
    // The event in progress supplies the time for the grab. GTK returns a copy, or null outside an
    // event, so it is freed when present.
    GdkEvent* current = gtk_get_current_event();
    GdkGrabStatus status = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr,
                                         current, nullptr, nullptr);
    if (current) {
        gdk_event_free(current);
    }
    // On failure an earlier capture keeps both its record and its grab.
    if (status != GDK_GRAB_SUCCESS) {
        return false;
    }
    // The new grab replaced any other; its holder hears that it lost it.
    if (g_capture != this) {
        end_capture(false);
    }
    // Set after end_capture, which clears the record. Asking again as the holder just renews the
    // grab, without a notice.
    g_capture = this;
    return true;
}

void Window::release_capture() {
    end_capture(true);
}

Window* Window::capture() {
    return g_capture;
}

void Window::set_cursor(Cursor c) {
    // Stored as well as shown, because motion falls back on it once the pointer has left a sizing
    // border.
    native_->cursor = c;
    show_cursor(this, c);
}

void Window::track_mouse_leave() {
    native_->track_leave = true;
}

// An override that does not pass WM_CLOSE on to default_proc keeps the window open, since that is
// where destroy_window is called.
LResult Window::window_proc(unsigned msg, WParam wp, LParam lp) {
    return default_proc(msg, wp, lp);
}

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

Window* Window::focus_window() {
    GList* tops = gtk_window_list_toplevels();
    Window* found = nullptr;
    for (GList* l = tops; l && !found; l = l->next) {
        GtkWindow* top = GTK_WINDOW(l->data);
        // An inactive top level remembers a focus widget too, so it is passed over, or its window
        // would be taken for the focused one.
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

// GDK gives a size where Rect holds the far edges: x 1920 with width 1280 gives a right edge of
// 3200.
Rect rect_of(const GdkRectangle& g) {
    return Rect{g.x, g.y, g.x + g.width, g.y + g.height};
}

GdkMonitor* primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return nullptr;
    }
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    // Not every desktop names a primary monitor, so the first one stands in. The result is still
    // null when there is none.
    return m ? m : gdk_display_get_monitor(display, 0);
}

}  // namespace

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

int Window::scale_factor() {
    GdkMonitor* m = primary_monitor();
    return m ? std::max(1, gdk_monitor_get_scale_factor(m)) : 1;
}

// Expects a GtkWidget behind the void pointer and does nothing before the box exists. The box
// takes over a floating reference, and the widget then follows the client area as the window
// changes size.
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
