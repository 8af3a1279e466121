#include "platform/Window.h"

#include <gtk/gtk.h>

#include "platform/WindowNative.h"

namespace platform {

Window::Window() : native_(std::make_unique<Native>()) {}

Window::~Window() { destroy_window(); }

namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<Window*>(self)->window_proc(WM_CLOSE, 0, 0);
    // The window decides itself whether it goes away.
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<Window*>(self);
    w->window_proc(WM_DESTROY, 0, 0);
}

}  // namespace

bool Window::create_frame(const std::string& title, int width, int height) {
    if (has_window()) {
        return false;
    }
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    native_->widget = top;
    gtk_window_set_title(GTK_WINDOW(top), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(top), width, height);
    g_signal_connect(top, "delete-event", G_CALLBACK(on_delete), this);
    native_->destroy_handler = g_signal_connect(top, "destroy", G_CALLBACK(on_destroy), this);
    if (window_proc(WM_CREATE, 0, 0) == static_cast<LResult>(-1)) {
        destroy_window();
        return false;
    }
    return true;
}

bool Window::has_window() const { return native_ && native_->widget != nullptr; }

void Window::destroy_window() {
    if (!native_ || !native_->widget) {
        return;
    }
    GtkWidget* w = native_->widget;
    native_->widget = nullptr;
    gtk_widget_destroy(w);
}

void Window::set_text(const std::string& text) {
    if (has_window() && GTK_IS_WINDOW(native_->widget)) {
        gtk_window_set_title(GTK_WINDOW(native_->widget), text.c_str());
    }
}

std::string Window::text() const {
    if (has_window() && GTK_IS_WINDOW(native_->widget)) {
        const char* t = gtk_window_get_title(GTK_WINDOW(native_->widget));
        return t ? t : "";
    }
    return {};
}

void Window::show(bool visible) {
    if (!has_window()) {
        return;
    }
    if (visible) {
        gtk_widget_show_all(native_->widget);
    } else {
        gtk_widget_hide(native_->widget);
    }
}

bool Window::visible() const { return has_window() && gtk_widget_get_visible(native_->widget); }

LResult Window::window_proc(unsigned msg, WParam wp, LParam lp) { return default_proc(msg, wp, lp); }

LResult Window::default_proc(unsigned msg, WParam, LParam) {
    if (msg == WM_CLOSE) {
        destroy_window();
    }
    return 0;
}

}  // namespace platform
