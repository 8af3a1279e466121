#pragma once
// The page "网站设置" of the settings dialog: the answers kept for sites
// (each removable, each answer changeable), the saved logins by site and user
// name (each removable; the passwords are never read for it), and the switch
// that never offers saving a login. Nothing changes before apply(), which the
// dialog calls on 确定. Interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/RegistryStore.h"
#include "platform/core/SitePermissions.h"
#include "platform/services/SavedLogins.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

// The switch's value, "1" or "0", beside the engine's settings.
inline constexpr const char* kNeverOfferLoginsValue = "NeverOfferLogins";
bool never_offer_logins(const RegistryStore& store = RegistryStore::user());

class SiteSettingsPage : public std::enable_shared_from_this<SiteSettingsPage> {
  public:
    // Reads the answers at once and asks the secret store for its logins,
    // shown when they come.
    static std::shared_ptr<SiteSettingsPage> create(
        SitePermissions& answers = SitePermissions::user(),
        RegistryStore& store = RegistryStore::user());
    SiteSettingsPage(const SiteSettingsPage&) = delete;
    SiteSettingsPage& operator=(const SiteSettingsPage&) = delete;
    ~SiteSettingsPage();

    // The page, owned by the notebook it is put in.
    GtkWidget* widget() const { return page_; }
    // Stores what the page shows: answers removed or changed, logins removed
    // (in the secret store's own time), the switch. False when the answers or
    // the switch could not be written.
    bool apply();

    // Whether the secret store's list has come, and what it said.
    bool logins_listed() const { return listed_; }
    bool logins_store() const { return store_answered_; }

  private:
    SiteSettingsPage(SitePermissions& answers, RegistryStore& store);
    void build();
    void show_logins(SavedLogins::Listing listing);

    SitePermissions& answers_;
    RegistryStore& store_;
    std::vector<SitePermissions::Entry> kept_;
    GtkWidget* page_ = nullptr;
    GtkWidget* answer_list_ = nullptr;
    GtkWidget* answer_choice_ = nullptr;
    GtkWidget* login_list_ = nullptr;
    GtkWidget* login_state_ = nullptr;
    GtkWidget* never_ = nullptr;
    bool listed_ = false;
    bool store_answered_ = false;
    std::vector<SavedLogins::Entry> logins_;
};

}  // namespace platform
