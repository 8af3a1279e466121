#pragma once
// The native side of a Window; only the layer's sources include this.
#include <gtk/gtk.h>

#include "platform/window/Window.h"

namespace platform {

enum class WindowKind { Frame, Child, Popup, Dialog };

struct Window::Native {
    WindowKind kind = WindowKind::Child;
    // The outermost widget: a GtkWindow for frames, pop-ups and dialogs, the
    // client box itself for a child.
    GtkWidget* widget = nullptr;
    // The client box: receives the events, paints, holds the children.
    GtkWidget* box = nullptr;
    // A native control filling the client box (an edit box, a web view).
    GtkWidget* content = nullptr;
    // Placement as last set or seen: parent client coordinates for a child,
    // screen coordinates for a top level.
    Rect rect;
    bool visible = false;
    bool enabled = true;
    // Whether Tab stops at the window's control (a template's WS_TABSTOP).
    bool tab_stop = true;
    bool track_leave = false;
    bool pointer_inside = false;
    Cursor cursor = Cursor::Arrow;
    Cursor shown_cursor = Cursor::Arrow;
    gulong destroy_handler = 0;
};

// The client box widget: a container of our own with its own GdkWindow that
// places children at absolute rectangles, each at exactly the size given.
// GtkFixed would not do: it never gives a child less than the child asks for,
// and it enlarges entries.
GtkWidget* tarnel_box_new(Window* owner);
void tarnel_box_set_owner(GtkWidget* box, Window* owner);
void tarnel_box_put(GtkWidget* box, GtkWidget* child, const Rect& r);
void tarnel_box_move(GtkWidget* box, GtkWidget* child, const Rect& r);
// The Window whose client box holds this widget (walking up), or nullptr.
Window* window_from_widget(GtkWidget* w);

// The window holding the pointer capture, or nullptr (UI thread only).
extern Window* g_capture;
// The window set_key_taker named, until it goes.
extern Window* g_key_taker;
// Ends the capture: the record, the pointer grab (unless `ungrab` is false
// because the grab is gone already) and the holder's WM_CAPTURECHANGED.
void end_capture(bool ungrab);
// Shows cursor `c` over the window's client box.
void show_cursor(Window* w, Cursor c);
// Screen coordinates as a message's lParam.
LParam screen_lparam(double x_root, double y_root);

// Makes `top` (a new GtkWindow) the outermost widget of `w`, holding a fresh
// client box, and connects what every top level reports: WM_MOVE when it
// moves, WM_DESTROY when it goes and, when `closable`, WM_CLOSE when the
// window manager closes it.
void attach_toplevel(Window* w, GtkWidget* top, bool closable);
// Delivers `msg` to every frame.
void send_to_frames(unsigned msg, WParam wp);

// Puts the layer's event hook in place (keys, the wheel and presses are
// offered to the windows before the toolkit); called once the display is open.
void install_event_hook();

// Shared by the layer's sources: the toplevel GtkWindow of a Window.
GtkWindow* gtk_window_of(Window* w);

// Tells the window manager that `top` is a dialog of `owner` (may be null):
// transient for it and left out of the task bar, with a close box but no
// minimise or maximise, sized by the user only when `resizable`, and its
// frame centred where the window is placed (over the owner, unless the
// caller moves it).
void dress_as_dialog(GtkWindow* top, GtkWindow* owner, bool resizable);

}  // namespace platform
