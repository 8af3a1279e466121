/*
 * Builds a settings page that lists the answers given to sites and the saved logins, and stores
 * the edits when apply() is called. The buttons and the choice box change just the GTK list
 * models; kept_ and logins_ hold what was there before, and apply() works out the changes by
 * comparing the two. The logins are asked for after the widgets are built and are filled in by
 * show_logins(), which may happen after the page is already on screen. The SitePermissions and
 * RegistryStore are held by reference and must outlive the page.
 */
#include "platform/engine/SiteSettingsPage.h"

#include <gtk/gtk.h>

#include <utility>

#include "platform/engine/EngineSettings.h"
#include "resources/Texts.h"

namespace platform {
namespace {

namespace text = resources::text;

struct KindLabel {
    SitePermission kind;
    const char* label;
};
// A kind without an entry here still gets a text: label_of() falls back to the name
// SitePermissions has for it.
constexpr KindLabel kKindLabels[] = {
    {PermissionLocation, text::kKindLocation},
    {PermissionNotifications, text::kKindNotifications},
    {PermissionCamera, text::kKindCamera},
    {PermissionMicrophone, text::kKindMicrophone},
    {PermissionScreen, text::kKindScreen},
    {PermissionClipboardRead, text::kKindClipboard},
    {PermissionDeviceInfo, text::kKindDeviceInfo},
    {PermissionStorageAccess, text::kKindStorageAccess},
    {PermissionPointerLock, text::kKindPointerLock},
    {PermissionMediaKeys, text::kKindMediaKeys},
};

const char* label_of(SitePermission kind) {
    for (const auto& k : kKindLabels) {
        if (k.kind == kind) {
            return k.label;
        }
    }
    return SitePermissions::name_of(kind);
}

// These numbers are the column positions in the list stores, so their order must match the types
// given to gtk_list_store_new(). AnswerKind and AnswerAllowed have no visible column; they carry
// the raw values that apply() reads back.
enum AnswerColumn { AnswerSite, AnswerKindText, AnswerText, AnswerKind, AnswerAllowed };
enum LoginColumn { LoginSite, LoginUser };

// Takes over the caller's reference to the model. The view holds its own, so after the unref the
// model lives as long as the view, and callers must not release it themselves.
GtkWidget* list_view(GtkListStore* model, const char* name,
                     std::initializer_list<std::pair<const char*, int>> columns) {
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(model));
    g_object_unref(model);
    gtk_widget_set_name(view, name);
    for (const auto& [title, column] : columns) {
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(
                                     title, gtk_cell_renderer_text_new(), "text", column, nullptr));
    }
    return view;
}

GtkWidget* scrolled(GtkWidget* view) {
    GtkWidget* box = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(box), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(box), GTK_SHADOW_IN);
    // The width of -1 leaves that side to GTK; the height of 120 pixels keeps an empty list from
    // shrinking to almost nothing.
    gtk_widget_set_size_request(box, -1, 120);
    gtk_container_add(GTK_CONTAINER(box), view);
    gtk_widget_set_vexpand(box, TRUE);
    return box;
}

// Serves both lists. The row leaves the model and nothing else happens yet: apply() later notices
// that it is missing. With no row selected the click does nothing.
void remove_selected(GtkButton*, gpointer view) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter row;
    if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &model,
                                        &row)) {
        gtk_list_store_remove(GTK_LIST_STORE(model), &row);
    }
}

// The choice under the answers follows the row chosen, and changes it.
void answer_chosen(GtkTreeSelection* selection, gpointer choice) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter row;
    const bool any = gtk_tree_selection_get_selected(selection, &model, &row);
    // With no row selected, as after a removal, the choice is greyed out, since it would have
    // nothing to change.
    gtk_widget_set_sensitive(GTK_WIDGET(choice), any);
    if (any) {
        // Must be a gboolean: gtk_tree_model_get() writes a whole int through the pointer, more
        // than a C++ bool may hold.
        gboolean allowed = FALSE;
        gtk_tree_model_get(model, &row, AnswerAllowed, &allowed, -1);
        // Entry 0 is "allow" and entry 1 "deny", in the order build() appends them. Setting the
        // entry can raise the box's own "changed" signal; answer_changed() then writes the value
        // the row already has.
        gtk_combo_box_set_active(GTK_COMBO_BOX(choice), allowed ? 0 : 1);
    }
}

void answer_changed(GtkComboBox* choice, gpointer view) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter row;
    const int chosen = gtk_combo_box_get_active(choice);
    // The index is -1 when the box has no active entry.
    if (chosen < 0 || !gtk_tree_selection_get_selected(
                          gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &model, &row)) {
        return;
    }
    // The flag and its text are set together, since the list shows the text while apply() reads
    // the flag.
    gtk_list_store_set(GTK_LIST_STORE(model), &row, AnswerAllowed, chosen == 0, AnswerText,
                       chosen == 0 ? text::kAnswerAllow : text::kAnswerDeny, -1);
}

GtkWidget* heading(const char* label) {
    GtkWidget* w = gtk_label_new(label);
    gtk_widget_set_halign(w, GTK_ALIGN_START);
    return w;
}

}  // namespace

// A missing value, or any text other than "1", counts as no.
bool never_offer_logins(const RegistryStore& store) {
    return store.get_value(kInternetOptionsKey, kNeverOfferLoginsValue) ==
           std::optional<std::string>("1");
}

// The page is built in two steps because the listing callback needs a weak pointer, which exists
// once a shared_ptr owns the page. build() comes before the request so that the login list is
// there however soon the answer arrives.
std::shared_ptr<SiteSettingsPage> SiteSettingsPage::create(SitePermissions& answers,
                                                           RegistryStore& store) {
    std::shared_ptr<SiteSettingsPage> page(new SiteSettingsPage(answers, store));
    page->build();
    std::weak_ptr<SiteSettingsPage> weak = page;
    SavedLogins::list([weak](SavedLogins::Listing listing) {
        // If the dialog was closed before the listing came, the lock fails and the answer is
        // dropped.
        if (auto page = weak.lock()) {
            page->show_logins(std::move(listing));
        }
    });
    return page;
}

// kept_ is a copy of the answers at this moment, so answers given elsewhere while the page is open
// do not change what apply() compares with.
SiteSettingsPage::SiteSettingsPage(SitePermissions& answers, RegistryStore& store)
    : answers_(answers), store_(store), kept_(answers.entries()) {}

SiteSettingsPage::~SiteSettingsPage() {
    if (page_) {
        g_object_unref(page_);
    }
}

void SiteSettingsPage::build() {
    page_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    // Held so that the page outlives a dialog taken down before it.
    g_object_ref_sink(page_);
    gtk_container_set_border_width(GTK_CONTAINER(page_), 12);

    // The types stand in the order of AnswerColumn: three texts, the kind as an unsigned number
    // and the allowed flag.
    GtkListStore* answers = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                               G_TYPE_UINT, G_TYPE_BOOLEAN);
    for (const auto& entry : kept_) {
        gtk_list_store_insert_with_values(answers, nullptr, -1, AnswerSite, entry.origin.c_str(),
                                          AnswerKindText, label_of(entry.kind), AnswerText,
                                          entry.allowed ? text::kAnswerAllow : text::kAnswerDeny,
                                          AnswerKind, static_cast<guint>(entry.kind), AnswerAllowed,
                                          entry.allowed, -1);
    }
    answer_list_ = list_view(answers, "site-answers",
                             {{text::kColumnSite, AnswerSite},
                              {text::kColumnPermission, AnswerKindText},
                              {text::kColumnAnswer, AnswerText}});
    gtk_box_pack_start(GTK_BOX(page_), heading(text::kSitePermissionsLabel), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page_), scrolled(answer_list_), TRUE, TRUE, 0);
    GtkWidget* answer_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    answer_choice_ = gtk_combo_box_text_new();
    gtk_widget_set_name(answer_choice_, "site-answer-choice");
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(answer_choice_), text::kAnswerAllow);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(answer_choice_), text::kAnswerDeny);
    gtk_widget_set_sensitive(answer_choice_, FALSE);
    GtkWidget* remove_answer = gtk_button_new_with_label(text::kRemove);
    gtk_widget_set_name(remove_answer, "remove-site-answer");
    // The two are wired in both directions: choosing a row sets the box, and changing the box
    // rewrites the chosen row.
    g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(answer_list_)), "changed",
                     G_CALLBACK(answer_chosen), answer_choice_);
    g_signal_connect(answer_choice_, "changed", G_CALLBACK(answer_changed), answer_list_);
    g_signal_connect(remove_answer, "clicked", G_CALLBACK(remove_selected), answer_list_);
    gtk_box_pack_start(GTK_BOX(answer_row), answer_choice_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(answer_row), remove_answer, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page_), answer_row, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(page_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE,
                       0);
    gtk_box_pack_start(GTK_BOX(page_), heading(text::kSavedLoginsLabel), FALSE, FALSE, 0);
    login_list_ = list_view(gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING), "saved-logins",
                            {{text::kColumnSite, LoginSite}, {text::kColumnUser, LoginUser}});
    gtk_box_pack_start(GTK_BOX(page_), scrolled(login_list_), TRUE, TRUE, 0);
    GtkWidget* login_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    // This text stands until show_logins() replaces it, so a list that is still empty is not taken
    // for a store without logins.
    login_state_ = heading(text::kSavedLoginsReading);
    gtk_widget_set_name(login_state_, "saved-logins-state");
    GtkWidget* remove_login = gtk_button_new_with_label(text::kRemove);
    gtk_widget_set_name(remove_login, "remove-saved-login");
    g_signal_connect(remove_login, "clicked", G_CALLBACK(remove_selected), login_list_);
    gtk_box_pack_start(GTK_BOX(login_row), login_state_, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(login_row), remove_login, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(page_), login_row, FALSE, FALSE, 0);

    never_ = gtk_check_button_new_with_label(text::kNeverOfferLogins);
    gtk_widget_set_name(never_, "never-offer-logins");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(never_), never_offer_logins(store_));
    gtk_box_pack_start(GTK_BOX(page_), never_, FALSE, FALSE, 0);
}

// Rows are appended without clearing the list, so this is meant to run once for a page, as
// create() arranges. logins_ keeps the same entries for apply() to compare with.
void SiteSettingsPage::show_logins(SavedLogins::Listing listing) {
    listed_ = true;
    store_answered_ = listing.store;
    logins_ = std::move(listing.entries);
    GtkListStore* model = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(login_list_)));
    for (const auto& entry : logins_) {
        gtk_list_store_insert_with_values(model, nullptr, -1, LoginSite, entry.origin.c_str(),
                                          LoginUser, entry.user.c_str(), -1);
    }
    // An empty list thus has two readings: a blank label when the store answered, and a message
    // when there was none to ask.
    gtk_label_set_text(GTK_LABEL(login_state_), listing.store ? "" : text::kNoSecretService);
}

// Example: a and b were allowed and c denied. The person switches a to deny and removes b. Then a
// is set to Deny, b to Ask, and c is not written at all.
bool SiteSettingsPage::apply() {
    bool ok = true;
    // What the list holds now, against what was kept when the page opened:
    // a row gone is forgotten, a row changed is kept anew. An answer given
    // meanwhile on a page, for a row the person did not touch, stays.
    std::vector<SitePermissions::Entry> shown;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(answer_list_));
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
        gchar* origin = nullptr;
        guint kind = 0;
        gboolean allowed = FALSE;
        gtk_tree_model_get(model, &row, AnswerSite, &origin, AnswerKind, &kind, AnswerAllowed,
                           &allowed, -1);
        // GTK returns a copy of the text, which is freed once the entry has its own.
        shown.push_back({origin ? origin : "", static_cast<SitePermission>(kind), allowed != 0});
        g_free(origin);
    }
    for (const auto& before : kept_) {
        // Rows are matched by origin and kind together, as one site can have an answer for each of
        // several kinds.
        const SitePermissions::Entry* now = nullptr;
        for (const auto& e : shown) {
            if (e.origin == before.origin && e.kind == before.kind) {
                now = &e;
            }
        }
        if (!now) {
            // The call stands before "&& ok" so that it runs even after an earlier failure; the
            // other way round, one failed write would skip all later ones.
            ok = answers_.set(before.origin, before.kind, PermissionAnswer::Ask) && ok;
        } else if (now->allowed != before.allowed) {
            ok = answers_.set(before.origin, before.kind,
                              now->allowed ? PermissionAnswer::Allow : PermissionAnswer::Deny) &&
                 ok;
        }
    }
    // Done after the loop, because `now` points into `shown`. A second apply() then compares with
    // this list and does not write the same changes again.
    kept_ = std::move(shown);

    // Until the listing has arrived there is nothing to compare with, so the saved logins are left
    // alone.
    if (listed_) {
        GtkTreeModel* logins = gtk_tree_view_get_model(GTK_TREE_VIEW(login_list_));
        std::vector<SavedLogins::Entry> left;
        for (bool more = gtk_tree_model_get_iter_first(logins, &row); more;
             more = gtk_tree_model_iter_next(logins, &row)) {
            gchar* origin = nullptr;
            gchar* user = nullptr;
            gtk_tree_model_get(logins, &row, LoginSite, &origin, LoginUser, &user, -1);
            left.push_back({origin ? origin : "", user ? user : ""});
            g_free(origin);
            g_free(user);
        }
        for (const auto& before : logins_) {
            bool still = false;
            for (const auto& e : left) {
                // Both origin and user must match: of two accounts on one site, removing one row
                // leaves the other login in place.
                still = still || (e.origin == before.origin && e.user == before.user);
            }
            // The store removes it in its own time; the dialog does not wait.
            if (!still) {
                // The outcome is ignored, so the result of apply() covers the answers and the
                // check box but not these removals.
                SavedLogins::remove(before.origin, before.user, [](bool) {});
            }
        }
        logins_ = std::move(left);
    }

    const bool never = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(never_));
    // Written just when the box differs from the store, so a value that was missing stays missing
    // while the box is left unticked.
    if (never != never_offer_logins(store_)) {
        ok = store_.set_value(kInternetOptionsKey, kNeverOfferLoginsValue, never ? "1" : "0") && ok;
    }
    return ok;
}

}  // namespace platform
