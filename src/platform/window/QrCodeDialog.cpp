/*
 * Builds modal GTK dialogs around QR codes and moves text to and from the clipboard. Each of the
 * three dialog functions first looks at a hook, g_responder or g_viewer; a set hook takes the data
 * and no widget is made. Otherwise new_dialog makes the window, add_label puts the text into it,
 * and gtk_dialog_run blocks in a nested main loop until the user answers. The caller then destroys
 * the dialog, since gtk_dialog_run leaves it alive.
 */
#include "platform/window/QrCodeDialog.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {

namespace {

std::function<QrAnswer(const std::string&)> g_responder;
std::function<void(const std::string&, const QrCode&)> g_viewer;

// Pixels a module, and the quiet zone of four modules a scanner needs.
constexpr int kModulePixels = 6;
constexpr int kQuietModules = 4;

// Positive numbers, because GTK's own response ids (cancel, OK, window closed) are negative and
// must not collide with these.
enum Response { kResponseOpen = 1, kResponseCopy = 2 };

// Without an owner, or with one that has no GTK window yet, the dialog is made with no parent to
// stay above. It is returned unshown, so callers add their content first.
GtkWidget* new_dialog(Window* owner, const char* title) {
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    }
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    return dialog;
}

GtkWidget* add_label(GtkWidget* dialog, const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // An address can be one long run without a space; WORD_CHAR lets it break inside a word when
    // it has to, so the label keeps to its width.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_margin_start(label, 12);
    gtk_widget_set_margin_end(label, 12);
    gtk_widget_set_margin_top(label, 12);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), label);
    return label;
}

gboolean draw_code(GtkWidget*, cairo_t* cr, gpointer data) {
    // Borrowed from show_qr_code, whose reference outlives the dialog because that function
    // doesn't return before the dialog is destroyed.
    const QrCode& code = *static_cast<const QrCode*>(data);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < code.size; ++y) {
        for (int x = 0; x < code.size; ++x) {
            if (code.at(x, y)) {
                // The offset leaves the white quiet zone free: module (0, 0) starts at pixel (0 +
                // 4) * 6 = 24 on both axes. The rectangles gather in one path that a single
                // cairo_fill paints after the loops.
                cairo_rectangle(cr, (x + kQuietModules) * kModulePixels,
                                (y + kQuietModules) * kModulePixels, kModulePixels, kModulePixels);
            }
        }
    }
    cairo_fill(cr);
    return TRUE;
}

}  // namespace

QrAnswer ask_about_qr_text(Window* owner, const std::string& text, bool address) {
    if (g_responder) {
        return g_responder(text);
    }
    GtkWidget* dialog = new_dialog(owner, resources::text::kReadQrCode);
    add_label(dialog, std::string(resources::text::kQrCodeFound) + "\n" + text);
    if (address) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), resources::text::kQrCodeOpen, kResponseOpen);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), resources::text::kQrCodeCopy, kResponseCopy);
    gtk_dialog_add_button(GTK_DIALOG(dialog), resources::text::kCancel, GTK_RESPONSE_CANCEL);
    // Return picks "open" for an address and "copy" for other text, where no open button exists.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), address ? kResponseOpen : kResponseCopy);
    gtk_widget_show_all(dialog);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Escape and the window's close button give a GTK response that is neither of the two, so they
    // end as Cancel too.
    return response == kResponseOpen   ? QrAnswer::Open
           : response == kResponseCopy ? QrAnswer::Copy
                                       : QrAnswer::Cancel;
}

void tell_no_qr_code(Window* owner) {
    if (g_responder) {
        g_responder("");
        return;
    }
    GtkWidget* dialog = new_dialog(owner, resources::text::kReadQrCode);
    add_label(dialog, resources::text::kQrCodeNone);
    gtk_dialog_add_button(GTK_DIALOG(dialog), resources::text::kOk, GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

void show_qr_code(Window* owner, const std::string& title, const std::string& caption,
                  const QrCode& code) {
    if (g_viewer) {
        g_viewer(caption, code);
        return;
    }
    GtkWidget* dialog = new_dialog(owner, title.c_str());
    add_label(dialog, caption);
    GtkWidget* area = gtk_drawing_area_new();
    // A code of 21 modules gives (21 + 2 * 4) * 6 = 174 pixels a side, the same geometry draw_code
    // paints.
    const int side = (code.size + 2 * kQuietModules) * kModulePixels;
    gtk_widget_set_size_request(area, side, side);
    gtk_widget_set_halign(area, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(area, 8);
    gtk_widget_set_margin_bottom(area, 8);
    g_signal_connect(area, "draw", G_CALLBACK(draw_code), const_cast<QrCode*>(&code));
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), area);
    gtk_dialog_add_button(GTK_DIALOG(dialog), resources::text::kOk, GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

void copy_text_to_clipboard(const std::string& text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
}

std::string clipboard_text() {
    // Waits for the clipboard's owner in a nested main loop, so other events can be handled before
    // it returns. The result is null when there is no text; otherwise it is ours to free.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void set_qr_responder(std::function<QrAnswer(const std::string& text)> responder) {
    g_responder = std::move(responder);
}

void set_qr_code_viewer(std::function<void(const std::string&, const QrCode&)> viewer) {
    g_viewer = std::move(viewer);
}

}  // namespace platform
