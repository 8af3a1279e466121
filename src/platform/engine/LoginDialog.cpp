/*
 * Answers the engine's login requests, either through a responder set by tests or through a modal
 * GTK dialog. ask_login() returns as soon as the dialog is shown; the request and the widgets then
 * live in a heap-allocated Pending that the signal handlers share. The dialog's response, its
 * destruction and the withdrawal of the request all lead to finish(), which must run once for each
 * Pending because it deletes it.
 */
#include "platform/engine/LoginDialog.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/core/Barrier.h"
#include "platform/engine/WebEngine.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {

// An empty function, the initial state, means that the dialog is used.
LoginResponder& responder() {
    static LoginResponder r;
    return r;
}

// No value cancels the request. Empty strings are still an answer: confirming with both fields
// blank sends a blank user name and password.
void answer(WebKitAuthenticationRequest* request, const std::optional<LoginAnswer>& login) {
    if (!login) {
        webkit_authentication_request_cancel(request);
        return;
    }
    WebKitCredential* credential = webkit_credential_new(
        login->user.c_str(), login->password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
}

// One open question: the engine's request, held until it is answered, and
// the dialog asking it. The request may be withdrawn first (the page was
// closed or stopped); the dialog then goes away unanswered. A dialog closed
// any other way answers "cancel".
struct Pending {
    WebKitAuthenticationRequest* request = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* user = nullptr;
    GtkWidget* password = nullptr;
    // The two handler ids are kept so that finish() can disconnect the signals that its own work
    // would set off.
    gulong withdrawn_handler = 0;
    gulong destroy_handler = 0;
};

// Answers (unless the request was withdrawn) and takes everything down.
void finish(Pending* p, bool withdrawn, const std::optional<LoginAnswer>& login) {
    // Answering may raise the withdrawal at once; it must not come back here.
    g_signal_handler_disconnect(p->request, p->withdrawn_handler);
    // Without the disconnect, destroying the dialog would call on_dialog_destroyed(), which would
    // enter finish() a second time and delete the same Pending twice. The pointer is null when the
    // dialog is already being destroyed.
    if (p->dialog) {
        g_signal_handler_disconnect(p->dialog, p->destroy_handler);
        gtk_widget_destroy(p->dialog);
    }
    if (!withdrawn) {
        answer(p->request, login);
    }
    // Gives back the reference taken in ask_login(). It comes after the answer, which still needs
    // the request.
    g_object_unref(p->request);
    delete p;
}

void on_response(GtkDialog*, gint response, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    std::optional<LoginAnswer> login;
    if (response == GTK_RESPONSE_OK) {
        // The texts belong to the entries, so they are copied into strings before finish()
        // destroys the widgets. Any response other than OK, such as closing the window, leaves the
        // login empty and cancels.
        login = LoginAnswer{gtk_entry_get_text(GTK_ENTRY(p->user)),
                            gtk_entry_get_text(GTK_ENTRY(p->password))};
    }
    finish(p, false, login);
}

// Reached when something other than finish() destroys the dialog, for example its parent window
// going away. Clearing the pointer keeps finish() from touching a widget that is half gone.
void on_dialog_destroyed(GtkWidget*, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    p->dialog = nullptr;
    finish(p, false, std::nullopt);
}

void on_withdrawn(WebKitAuthenticationRequest*, gpointer data) {
    finish(static_cast<Pending*>(data), true, std::nullopt);
}

LoginPrompt prompt_of(WebKitAuthenticationRequest* request) {
    LoginPrompt prompt;
    const char* host = webkit_authentication_request_get_host(request);
    prompt.host = host ? host : "";
    const guint port = webkit_authentication_request_get_port(request);
    // Port 8080 gives "example.org:8080"; 80, 443 and 0 leave the bare host.
    if (port != 0 && port != 80 && port != 443) {
        prompt.host.append(":").append(std::to_string(port));
    }
    const char* realm = webkit_authentication_request_get_realm(request);
    prompt.realm = realm ? realm : "";
    prompt.proxy = webkit_authentication_request_is_for_proxy(request);
    prompt.retry = webkit_authentication_request_is_retry(request);
    return prompt;
}

GtkWidget* labelled_entry(GtkGrid* grid, int row, const char* label) {
    GtkWidget* caption = gtk_label_new(label);
    gtk_widget_set_halign(caption, GTK_ALIGN_END);
    GtkWidget* entry = gtk_entry_new();
    // Enter in either field sets off the dialog's default response, which ask_login() sets to OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_widget_set_hexpand(entry, TRUE);
    gtk_grid_attach(grid, caption, 0, row, 1, 1);
    gtk_grid_attach(grid, entry, 1, row, 1, 1);
    return entry;
}

}  // namespace

std::string login_prompt_text(const LoginPrompt& prompt) {
    std::string text = (prompt.proxy ? resources::text::kLoginProxy : "") + prompt.host +
                       resources::text::kLoginAsks;
    if (!prompt.realm.empty()) {
        text += resources::text::kLoginRealmOpen + prompt.realm + resources::text::kLoginRealmClose;
    }
    if (prompt.retry) {
        text += resources::text::kLoginRetry;
    }
    return text;
}

void set_login_responder(LoginResponder r) {
    responder() = std::move(r);
}

void ask_login(Window* owner, WebKitAuthenticationRequest* request) {
    // Never offered for keeping: the engine's credential store is off too.
    webkit_authentication_request_set_can_save_credentials(request, FALSE);
    const LoginPrompt prompt = prompt_of(request);
    if (responder()) {
        std::optional<LoginAnswer> login;
        // The login stays empty unless the responder gives one, and an empty login cancels the
        // request.
        call_guarded("login responder", [&] { login = responder()(prompt); });
        answer(request, login);
        return;
    }
    auto* p = new Pending;
    // This reference keeps the request alive after ask_login() has returned, until finish()
    // releases it.
    p->request = WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request));
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    p->dialog = gtk_dialog_new_with_buttons(
        resources::text::kLoginTitle, parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        resources::text::kCancel, GTK_RESPONSE_CANCEL, resources::text::kLogin, GTK_RESPONSE_OK,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(p->dialog), GTK_RESPONSE_OK);
    dress_as_dialog(GTK_WINDOW(p->dialog), parent, false);
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(p->dialog));
    GtkWidget* grid = gtk_grid_new();
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    GtkWidget* text = gtk_label_new(login_prompt_text(prompt).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 48);
    gtk_widget_set_halign(text, GTK_ALIGN_START);
    // The sentence takes row 0 across both columns; the captions and entries follow in rows 1 and
    // 2.
    gtk_grid_attach(GTK_GRID(grid), text, 0, 0, 2, 1);
    p->user = labelled_entry(GTK_GRID(grid), 1, resources::text::kLoginUser);
    p->password = labelled_entry(GTK_GRID(grid), 2, resources::text::kLoginPassword);
    gtk_entry_set_visibility(GTK_ENTRY(p->password), FALSE);
    gtk_container_add(GTK_CONTAINER(area), grid);
    g_signal_connect(p->dialog, "response", G_CALLBACK(on_response), p);
    // The handlers are connected and their ids stored before the dialog is shown, so finish()
    // finds both ids set whichever signal arrives first.
    p->destroy_handler = g_signal_connect(p->dialog, "destroy", G_CALLBACK(on_dialog_destroyed), p);
    p->withdrawn_handler = g_signal_connect(p->request, "cancelled", G_CALLBACK(on_withdrawn), p);
    gtk_widget_show_all(p->dialog);
}

}  // namespace platform
