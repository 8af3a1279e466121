#include "platform/window/AppStyle.h"

#include <gtk/gtk.h>

#include "platform/window/Fonts.h"

namespace platform {

namespace {

// Adwaita sizes its controls for touch-friendly layouts (entries and buttons
// at least 34 px high, check boxes 20 px, progress bars 152 px wide); dialog
// templates give them rectangles of 13 to 25 px. Only controls that carry one
// of the layer's classes are touched, so the toolkit's own dialogs keep the
// theme as it is.
constexpr const char* kAppCss = R"css(
entry.tarnel-edit {
    min-height: 0;
    min-width: 0;
    padding: 0 2px;
}
entry.tarnel-edit.flat,
entry.tarnel-edit.flat:focus {
    border: none;
    border-radius: 0;
    box-shadow: none;
}
button.tarnel-button {
    min-height: 0;
    min-width: 0;
    padding: 0 4px;
}
checkbutton.tarnel-check {
    min-height: 0;
    padding: 0;
    outline-offset: -1px;
}
checkbutton.tarnel-check check {
    min-width: 13px;
    min-height: 13px;
    margin: 0 4px 0 0;
}
progressbar.tarnel-progress {
    min-width: 0;
    min-height: 0;
}
progressbar.tarnel-progress trough,
progressbar.tarnel-progress progress {
    min-width: 0;
    min-height: 14px;
}
)css";

std::string css_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// The families the painting code asks for, as a CSS list.
std::string css_families(const std::string& family) {
    std::string list;
    for (const std::string& f : font_families(family)) {
        if (!list.empty()) {
            list += ", ";
        }
        list += f == kGenericFamily ? f : css_string(f);
    }
    return list;
}

}  // namespace

void install_app_style() {
    static bool installed = false;
    if (installed) {
        return;
    }
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) {
        return;
    }
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kAppCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

std::string mnemonic_label(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else if (i + 1 < text.size()) {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

void set_widget_font(void* native_widget, const Font& font) {
    auto* widget = static_cast<GtkWidget*>(native_widget);
    if (!widget) {
        return;
    }
    static const char kKey[] = "tarnel-font-css";
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), kKey))) {
        gtk_style_context_remove_provider(context, old);
    }
    std::string css = "* { font-family: " + css_families(font.family) +
                      "; font-size: " + std::to_string(font.point_size) +
                      "pt; font-weight: " + std::to_string(font.weight) + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    // Above the application sheet, so a control's own font wins.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    g_object_set_data_full(G_OBJECT(widget), kKey, provider, g_object_unref);
}

}  // namespace platform
