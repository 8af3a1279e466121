/*
 * Asks which of several profiles to bring in and whether to take their history, in a modal GTK
 * dialog that runs to its end inside the call. A responder, if one is set, answers before a widget
 * is made. The check boxes are built and read back in the order of the options, so position alone
 * ties an answer to its option.
 */
#include "platform/window/ImportDialog.h"

#include <gtk/gtk.h>

#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {

ImportResponder& responder() {
    // Built empty on first use, so the real dialog shows until a responder is set.
    static ImportResponder r;
    return r;
}

}  // namespace

void set_import_responder(ImportResponder r) {
    responder() = std::move(r);
}

std::optional<ImportAnswer> ask_import(Window* owner, const std::vector<ImportOption>& options) {
    if (responder()) {
        return responder()(options);
    }
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        resources::text::kImportTitle, parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        resources::text::kImportButton, GTK_RESPONSE_OK, resources::text::kCancel,
        GTK_RESPONSE_CANCEL, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    dress_as_dialog(GTK_WINDOW(dialog), parent, false);
    // Wide enough for its title and a profile's long folder name.
    gtk_window_set_default_size(GTK_WINDOW(dialog), 360, -1);
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(rows), 12);
    gtk_box_pack_start(GTK_BOX(rows), gtk_label_new(resources::text::kImportChoose), FALSE, FALSE,
                       0);
    std::vector<GtkWidget*> checks;
    bool any_history = false;
    for (const ImportOption& option : options) {
        GtkWidget* check = gtk_check_button_new_with_label(option.label.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);
        gtk_box_pack_start(GTK_BOX(rows), check, FALSE, FALSE, 0);
        checks.push_back(check);
        any_history = any_history || option.has_history;
    }
    GtkWidget* history = gtk_check_button_new_with_label(resources::text::kImportHistoryToo);
    // Can be ticked if at least one option has history; otherwise it stays greyed and unticked,
    // and the answer's history is false.
    gtk_widget_set_sensitive(history, any_history);
    gtk_box_pack_start(GTK_BOX(rows), history, FALSE, FALSE, 6);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), rows);
    gtk_widget_show_all(dialog);

    // Held so the dialog can still be taken down here when its owner went
    // away while it ran.
    g_object_ref(dialog);
    std::optional<ImportAnswer> answer;
    // Cancel, Esc, closing the window or losing the dialog all give another response and leave the
    // answer empty. OK with every box cleared still gives an answer, with each entry false.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        answer.emplace();
        for (GtkWidget* check : checks) {
            answer->chosen.push_back(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
        }
        answer->history = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(history));
    }
    // Comes after the boxes are read, since they go with the dialog.
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return answer;
}

}  // namespace platform
