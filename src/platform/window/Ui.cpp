#include "platform/window/Ui.h"

#include <gtk/gtk.h>

#include "platform/core/MessageQueue.h"
#include "platform/core/RenderNodes.h"
#include "platform/core/StallProbe.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {
bool g_initialized = false;
std::vector<MessageBoxShowing> g_boxes;
int g_boxes_shown = 0;

// Runs the toolkit's first call, which reads its settings from the
// environment. Without a GPU nothing here draws with GL and the engine is
// told so (see the engine's set-up); the toolkit would still load and probe
// the software GL stack when it opens the display, a tenth of a second of
// every start. The variable is not passed on to programs started later.
template <typename F>
void under_toolkit_gl_rule(F&& first_call) {
    static const bool no_gpu = !has_hardware_render_node();
    const bool gl_off = no_gpu && !g_getenv("GDK_GL");
    if (gl_off) {
        g_setenv("GDK_GL", "disable", TRUE);
    }
    first_call();
    if (gl_off) {
        g_unsetenv("GDK_GL");
    }
}
}  // namespace

void ui_parse_args(int& argc, char**& argv) {
    under_toolkit_gl_rule([&] { gtk_parse_args(&argc, &argv); });
}

bool ui_init() {
    if (g_initialized) {
        return true;
    }
    bool opened = false;
    under_toolkit_gl_rule([&] { opened = gtk_init_check(nullptr, nullptr); });
    if (!opened) {
        return false;
    }
    attach_message_queue();
    install_event_hook();
    start_stall_probe();
    g_initialized = true;
    return true;
}

bool ui_initialized() {
    return g_initialized;
}

void ui_run() {
    gtk_main();
}

void ui_quit() {
    gtk_main_quit();
}

bool run_until(const std::function<bool()>& done, int timeout_ms) {
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() >= deadline) {
            return done();
        }
        // Block briefly so a wait does not spin a core.
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

void run_for(int ms) {
    run_until([] { return false; }, ms);
}

void set_cursor_pos(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return;
    }
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    gdk_display_flush(display);
}

namespace {

// The window a message box belongs to: the active one of ours, else a
// shown frame, else none.
GtkWindow* message_box_owner() {
    GtkWindow* owner = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWindow* top = GTK_WINDOW(l->data);
        auto* w = static_cast<Window*>(g_object_get_data(G_OBJECT(top), "tarnel-window"));
        if (!w || !gtk_widget_get_visible(GTK_WIDGET(top)) ||
            w->native()->kind == WindowKind::Popup) {
            continue;
        }
        if (gtk_window_is_active(top)) {
            owner = top;
            break;
        }
        if (!owner && w->native()->kind == WindowKind::Frame) {
            owner = top;
        }
    }
    g_list_free(tops);
    return owner;
}

}  // namespace

void message_box(const std::string& text, const std::string& caption) {
    if (!g_initialized) {
        return;
    }
    GtkWindow* owner = message_box_owner();
    GtkWidget* dlg = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_NONE, "%s", text.c_str());
    dress_as_dialog(GTK_WINDOW(dlg), owner, false);
    gtk_dialog_add_button(GTK_DIALOG(dlg), resources::text::kOk, GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dlg), caption.c_str());
    g_boxes.push_back({++g_boxes_shown, text});
    gtk_dialog_run(GTK_DIALOG(dlg));
    g_boxes.pop_back();
    gtk_widget_destroy(dlg);
}

bool confirm_box(const std::string& text, const std::string& caption) {
    if (!g_initialized) {
        return false;
    }
    GtkWindow* owner = message_box_owner();
    GtkWidget* dlg = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", text.c_str());
    dress_as_dialog(GTK_WINDOW(dlg), owner, false);
    gtk_dialog_add_button(GTK_DIALOG(dlg), resources::text::kOk, GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(dlg), resources::text::kCancel, GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(dlg), caption.c_str());
    g_boxes.push_back({++g_boxes_shown, text});
    const bool confirmed = gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_OK;
    g_boxes.pop_back();
    gtk_widget_destroy(dlg);
    return confirmed;
}

std::vector<MessageBoxShowing> message_boxes_showing() {
    return g_boxes;
}

namespace {

// The text of the first label inside `widget`, depth first.
std::string first_label(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        const char* text = gtk_label_get_text(GTK_LABEL(widget));
        return text ? text : "";
    }
    std::string found;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && found.empty(); c = c->next) {
            found = first_label(GTK_WIDGET(c->data));
        }
        g_list_free(children);
    }
    return found;
}

}  // namespace

std::string shown_tooltip() {
    std::string text;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && text.empty(); t = t->next) {
        GtkWidget* top = GTK_WIDGET(t->data);
        if (gtk_widget_get_visible(top) &&
            g_strcmp0(G_OBJECT_TYPE_NAME(top), "GtkTooltipWindow") == 0) {
            text = first_label(top);
        }
    }
    g_list_free(tops);
    return text;
}

}  // namespace platform
