#pragma once
// The native side of a Window; only the layer's sources include this.
#include <gtk/gtk.h>

#include "platform/Window.h"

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
    bool track_leave = false;
    bool pointer_inside = false;
    Cursor cursor = Cursor::Arrow;
    Cursor shown_cursor = Cursor::Arrow;
    gulong destroy_handler = 0;
};

// The client box widget: a container of our own with its own GdkWindow that
// places children at absolute rectangles (see PLATFORM.md: GtkFixed never
// shrinks its children).
GtkWidget* tarnel_box_new(Window* owner);
void tarnel_box_set_owner(GtkWidget* box, Window* owner);
void tarnel_box_put(GtkWidget* box, GtkWidget* child, const Rect& r);
void tarnel_box_move(GtkWidget* box, GtkWidget* child, const Rect& r);
// The Window whose client box holds this widget (walking up), or nullptr.
Window* window_from_widget(GtkWidget* w);

// Puts the layer's event hook in place (keys, the wheel and presses are
// offered to the windows before the toolkit); called once the display is open.
void install_event_hook();

// Shared by the layer's sources: the toplevel GtkWindow of a Window.
GtkWindow* gtk_window_of(Window* w);

}  // namespace platform
