/*
 * Runs GTK's open-file chooser as a modal dialog and returns the picked path as a string of its
 * own, or nothing on cancel, a closed dialog or a missing display.
 */
#include "platform/FileDialog.h"

#include <gtk/gtk.h>

#include "platform/WindowNative.h"

namespace platform {

std::optional<std::string> choose_file_to_open(Window* owner, const std::string& title) {
    if (!gdk_display_get_default()) {
        return std::nullopt;
    }
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    GtkWidget* chooser =
        gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
                                    GTK_RESPONSE_CANCEL, "打开", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            chosen = path;
            // GTK hands over the path string to the caller; `chosen` has its copy by now, so the
            // original goes back through g_free.
            g_free(path);
        }
    }
    gtk_widget_destroy(chooser);
    return chosen;
}

}  // namespace platform
