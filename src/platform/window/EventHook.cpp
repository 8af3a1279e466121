// The event hook: keys, the wheel and left presses are offered to the
// windows, from the one with the focus up to its top level, before the
// toolkit handles them; so are the window manager's close of a frame and
// input that a modal dialog's grab keeps from other top levels.
#include <gtk/gtk.h>

#include "platform/core/Barrier.h"
#include "platform/window/WindowNative.h"

namespace platform {

namespace {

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
        case GDK_KEY_equal:
        case GDK_KEY_plus:
            return VK_OEM_PLUS;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
            return VK_OEM_MINUS;
        case GDK_KEY_KP_Add:
            return VK_ADD;
        case GDK_KEY_KP_Subtract:
            return VK_SUBTRACT;
        case GDK_KEY_KP_0:
            return VK_NUMPAD0;
        default:
            return 0;
    }
}

void on_theme_changed(GObject*, GParamSpec*, gpointer) {
    send_to_frames(WM_THEMECHANGED, 0);
}

bool offer_to_chain(Window* start, unsigned msg, WParam wp, LParam lp) {
    for (Window* w = start; w; w = w->parent()) {
        if (call_guarded("pre_translate_message", false,
                         [&] { return w->pre_translate_message(msg, wp, lp); })) {
            return true;
        }
    }
    return false;
}

// Input methods (fcitx5, IBus) hand back the keys they do not want as
// copies of the event with this bit of the state set, the same in both.
constexpr guint kHandedBackByInputMethod = 1u << 25;

// Every key for an editable entry or text view goes to its input method
// first, before our own handlers: while a composition is open (the pinyin
// typed so far), Return puts it in as letters and Esc drops it, and neither
// may open, search or close anything. True when the input method took the
// key. One it does not want comes back, at once or (when the input method
// answers over the bus) as a handed-back copy, and is ours then. Without an
// input method the toolkit's own takes the characters and leaves the rest.
// A character typed without Ctrl or Alt is no key of ours: it goes the
// toolkit's usual way, to the same input method in the same order, and a
// completion list it brings up then knows which keyboard it came from.
bool input_method_takes(GdkEventKey* ev, GtkWidget* focus) {
    if (!focus || (ev->state & kHandedBackByInputMethod)) {
        return false;
    }
    const gunichar ch = gdk_keyval_to_unicode(ev->keyval);
    const bool character = ch >= 0x20 && ch != 0x7f;
    if (character && !(ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        return false;
    }
    if (GTK_IS_ENTRY(focus) && gtk_editable_get_editable(GTK_EDITABLE(focus))) {
        return gtk_entry_im_context_filter_keypress(GTK_ENTRY(focus), ev);
    }
    if (GTK_IS_TEXT_VIEW(focus) && gtk_text_view_get_editable(GTK_TEXT_VIEW(focus))) {
        return gtk_text_view_im_context_filter_keypress(GTK_TEXT_VIEW(focus), ev);
    }
    return false;
}

bool pre_translate_key(GdkEventKey* ev) {
    GtkWidget* top = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(ev));
    if (!top || !GTK_IS_WINDOW(top)) {
        return false;
    }
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    if (input_method_takes(ev, focus)) {
        return true;
    }
    Window* start = window_from_widget(focus ? focus : top);
    if (!start) {
        return false;
    }
    guint keyval = ev->keyval;
    unsigned vk = vk_from_keyval(keyval);
    if (vk == 0) {
        // Non-Latin layouts: read the key as the first group would.
        guint latin = 0;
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
    const unsigned keys = (ev->state & GDK_CONTROL_MASK) ? static_cast<unsigned>(MK_CONTROL) : 0u;
    int delta = 0;
    if (ev->direction == GDK_SCROLL_UP)
        delta = WHEEL_DELTA;
    if (ev->direction == GDK_SCROLL_DOWN)
        delta = -WHEEL_DELTA;
    if (ev->direction == GDK_SCROLL_SMOOTH)
        delta = static_cast<int>(-ev->delta_y * WHEEL_DELTA);
    return offer_to_chain(start, WM_MOUSEWHEEL, MAKELPARAM(static_cast<int>(keys), delta),
                          screen_lparam(ev->x_root, ev->y_root));
}

// A plain left press, offered before the widget under it sees it (the
// navigation row selects a box's whole text on the first click), and the
// mouse's back and forward buttons (8 and 9), which mean the same anywhere.
bool pre_translate_press(GdkEventButton* ev) {
    if (ev->button != 1 && ev->button != 8 && ev->button != 9) {
        return false;
    }
    Window* start = window_from_widget(gtk_get_event_widget(reinterpret_cast<GdkEvent*>(ev)));
    if (!start || g_capture) {
        return false;
    }
    if (ev->button != 1) {
        const unsigned which = ev->button == 8 ? XBUTTON1 : XBUTTON2;
        return offer_to_chain(start, WM_XBUTTONDOWN, MAKELPARAM(0, static_cast<int>(which)),
                              screen_lparam(ev->x_root, ev->y_root));
    }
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
    if (!owner || owner->native()->kind != WindowKind::Frame) {
        return false;
    }
    owner->deliver(WM_CLOSE, 0, 0);
    return true;
}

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

}  // namespace platform
