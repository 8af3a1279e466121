/*
 * Builds GTK menus from templates, runs them in a nested main loop until they close, and turns
 * keys into commands. The owner is asked for checks, enabling and texts before any item is made,
 * since items take their state while being built. The open menu's record is shared through g_open,
 * which lets other code list its items or choose one while the loop runs. A chosen command is
 * posted to the owner, whereas an accelerator's command is sent at once.
 */
#include "platform/window/Menu.h"

#include <gtk/gtk.h>

#include <map>

#include "platform/window/AppStyle.h"
#include "platform/window/WindowNative.h"

namespace platform {

namespace {

// What the owner's WM_INITMENUPOPUP handler asked for.
class TemplateMenuState : public MenuState {
  public:
    void set_check(int command, bool checked) override { checks[command] = checked; }
    // Stored inverted; a command the handler never mentions has no entry and stays enabled.
    void set_enabled(int command, bool enabled) override { disabled[command] = !enabled; }
    void set_text(int command, const std::string& text) override { texts[command] = text; }

    std::map<int, bool> checks;
    std::map<int, bool> disabled;
    std::map<int, std::string> texts;
};

// The menu that is open now.
struct OpenMenu {
    GtkWidget* menu = nullptr;
    GMainLoop* loop = nullptr;
    int chosen = 0;
    std::vector<ShownMenuItem> items;
    std::vector<GtkWidget*> widgets;  // one per item, in the same order
};

// Set just while the nested loop runs, so it never points at a record that has gone.
OpenMenu* g_open = nullptr;

constexpr char kCommandKey[] = "tarnel-command";

void on_item_activate(GtkMenuItem* item, gpointer data) {
    static_cast<OpenMenu*>(data)->chosen =
        GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey));
}

gboolean quit_loop(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    // Removes the source after one run; otherwise the idle callback would keep firing.
    return G_SOURCE_REMOVE;
}

// The menu shell deactivates before it activates the chosen item, so the
// loop ends from an idle callback, after the choice has been seen.
void on_menu_deactivate(GtkMenuShell*, gpointer data) {
    GMainLoop* loop = static_cast<OpenMenu*>(data)->loop;
    // The idle source holds its own reference to the loop, dropped when the source goes, so the
    // loop outlives track_popup_menu's reference if need be.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, quit_loop, g_main_loop_ref(loop),
                    reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

GtkWidget* make_item(const MenuItemTemplate& t, const TemplateMenuState& state, OpenMenu& open);

// An item that opens a submenu; the submenu's items are listed after it.
GtkWidget* make_submenu_item(const MenuItemTemplate& t, const TemplateMenuState& state,
                             OpenMenu& open) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonic_label(t.text ? t.text : "").c_str());
    // Listed before its children are made, which gives parent-first order. A submenu A holding B
    // and C is listed as A, B, C.
    open.items.push_back(ShownMenuItem{0, t.text ? t.text : "", false, true});
    open.widgets.push_back(item);
    GtkWidget* sub = gtk_menu_new();
    for (const MenuItemTemplate& child : t.submenu->items) {
        GtkWidget* w = make_item(child, state, open);
        // A nested submenu has already added its own widget, ahead of its children. Adding it
        // again would shift the widgets against the items, and choosing by index would hit the
        // wrong one.
        if (!child.submenu) {
            open.widgets.push_back(w);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(sub), w);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
    return item;
}

GtkWidget* make_item(const MenuItemTemplate& t, const TemplateMenuState& state, OpenMenu& open) {
    if (t.submenu) {
        return make_submenu_item(t, state, open);
    }
    // Command 0 marks a separator, which is why 0 can also mean that nothing was chosen.
    if (t.command == 0) {
        open.items.push_back(ShownMenuItem{0, "", false, true});
        return gtk_separator_menu_item_new();
    }
    auto replaced = state.texts.find(t.command);
    // A text set by the handler wins over the template's; with neither, the label is empty.
    const std::string text = replaced != state.texts.end() ? replaced->second
                             : t.text                      ? t.text
                                                           : "";
    std::string label = mnemonic_label(text);
    auto check = state.checks.find(t.command);
    bool checked = check != state.checks.end() && check->second;
    GtkWidget* item;
    // Having an entry decides the kind of item, and its value decides the mark. A command set to
    // false still becomes a check item, shown without its mark.
    if (check != state.checks.end()) {
        item = gtk_check_menu_item_new_with_mnemonic(label.c_str());
        // Must come before the activate handler is connected: GTK emits "activate" when this
        // changes the mark, which would otherwise be recorded as a choice.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
    } else {
        item = gtk_menu_item_new_with_mnemonic(label.c_str());
    }
    auto off = state.disabled.find(t.command);
    bool enabled = off == state.disabled.end() || !off->second;
    gtk_widget_set_sensitive(item, enabled);
    g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(t.command));
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &open);
    open.items.push_back(ShownMenuItem{t.command, text, checked, enabled});
    return item;
}

}  // namespace

int track_popup_menu(const MenuTemplate& menu, Point at, Window* owner, bool from_keyboard) {
    // One menu at a time, as the pointer grab allows no other.
    if (g_open || !gdk_display_get_default()) {
        return 0;
    }
    TemplateMenuState state;
    WindowId owner_id = 0;
    if (owner) {
        // Taken before the message is sent, as the pointer may be stale afterwards.
        owner_id = owner->window_id();
        send_message(owner, WM_INITMENUPOPUP,
                     reinterpret_cast<WParam>(static_cast<MenuState*>(&state)), 0);
        // The handler may have destroyed the owner.
        owner = static_cast<Window*>(find_target(owner_id));
    }

    OpenMenu open;
    open.loop = g_main_loop_new(nullptr, FALSE);
    open.menu = gtk_menu_new();
    // Takes a reference of our own, so the menu stays valid until the unref at the end.
    g_object_ref_sink(open.menu);
    for (const MenuItemTemplate& t : menu.items) {
        GtkWidget* item = make_item(t, state, open);
        // As in make_submenu_item, an item with a submenu has already added its widget.
        if (!t.submenu) {
            open.widgets.push_back(item);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(open.menu), item);
    }
    gtk_widget_show_all(open.menu);
    g_signal_connect(open.menu, "deactivate", G_CALLBACK(on_menu_deactivate), &open);

    // The point is given on the screen; place it against the owner's top
    // level when there is one, so the desktop knows whose menu it is.
    GdkWindow* rect_window = gdk_get_default_root_window();
    GdkRectangle rect{at.x, at.y, 1, 1};
    GtkWindow* top = owner ? gtk_window_of(owner) : nullptr;
    if (top && gtk_widget_get_realized(GTK_WIDGET(top))) {
        rect_window = gtk_widget_get_window(GTK_WIDGET(top));
        int ox = 0, oy = 0;
        gdk_window_get_origin(rect_window, &ox, &oy);
        // From screen to window coordinates: a point at 500, 300 with the window's origin at 480,
        // 200 becomes 20, 100.
        rect.x -= ox;
        rect.y -= oy;
        gtk_menu_attach_to_widget(GTK_MENU(open.menu), GTK_WIDGET(top), nullptr);
    }
    // The menu takes the pointer; a capture of ours would fight its grab.
    Window::release_capture();
    GdkEvent* trigger = gtk_get_current_event();
    if (!trigger) {
        // Opened from a posted message rather than inside an input event: the
        // toolkit still wants an event to take the device and time from.
        trigger = gdk_event_new(GDK_BUTTON_RELEASE);
        // gdk_event_free releases the event's window, so the event needs a reference of its own.
        trigger->button.window = GDK_WINDOW(g_object_ref(rect_window));
        trigger->button.send_event = TRUE;
        trigger->button.time = GDK_CURRENT_TIME;
        GdkDisplay* display = gdk_window_get_display(rect_window);
        gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
    }
    gtk_menu_popup_at_rect(GTK_MENU(open.menu), rect_window, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    if (trigger) {
        gdk_event_free(trigger);
    }
    if (from_keyboard && gtk_widget_get_visible(open.menu)) {
        gtk_menu_shell_select_first(GTK_MENU_SHELL(open.menu), TRUE);
    }
    // A menu that could not grab the pointer is not shown and never closes.
    if (gtk_widget_get_visible(open.menu)) {
        g_open = &open;
        // Blocks here while events are still dispatched, so shown_menu_items and
        // choose_shown_menu_item can be called from within this loop.
        g_main_loop_run(open.loop);
        g_open = nullptr;
    }
    // Done before the widgets are destroyed, so nothing emitted during teardown reaches the local
    // record.
    g_signal_handlers_disconnect_by_data(open.menu, &open);
    for (GtkWidget* item : open.widgets) {
        g_signal_handlers_disconnect_by_data(item, &open);
    }
    gtk_widget_destroy(open.menu);
    g_object_unref(open.menu);
    g_main_loop_unref(open.loop);
    if (open.chosen && owner_id) {
        // Posted by id rather than by pointer, since the owner may have been destroyed while the
        // menu was open.
        post_message(owner_id, WM_COMMAND, static_cast<WParam>(open.chosen), 0);
    }
    return open.chosen;
}

std::vector<ShownMenuItem> shown_menu_items() {
    return g_open ? g_open->items : std::vector<ShownMenuItem>{};
}

void choose_shown_menu_item(int command) {
    if (!g_open) {
        return;
    }
    GtkMenuShell* shell = GTK_MENU_SHELL(g_open->menu);
    if (command == 0) {
        // Ends the loop through the deactivate handler; no item is activated, so the choice stays
        // 0.
        gtk_menu_shell_deactivate(shell);
        return;
    }
    for (std::size_t i = 0; i < g_open->items.size(); ++i) {
        // A disabled item cannot be chosen, as with the pointer.
        if (g_open->items[i].command == command && g_open->items[i].enabled) {
            // The index works for both lists because they are filled in step. TRUE makes the shell
            // deactivate as well, which ends the loop.
            gtk_menu_shell_activate_item(shell, g_open->widgets[i], TRUE);
            return;
        }
    }
}

namespace {

// The menu the toolkit shows that is not the one track_popup_menu made.
GtkMenu* toolkit_menu() {
    GtkMenu* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    // GTK puts each pop-up menu inside a top-level window of its own, so a visible menu is found
    // as the child of a visible top level. The search stops at the first.
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* top = GTK_WIDGET(t->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        if (gtk_widget_get_visible(top) && child && GTK_IS_MENU(child) &&
            gtk_widget_get_visible(child) && (!g_open || child != g_open->menu)) {
            found = GTK_MENU(child);
        }
    }
    // Frees the list alone; the windows in it are not owned here.
    g_list_free(tops);
    return found;
}

}  // namespace

std::vector<ToolkitMenuItem> shown_toolkit_menu_items() {
    std::vector<ToolkitMenuItem> items;
    GtkMenu* menu = toolkit_menu();
    if (!menu) {
        return items;
    }
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(menu));
    GdkWindow* top_window = gtk_widget_get_window(top);
    int ox = 0, oy = 0;
    if (top_window) {
        gdk_window_get_origin(top_window, &ox, &oy);
    }
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next) {
        GtkWidget* item = GTK_WIDGET(c->data);
        if (!GTK_IS_MENU_ITEM(item) || !gtk_widget_get_visible(item)) {
            continue;
        }
        const char* label = GTK_IS_SEPARATOR_MENU_ITEM(item)
                                ? nullptr
                                : gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        GtkAllocation a{};
        gtk_widget_get_allocation(item, &a);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(item, top, 0, 0, &x, &y);
        // Window origin plus the item's offset within it: origin 100, 50 and an item at 0, 24
        // sized 180 by 24 give the rectangle 100, 74, 280, 98.
        items.push_back(ToolkitMenuItem{label ? label : "", gtk_widget_is_sensitive(item) != FALSE,
                                        Rect{ox + x, oy + y, ox + x + a.width, oy + y + a.height}});
    }
    g_list_free(children);
    return items;
}

void close_toolkit_menu() {
    if (GtkMenu* menu = toolkit_menu()) {
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    }
}

int find_accelerator(const AcceleratorTable& table, WParam wp, LParam lp) {
    // Drops the other bits of lParam, then the modifiers must match exactly: an entry for Ctrl
    // alone does not match Ctrl+Shift.
    unsigned mods = static_cast<unsigned>(lp) & (kModShift | kModControl | kModAlt);
    for (const Accelerator& a : table.entries) {
        if (a.vk == wp && a.modifiers == mods) {
            return a.command;
        }
    }
    return 0;
}

bool translate_accelerator(const AcceleratorTable& table, Window* target, unsigned msg, WParam wp,
                           LParam lp) {
    if (msg != WM_KEYDOWN || !target) {
        return false;
    }
    int command = find_accelerator(table, wp, lp);
    // No match, so the caller is free to handle the key as ordinary input.
    if (command == 0) {
        return false;
    }
    send_message(target, WM_COMMAND, static_cast<WParam>(command), 0);
    return true;
}

}  // namespace platform
