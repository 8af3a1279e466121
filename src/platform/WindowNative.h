#pragma once
// The native side of a Window; only the layer's sources include this.
#include <gtk/gtk.h>

#include "platform/Window.h"

namespace platform {

struct Window::Native {
    GtkWidget* widget = nullptr;
    gulong destroy_handler = 0;
};

}  // namespace platform
