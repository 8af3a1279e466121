/*
 * Runs the open and save choosers and turns the person's answer into a path or an empty optional.
 * The open chooser blocks its caller until it is answered; the save chooser returns at once and
 * passes its answer to a callback from the main loop. Each has a responder held in a
 * function-local static, and a non-empty one is asked before any toolkit call is made. A shown
 * save chooser keeps its state on the heap from choose_save_path until on_response takes it over
 * and frees it.
 */
#include "platform/window/FileDialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "platform/core/Barrier.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {

namespace {

OpenResponder& open_responder() {
    static OpenResponder r;
    return r;
}

}  // namespace

void set_open_responder(OpenResponder r) {
    open_responder() = std::move(r);
}

std::optional<std::string> choose_file_to_open(Window* owner, const std::string& title) {
    // Comes before the display check, so a responder can answer where there is no display.
    if (open_responder()) {
        return open_responder()(title);
    }
    // Without a display no dialog can be built; the caller gets the same empty result as for a
    // cancel.
    if (!gdk_display_get_default()) {
        return std::nullopt;
    }
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, resources::text::kCancel,
        GTK_RESPONSE_CANCEL, resources::text::kOpen, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    std::optional<std::string> chosen;
    // Runs a nested main loop, so other events are handled before this returns. Closing the dialog
    // by its frame gives another response than ACCEPT and leaves the result empty.
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            chosen = path;
            g_free(path);
        }
    }
    // The toolkit keeps a top-level dialog alive until it is destroyed, so this runs for every
    // response.
    gtk_widget_destroy(chooser);
    return chosen;
}

namespace {

SaveResponder& responder() {
    static SaveResponder r;
    return r;
}

// What one open save chooser needs until its response. It holds a reference to the chooser and one
// to each filter, stored in the order of the request so that a position here is the index
// reported.
struct Asking {
    SaveDone done;
    GtkFileChooserNative* chooser = nullptr;
    std::vector<GtkFileFilter*> filters;
};

void report(SaveDone& done, std::optional<SaveChoice> choice) {
    call_guarded("save chooser", [&] { done(std::move(choice)); });
}

// Takes ownership of the Asking first, so it is freed on every way out.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
    std::optional<SaveChoice> choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (char* path = gtk_file_chooser_get_filename(chooser)) {
            choice = SaveChoice{path, 0};
            g_free(path);
            GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
            for (std::size_t i = 0; i < asking->filters.size(); ++i) {
                // Filters are matched by pointer: with two filters and the second one chosen, the
                // index becomes 1. Without a match it stays 0.
                if (asking->filters[i] == chosen) {
                    choice->filter = i;
                }
            }
        }
    }
    for (GtkFileFilter* filter : asking->filters) {
        g_object_unref(filter);
    }
    // Both kinds of reference are dropped before the callback runs, while asking itself lives on
    // because the callback is stored in it.
    g_object_unref(asking->chooser);
    report(asking->done, std::move(choice));
}

}  // namespace

void set_save_responder(SaveResponder r) {
    responder() = std::move(r);
}

void choose_save_path(Window* owner, const SaveRequest& request, SaveDone done) {
    if (responder()) {
        // Answered later, as the chooser would be.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* a = static_cast<std::pair<SaveRequest, SaveDone>*>(data);
                std::optional<SaveChoice> choice;
                // Asked again because the responder may have been emptied between queueing and
                // this idle call; the callback then gets nothing.
                if (responder()) {
                    call_guarded("save responder", [&] { choice = responder()(a->first); });
                }
                report(a->second, std::move(choice));
                return G_SOURCE_REMOVE;
            },
            new std::pair<SaveRequest, SaveDone>(request, std::move(done)),
            [](gpointer data) { delete static_cast<std::pair<SaveRequest, SaveDone>*>(data); });
        // The queued pair holds its own copy of the request, since the caller's may be gone by
        // then; GLib calls the deleter once the source is removed.
        return;
    }
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    auto* asking = new Asking{std::move(done), nullptr, {}};
    asking->chooser =
        gtk_file_chooser_native_new(request.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                    resources::text::kSave, resources::text::kCancel);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(asking->chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(asking->chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    gtk_file_chooser_set_current_name(chooser, request.name.c_str());
    for (const SaveFilter& f : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.label.c_str());
        gtk_file_filter_add_pattern(filter, f.pattern.c_str());
        // A new filter has a floating reference. Sinking it gives this code one of its own, which
        // on_response drops, beside the one the chooser takes.
        asking->filters.push_back(GTK_FILE_FILTER(g_object_ref_sink(filter)));
        gtk_file_chooser_add_filter(chooser, filter);
    }
    g_signal_connect(asking->chooser, "response", G_CALLBACK(on_response), asking);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(asking->chooser));
}

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // The configured folder can be unset (null) or name a directory that no longer exists; both
    // fall back to home.
    if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) {
        return folder;
    }
    return g_get_home_dir();
}

}  // namespace platform
