// The client box: a GtkContainer with its own GdkWindow and absolute
// children. Every window of the layer has one; it paints through its owner's
// WM_ERASEBKGND and WM_PAINT and turns pointer events into its messages.
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/window/Dc.h"
#include "platform/window/WindowNative.h"

namespace platform {

Window* g_capture = nullptr;
Window* g_key_taker = nullptr;

namespace {

struct BoxChild {
    GtkWidget* widget;
    Rect rect;
};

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

G_DEFINE_TYPE(TarnelBox, tarnel_box, GTK_TYPE_CONTAINER)

LResult send_to(Window* w, unsigned msg, WParam wp, LParam lp) {
    return w ? w->deliver(msg, wp, lp) : 0;
}

void tarnel_box_init(TarnelBox* box) {
    box->children = new std::vector<BoxChild>;
    box->owner = nullptr;
    gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(box), FALSE);
}

void tarnel_box_finalize(GObject* obj) {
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
    attrs.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                       GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                       GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                       GDK_STRUCTURE_MASK;
    GdkWindow* win = gdk_window_new(gtk_widget_get_parent_window(widget), &attrs,
                                    GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_register_window(widget, win);
    gtk_widget_set_window(widget, win);
}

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
                r.right = r.left + a->width;
                r.bottom = r.top + a->height;
                if (GtkWidget* content = w->native()->content) {
                    for (auto& c : *box->children) {
                        if (c.widget == content) {
                            c.rect = Rect{0, 0, a->width, a->height};
                        }
                    }
                }
                send_to(w, WM_SIZE, 0, MAKELPARAM(a->width, a->height));
            }
        }
    }
    for (auto& c : *box->children) {
        GtkRequisition min;
        // The toolkit insists on being asked for a size before allocating one.
        gtk_widget_get_preferred_size(c.widget, &min, nullptr);
        GtkAllocation ca{c.rect.left, c.rect.top, std::max(1, c.rect.width()),
                         std::max(1, c.rect.height())};
        gtk_widget_size_allocate(c.widget, &ca);
    }
}

void tarnel_box_get_preferred_width(GtkWidget*, gint* min, gint* nat) {
    *min = *nat = 1;
}
void tarnel_box_get_preferred_height(GtkWidget*, gint* min, gint* nat) {
    *min = *nat = 1;
}

// Tab and Shift+Tab walk the children in the order they were added, which
// is the template's order, as the dialog manager walks its controls; the
// toolkit's own walk would sort them by position, so a check box above two
// buttons would come first, or be skipped from the first button. A child
// window that is no tab stop is passed over. Arrows keep the toolkit's walk.
bool is_tab_stop(GtkWidget* child) {
    Window* w = TARNEL_IS_BOX(child) ? TARNEL_BOX(child)->owner : nullptr;
    return !w || w->native()->tab_stop;
}

gboolean tarnel_box_focus(GtkWidget* widget, GtkDirectionType direction) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) {
        return GTK_WIDGET_CLASS(tarnel_box_parent_class)->focus(widget, direction);
    }
    std::vector<GtkWidget*> order;
    for (auto& c : *TARNEL_BOX(widget)->children) {
        order.push_back(c.widget);
    }
    if (direction == GTK_DIR_TAB_BACKWARD) {
        std::reverse(order.begin(), order.end());
    }
    GtkWidget* inside = gtk_container_get_focus_child(GTK_CONTAINER(widget));
    bool past = inside == nullptr;
    for (GtkWidget* child : order) {
        if (!past) {
            if (child != inside) {
                continue;
            }
            past = true;
            // The focus moves on inside the child first (a row's controls).
            if (gtk_widget_child_focus(child, direction)) {
                return TRUE;
            }
            continue;
        }
        if (is_tab_stop(child) && gtk_widget_child_focus(child, direction)) {
            return TRUE;
        }
    }
    return FALSE;
}

void tarnel_box_add(GtkContainer* container, GtkWidget* child) {
    TARNEL_BOX(container)->children->push_back({child, Rect{0, 0, 1, 1}});
    gtk_widget_set_parent(child, GTK_WIDGET(container));
}

void tarnel_box_remove(GtkContainer* container, GtkWidget* child) {
    auto* kids = TARNEL_BOX(container)->children;
    auto it = std::find_if(kids->begin(), kids->end(),
                           [&](const BoxChild& c) { return c.widget == child; });
    if (it != kids->end()) {
        kids->erase(it);
        gtk_widget_unparent(child);
    }
}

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
    if (g_capture == w) {
        return w;
    }
    if (!w->is_enabled()) {
        return nullptr;
    }
    return w;
}

LParam client_lparam(double x, double y) {
    return MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
}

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

}  // namespace

void show_cursor(Window* w, Cursor c) {
    auto* n = w->native();
    if (!n || !n->box || !gtk_widget_get_realized(n->box)) {
        return;
    }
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

namespace {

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

}  // namespace

LParam screen_lparam(double x_root, double y_root) {
    return MAKELPARAM(static_cast<int>(x_root), static_cast<int>(y_root));
}

namespace {

// A disabled window eats its mouse input: passed on, the parent would read
// the child's coordinates as its own.
gboolean swallowed(GtkWidget* widget) {
    return TARNEL_BOX(widget)->owner ? TRUE : FALSE;
}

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
            bool dbl = next->type == GDK_2BUTTON_PRESS && next->button.window == ev->window &&
                       next->button.button == ev->button;
            gdk_event_free(next);
            if (dbl) {
                return TRUE;
            }
        }
    }
    if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS && g_capture != w) {
        // The outer pixels of a row act as the frame's sizing border.
        LResult hit = send_to(w, WM_NCHITTEST, 0, screen_lparam(ev->x_root, ev->y_root));
        if (hit != HTCLIENT && hit != HTNOWHERE) {
            send_to(w, WM_NCLBUTTONDOWN, static_cast<WParam>(hit),
                    screen_lparam(ev->x_root, ev->y_root));
            return TRUE;
        }
    }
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
    if (g_capture != w && !(ev->state & GDK_BUTTON1_MASK)) {
        hit = send_to(w, WM_NCHITTEST, 0, screen_lparam(ev->x_root, ev->y_root));
    }
    if (!send_to(w, WM_SETCURSOR, 0, MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE))) {
        show_cursor(w, cursor_for_hit(static_cast<int>(hit), w->native()->cursor));
    }
    if (hit == HTCLIENT || hit == HTNOWHERE) {
        const WParam keys = (ev->state & GDK_BUTTON1_MASK) ? MK_LBUTTON : 0;
        send_to(w, WM_MOUSEMOVE, keys, client_lparam(ev->x, ev->y));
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
            w->native()->track_leave = false;
            send_to(w, WM_MOUSELEAVE, 0, 0);
        }
    }
    return FALSE;
}

}  // namespace

// The capture is the pointer grab and nothing else: the keyboard stays with
// the focused window, so a list's edit box keeps its typing. The record, the
// grab and the holder's notice always end together.
void end_capture(bool ungrab) {
    Window* w = g_capture;
    if (!w) {
        return;
    }
    g_capture = nullptr;
    if (ungrab && w->native()->box) {
        gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(w->native()->box)));
    }
    send_to(w, WM_CAPTURECHANGED, 0, 0);
}

namespace {

gboolean tarnel_box_grab_broken(GtkWidget* widget, GdkEventGrabBroken*) {
    // The grab is already gone (another grab replaced it, or the window went
    // off screen); ungrabbing now would end the new holder's grab.
    if (Window* w = TARNEL_BOX(widget)->owner; w && g_capture == w) {
        end_capture(false);
    }
    return TRUE;
}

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
    wc->focus = tarnel_box_focus;
    GtkContainerClass* cc = GTK_CONTAINER_CLASS(klass);
    cc->add = tarnel_box_add;
    cc->remove = tarnel_box_remove;
    cc->forall = tarnel_box_forall;
}

}  // namespace

GtkWidget* tarnel_box_new(Window* owner) {
    auto* box = static_cast<TarnelBox*>(g_object_new(tarnel_box_get_type(), nullptr));
    box->owner = owner;
    return GTK_WIDGET(box);
}

void tarnel_box_set_owner(GtkWidget* box, Window* owner) {
    if (box && TARNEL_IS_BOX(box)) {
        TARNEL_BOX(box)->owner = owner;
    }
}

void tarnel_box_put(GtkWidget* box, GtkWidget* child, const Rect& r) {
    gtk_container_add(GTK_CONTAINER(box), child);
    tarnel_box_move(box, child, r);
}

void tarnel_box_move(GtkWidget* box, GtkWidget* child, const Rect& r) {
    for (auto& c : *TARNEL_BOX(box)->children) {
        if (c.widget == child) {
            c.rect = r;
        }
    }
    gtk_widget_queue_resize(box);
}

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

}  // namespace platform
