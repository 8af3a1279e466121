// The page "网站设置" of the settings dialog, driven through its own widgets:
// an answer removed or changed there is so in the answers store on 确定 (and
// not before), a saved login removed there is gone from a secret service of
// the test's own, the switch stops the offer to save, and without a secret
// service the page says so.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "chrome/CLoginRow.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/SitePermissions.h"
#include "platform/engine/EngineSettings.h"
#include "platform/engine/SiteSettingsPage.h"
#include "platform/engine/WebBrowser.h"
#include "platform/services/SavedLogins.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"
#include "tests/support/FrameTest.h"
#include "tests/support/SavedLoginsTest.h"
#include "tests/support/SecretService.h"

namespace {

using platform::PermissionAnswer;
using platform::SavedLogins;
using platform::SitePermissions;
using platform::SiteSettingsPage;
using test_support::page;

// Searches depth first, the root itself included, and returns the first widget with that name, or
// null when there is none. The page's widgets are reached by these names, so renaming one there
// breaks the tests here.
GtkWidget* named(GtkWidget* root, const char* name) {
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0) {
        return root;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* c = children; c && !found; c = c->next) {
            found = named(GTK_WIDGET(c->data), name);
        }
        // Only the list is the caller's to free; the widgets in it still belong to their
        // container.
        g_list_free(children);
    }
    return found;
}

// Chooses the row of a list whose first column is `site` (and whose second
// is `second`, when given), as a click would.
bool choose(GtkWidget* list, const std::string& site, const std::string& second) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(list));
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
        // gtk_tree_model_get hands out copies of the strings, so both are freed on each turn,
        // after the comparison and before a match returns. The -1 ends the list of columns.
        gchar* a = nullptr;
        gchar* b = nullptr;
        gtk_tree_model_get(model, &row, 0, &a, 1, &b, -1);
        // A null cell counts as an empty string, and both columns have to match.
        const bool match = site == (a ? a : "") && second == (b ? b : "");
        g_free(a);
        g_free(b);
        if (match) {
            // Selecting the row is what the page's buttons and choice box depend on, as they act
            // on the selected row.
            gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), &row);
            return true;
        }
    }
    return false;
}

int rows(GtkWidget* list) {
    // With a null parent this counts the top-level rows.
    return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(GTK_TREE_VIEW(list)), nullptr);
}

std::optional<SavedLogins::Site> stored(const std::string& origin) {
    return test_support::stored_logins(origin);
}

TEST(SiteSettingsPageAnswers, RemovedAndChangedAnswersReachTheStoreOnlyOnApply) {
    // No frame fixture starts the toolkit for this test, so it has to be done before the first
    // widget is made.
    ASSERT_TRUE(platform::ui_init());
    SitePermissions answers("");
    const std::string a = "https://a.example:443";
    const std::string b = "https://b.example:443";
    ASSERT_TRUE(answers.set(a, platform::PermissionCamera, PermissionAnswer::Allow));
    ASSERT_TRUE(answers.set(a, platform::PermissionLocation, PermissionAnswer::Deny));
    ASSERT_TRUE(answers.set(b, platform::PermissionNotifications, PermissionAnswer::Deny));
    // Created after the answers are set, because the list is checked right away: one row for each
    // site and kind, two for a and one for b, 3 in all.
    auto sites = SiteSettingsPage::create(answers);
    GtkWidget* list = named(sites->widget(), "site-answers");
    ASSERT_TRUE(list);
    EXPECT_EQ(rows(list), 3);

    // The camera of a removed, b's notifications turned to allowed.
    ASSERT_TRUE(choose(list, a, resources::text::kKindCamera));
    gtk_button_clicked(GTK_BUTTON(named(sites->widget(), "remove-site-answer")));
    ASSERT_TRUE(choose(list, b, resources::text::kKindNotifications));
    // Entry 0 of the choice box is Allow, as the answer read after apply() shows. It changes the
    // row chosen just before.
    gtk_combo_box_set_active(GTK_COMBO_BOX(named(sites->widget(), "site-answer-choice")), 0);
    // The list has already dropped from 3 rows to 2 while the store still says Allow for the
    // camera: edits stay in the page until apply().
    EXPECT_EQ(rows(list), 2);
    EXPECT_EQ(answers.answer(a, platform::PermissionCamera), PermissionAnswer::Allow);

    ASSERT_TRUE(sites->apply());
    // A removed answer reads as Ask, the state of a site that was never asked.
    EXPECT_EQ(answers.answer(a, platform::PermissionCamera), PermissionAnswer::Ask);
    EXPECT_EQ(answers.answer(a, platform::PermissionLocation), PermissionAnswer::Deny);
    EXPECT_EQ(answers.answer(b, platform::PermissionNotifications), PermissionAnswer::Allow);
    // Three entries less the removed one; changing b's answer replaced its entry and added none.
    EXPECT_EQ(answers.entries().size(), 2u);
}

TEST(SiteSettingsPageWithoutAStore, SaysThatThereIsNoSecretService) {
    ASSERT_TRUE(platform::ui_init());
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // GLib looks for the session bus at the address in the environment and then for a socket in
    // the runtime directory. Both are led astray, and before create(), since the page begins to
    // ask for the logins from then on.
    const std::string runtime = std::string(std::getenv("HOME")) + "/no-runtime";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SitePermissions answers("");
    auto sites = SiteSettingsPage::create(answers);
    // The listing counts as finished even when no service answered; logins_store() then tells the
    // two outcomes apart.
    ASSERT_TRUE(
        platform::run_until([&] { return sites->logins_listed(); }, test_support::kPageWait));
    EXPECT_FALSE(sites->logins_store());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(named(sites->widget(), "saved-logins-state"))),
                 resources::text::kNoSecretService);
}

class SiteSettingsPageLogins : public test_support::SavedLoginsFrameTest {
  protected:
    // The switch is kept in the user's registry, which outlasts the fixture. It is put back to "0"
    // so that a later test finds the offer turned on.
    void TearDown() override {
        SavedLoginsFrameTest::TearDown();
        platform::RegistryStore::user().set_value(platform::kInternetOptionsKey,
                                                  platform::kNeverOfferLoginsValue, "0");
    }
    // Turns the callback into a plain result. The optional keeps "no answer yet" apart from
    // "failed", and && reads it only once it holds a value, so a timeout gives false. User "alice"
    // is saved with the password "pw-alice".
    bool save(const std::string& site, const std::string& user) {
        std::optional<bool> saved;
        SavedLogins::save(site, {user, "pw-" + user}, [&](bool ok) { saved = ok; });
        return platform::run_until([&] { return saved.has_value(); }, test_support::kPageWait) &&
               *saved;
    }
};

TEST_F(SiteSettingsPageLogins, ALoginRemovedOnThePageIsGoneFromTheSecretStore) {
    ASSERT_TRUE(save(origin(), "alice"));
    ASSERT_TRUE(save(origin(), "bob"));
    SitePermissions answers("");
    auto sites = SiteSettingsPage::create(answers);
    // The logins arrive asynchronously, so the rows can be counted only after this.
    ASSERT_TRUE(
        platform::run_until([&] { return sites->logins_listed(); }, test_support::kPageWait));
    ASSERT_TRUE(sites->logins_store());
    GtkWidget* list = named(sites->widget(), "saved-logins");
    EXPECT_EQ(rows(list), 2);
    ASSERT_TRUE(choose(list, origin(), "alice"));
    gtk_button_clicked(GTK_BUTTON(named(sites->widget(), "remove-saved-login")));
    // Pressing the button changed the page alone; the secret service still holds alice and bob.
    EXPECT_EQ(stored(origin())->logins.size(), 2u);
    ASSERT_TRUE(sites->apply());
    // The removal may reach the service after apply() has returned, so the store is asked again
    // until one login is left. An attempt without an answer just counts as not yet.
    ASSERT_TRUE(platform::run_until(
        [&] {
            auto site = stored(origin());
            return site && site->logins.size() == 1;
        },
        test_support::kPageWait));
    EXPECT_EQ(stored(origin())->logins[0].user, "bob");
}

TEST_F(SiteSettingsPageLogins, TheSwitchStopsTheOfferToSave) {
    SitePermissions answers("");
    auto sites = SiteSettingsPage::create(answers);
    GtkWidget* never = named(sites->widget(), "never-offer-logins");
    // Starts from the switch being off, which would fail if an earlier test had left it on.
    ASSERT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(never)));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(never), TRUE);
    ASSERT_TRUE(sites->apply());
    // Read back through the function for the setting, not from the widget, so apply() must have
    // stored it.
    EXPECT_TRUE(platform::never_offer_logins());

    ASSERT_NO_FATAL_FAILURE(open_frame("Login"));
    // requestSubmit() raises the submit event as a user's own submission does, which submit()
    // would not. The closing 'sent' is the script's value, so the comparison also shows that it
    // ran to its end without an exception.
    ASSERT_EQ(script("document.getElementById('u').value = 'carol';"
                     "document.getElementById('p').value = 'pw';"
                     "document.forms[0].requestSubmit(); 'sent'"),
              "sent");
    ASSERT_TRUE(platform::run_until([&] { return title() == "Welcome"; }, test_support::kPageWait));
    // A round trip to the store, which an offer would have waited for too.
    ASSERT_TRUE(stored(origin()).has_value());
    EXPECT_FALSE(frame_->m_wndLoginRow.is_visible());
}

}  // namespace
