/*
 * Stacks the rebar's rows, places the bar and the pane in the frame, and carries out system
 * commands through GTK. WM_SIZE drives the layout at both levels: the frame moves its bar and
 * pane, and the bar arranges its rows when its own WM_SIZE arrives. Changing a band lays out the
 * rows but not the frame, so a caller that alters the bar's height must also call recalc_layout.
 * Full screen is requested from the window manager, and its answer comes back through the
 * window-state signal.
 */
#include "platform/window/FrameWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/core/Barrier.h"
#include "platform/window/WindowNative.h"

namespace platform {

bool Rebar::create(Window* frame, int id) {
    // Starts with an empty rectangle; the frame's recalc_layout gives the bar its place.
    return create_child(frame, Rect{}, id, true);
}

void Rebar::add_band(Window* row) {
    // A new band has a minimum height of 0 and takes up no room until set_band_min_size is called.
    bands_.push_back(Band{row});
    layout_bands();
}

void Rebar::set_band_min_size(int band, int min_width, int min_height) {
    if (band < 0 || band >= band_count()) {
        return;
    }
    bands_[static_cast<std::size_t>(band)].min_width = min_width;
    bands_[static_cast<std::size_t>(band)].min_height = min_height;
    layout_bands();
}

void Rebar::show_band(int band, bool show) {
    if (band < 0 || band >= band_count()) {
        return;
    }
    bands_[static_cast<std::size_t>(band)].visible = show;
    layout_bands();
}

bool Rebar::is_band_visible(int band) const {
    return band >= 0 && band < band_count() && bands_[static_cast<std::size_t>(band)].visible;
}

int Rebar::bar_height() const {
    int h = 0;
    for (const auto& b : bands_) {
        h += b.visible ? b.min_height : 0;
    }
    return h;
}

int Rebar::min_width() const {
    int w = 0;
    for (const auto& b : bands_) {
        // Hidden bands count here, unlike in bar_height, so hiding a row does not change the
        // minimum width.
        w = std::max(w, b.min_width);
    }
    return w;
}

// Places visible rows from the top down and hides the others without moving y. With heights 24, 30
// (hidden) and 28, the rows land at y 0 and 24 and bar_height gives 52. The width never falls
// below the widest minimum, so rows in a narrow frame run past its edge instead of being squeezed.
void Rebar::layout_bands() {
    int width = std::max(client_rect().width(), min_width());
    int y = 0;
    for (const auto& b : bands_) {
        if (!b.visible) {
            if (b.row && b.row->has_window()) {
                b.row->show_window(false);
            }
            continue;
        }
        if (b.row && b.row->has_window()) {
            b.row->move_window(0, y, width, b.min_height, true);
            b.row->show_window(true);
        }
        y += b.min_height;
    }
}

LResult Rebar::default_proc(unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_SIZE) {
        layout_bands();
        return 0;
    }
    return Window::default_proc(msg, wp, lp);
}

namespace {

gboolean on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    // The signal also reports changes such as minimising or focus; the mask lets through just the
    // changes of full screen.
    if (ev->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
        auto* frame = static_cast<FrameWindow*>(data);
        const bool full = (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        call_guarded("full screen change", [&] { frame->on_full_screen_changed(full); });
    }
    // FALSE lets the toolkit's other handlers see the event too.
    return FALSE;
}

}  // namespace

void FrameWindow::set_layout(Rebar* bar, Window* pane) {
    bar_ = bar;
    pane_ = pane;
    GtkWidget* top = native() ? native()->widget : nullptr;
    // The signal is connected once however often the layout is set. If the window does not exist
    // yet, watching_ stays false and a later call connects it.
    if (!watching_ && top && GTK_IS_WINDOW(top)) {
        watching_ = true;
        g_signal_connect(top, "window-state-event", G_CALLBACK(on_window_state), this);
    }
}

void FrameWindow::show_bar(bool show) {
    bar_shown_ = show;
    if (bar_ && bar_->has_window()) {
        bar_->show_window(show);
    }
    recalc_layout();
}

void FrameWindow::recalc_layout() {
    Rect client = client_rect();
    int top = 0;
    if (bar_ && bar_->has_window() && bar_shown_) {
        top = bar_->bar_height();
        bar_->move_window(0, 0, client.width(), top, true);
    }
    if (pane_ && pane_->has_window()) {
        // With a client height of 600 and a bar of 52, the pane starts at 52 and is 548 high. In a
        // frame shorter than its bar the height is held at 0 instead of going negative.
        pane_->move_window(0, top, client.width(), std::max(0, client.height() - top), true);
    }
}

void FrameWindow::set_full_screen(bool full) {
    GtkWidget* top = native() ? native()->widget : nullptr;
    if (!top || !GTK_IS_WINDOW(top)) {
        return;
    }
    if (full) {
        // This is a request that the window manager may carry out later or refuse, so
        // is_full_screen need not change at once.
        gtk_window_fullscreen(GTK_WINDOW(top));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(top));
    }
}

bool FrameWindow::is_full_screen() const {
    GtkWidget* top = native() ? native()->widget : nullptr;
    // A widget that is not realized has no GdkWindow yet, and the answer is then false.
    GdkWindow* w = top ? gtk_widget_get_window(top) : nullptr;
    return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN);
}

namespace {

// The drag must start while the button is still down; the window manager
// (or the toolkit without one) then follows the pointer.
void begin_drag(GtkWindow* top, int edge) {
    Point p = Window::cursor_pos();
    guint32 time = gtk_get_current_event_time();
    // A negative edge asks for a move. Zero cannot serve for that, as it is a real edge,
    // GDK_WINDOW_EDGE_NORTH_WEST.
    if (edge < 0) {
        gtk_window_begin_move_drag(top, 1, p.x, p.y, time);
    } else {
        gtk_window_begin_resize_drag(top, static_cast<GdkWindowEdge>(edge), 1, p.x, p.y, time);
    }
}

// SC_SIZE + n, n = 1 … 8: left, right, top, top-left, top-right, bottom,
// bottom-left, bottom-right.
int edge_of_size_command(unsigned n) {
    switch (n) {
        case 1:
            return GDK_WINDOW_EDGE_WEST;
        case 2:
            return GDK_WINDOW_EDGE_EAST;
        case 3:
            return GDK_WINDOW_EDGE_NORTH;
        case 4:
            return GDK_WINDOW_EDGE_NORTH_WEST;
        case 5:
            return GDK_WINDOW_EDGE_NORTH_EAST;
        case 6:
            return GDK_WINDOW_EDGE_SOUTH;
        case 7:
            return GDK_WINDOW_EDGE_SOUTH_WEST;
        case 8:
            return GDK_WINDOW_EDGE_SOUTH_EAST;
        default:
            // Negative, so the caller's edge >= 0 test drops a size command that names no edge.
            return -2;
    }
}

}  // namespace

LResult FrameWindow::default_proc(unsigned msg, WParam wp, LParam lp) {
    GtkWindow* top = native() && native()->widget ? GTK_WINDOW(native()->widget) : nullptr;
    switch (msg) {
        case WM_SIZE:
            recalc_layout();
            return 0;
        case WM_SYSCOMMAND: {
            // The low four bits carry the edge and are masked off to find the command: SC_SIZE + 2
            // gives SC_SIZE here and 2, the right edge, below.
            unsigned cmd = static_cast<unsigned>(wp) & 0xFFF0;
            if (!top) {
                return 0;
            }
            if (cmd == SC_MINIMIZE) {
                gtk_window_iconify(top);
            } else if (cmd == SC_SIZE) {
                int edge = edge_of_size_command(static_cast<unsigned>(wp) & 0xF);
                if (edge >= 0) {
                    begin_drag(top, edge);
                }
            } else if (cmd == SC_MOVE) {
                begin_drag(top, -1);
            } else if (cmd == SC_CLOSE) {
                // Goes through the frame's own message handling instead of destroying the GTK
                // window here, so the frame decides whether to close.
                window_proc(WM_CLOSE, 0, 0);
            }
            return 0;
        }
        case WM_NCLBUTTONDOWN:
            // A press on the caption moves the window; other hit codes are swallowed with no
            // effect.
            if (top && static_cast<int>(wp) == HTCAPTION) {
                begin_drag(top, -1);
            }
            return 0;
        default:
            return Window::default_proc(msg, wp, lp);
    }
}

}  // namespace platform
