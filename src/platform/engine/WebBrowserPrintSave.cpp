// Printing a page (with the print dialog, or into a PDF file for the tests)
// and saving it, as one MHTML file or as its HTML alone, where the person
// chooses.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DownloadNames.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/engine/WebBrowser.h"
#include "platform/engine/WebBrowserState.h"
#include "platform/window/FileDialog.h"
#include "platform/window/Ui.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {

namespace {

// An empty path means that print() shows the dialog; set_print_file writes through this reference.
std::string& print_file() {
    static std::string path;
    return path;
}

// Ends print()'s hold on the operation. Disconnecting by null data removes both handlers connected
// there, which is also how print() can tell that this has run already.
void on_print_done(WebKitPrintOperation* operation, gpointer) {
    g_signal_handlers_disconnect_by_data(operation, nullptr);
    g_object_unref(operation);
}

// Releases nothing: the engine emits "finished" after "failed", and on_print_done does the
// release.
void on_print_failed(WebKitPrintOperation*, GError*, gpointer) {
    message_box(resources::text::kCannotPrintPage, resources::text::kProductName);
}

// The two ways to save a page, in the chooser's order.
const std::vector<SaveFilter>& page_formats() {
    // The order is relied on: save_page takes filter 0 as MHTML and anything else as HTML.
    static const std::vector<SaveFilter> formats = {
        {resources::text::kSaveAsMhtml, "*.mhtml"},
        {resources::text::kSaveAsHtml, "*.html"},
    };
    return formats;
}

void report_saved(bool saved) {
    if (!saved) {
        message_box(resources::text::kCannotSavePage, resources::text::kProductName);
    }
}

void on_saved_mhtml(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    const bool saved = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // Has to be asked before the error is freed. With no error g_error_matches gives false, so a
    // success goes on to report_saved.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) {
        g_error_free(error);
    }
    // A save stopped through the state's cancellable shows no message.
    if (!cancelled) {
        report_saved(saved);
    }
}

void on_html_data(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes over the string allocated in save_page, so it is freed on every way out.
    std::unique_ptr<std::string> path(static_cast<std::string*>(data));
    GError* error = nullptr;
    gsize size = 0;
    guchar* bytes =
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &size, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) {
        g_error_free(error);
    }
    // Stays false when the engine gave no data, so that is reported like a failed write.
    bool saved = false;
    if (bytes) {
        saved = write_file_atomic(*path, std::string(reinterpret_cast<char*>(bytes), size));
        g_free(bytes);
    }
    if (!cancelled) {
        report_saved(saved);
    }
}

}  // namespace

void WebBrowser::print() {
    if (!s_->view_alive) {
        return;
    }
    // Held until the printing has ended, which is after the dialog closed.
    WebKitPrintOperation* operation = webkit_print_operation_new(s_->view);
    const gulong done = g_signal_connect(operation, "finished", G_CALLBACK(on_print_done), nullptr);
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
    if (print_file().empty()) {
        GtkWindow* parent = s_->host ? gtk_window_of(s_->host) : nullptr;
        // A cancelled dialog may end the operation or not; the extra hold
        // makes it safe to ask which.
        g_object_ref(operation);
        // After a cancel, a "done" handler still connected means on_print_done has not run, so it
        // is called by hand. Without that check the operation could be released twice.
        if (webkit_print_operation_run_dialog(operation, parent) ==
                WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL &&
            g_signal_handler_is_connected(operation, done)) {
            on_print_done(operation, nullptr);
        }
        g_object_unref(operation);
        return;
    }
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    // The path must be absolute, as g_filename_to_uri returns null for a relative one.
    char* uri = g_filename_to_uri(print_file().c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    // Returns before the printing is over; on_print_done releases the operation later.
    webkit_print_operation_print(operation);
}

void WebBrowser::set_print_file(const std::string& pdf_path) {
    print_file() = pdf_path;
}

void WebBrowser::save_page() {
    if (!s_->view_alive) {
        return;
    }
    // A title of blanks alone would leave a bare ".mhtml", so the fixed name stands in. The ending
    // is added after the title is sanitized.
    const std::string title = trim_blanks(s_->title);
    SaveRequest request{resources::text::kSavePageTitle, download_folder(),
                        (title.empty() ? std::string(resources::text::kSavedPageName)
                                       : sanitize_download_name(title)) +
                            ".mhtml",
                        page_formats()};
    // The page may be closed while the chooser is open, so the callback holds it weakly and checks
    // it again before saving.
    std::weak_ptr<State> weak = s_;
    choose_save_path(s_->host, request, [weak](std::optional<SaveChoice> choice) {
        auto s = weak.lock();
        if (!choice || !s || s->destroyed || !s->view_alive) {
            return;
        }
        if (choice->filter == 0) {
            GFile* file = g_file_new_for_path(choice->path.c_str());
            webkit_web_view_save_to_file(s->view, file, WEBKIT_SAVE_MODE_MHTML, s->cancellable,
                                         on_saved_mhtml, nullptr);
            // The save under way keeps its own reference to the file.
            g_object_unref(file);
            return;
        }
        // Null when the view has no main resource, as before anything was loaded; the person is
        // told that saving failed.
        WebKitWebResource* page = webkit_web_view_get_main_resource(s->view);
        if (!page) {
            report_saved(false);
            return;
        }
        // The choice is gone by the time the data arrives, so the path travels as a copy that
        // on_html_data owns.
        webkit_web_resource_get_data(page, s->cancellable, on_html_data,
                                     new std::string(choice->path));
    });
}

}  // namespace platform
