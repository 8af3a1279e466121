/*
 * Carries the general settings between the registry store, the settings dialog and the running
 * browser. The dialog works on a loaded copy and is given CheckGeneralSettings as its check; only
 * a copy it reports as confirmed is stored. Storing ends by loading the values back and putting
 * those in force, so the session runs on what the store holds.
 */
#include "common/GeneralSettings.h"

#include <cctype>

#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/engine/Downloads.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/Ui.h"
#include "resources/Texts.h"

namespace {

// Whether an address begins with a scheme ("javascript:", "https:"), as
// opposed to a host, perhaps with its port ("localhost:8080").
bool has_scheme(const std::string& address) {
    std::size_t i = 0;
    while (i < address.size() && (std::isalnum(static_cast<unsigned char>(address[i])) ||
                                  address[i] == '+' || address[i] == '-' || address[i] == '.')) {
        ++i;
    }
    // The character after the colon decides: "localhost:8080" stops at the colon, finds the digit
    // 8 and counts as a host, while "javascript:x" counts as a scheme. A colon at the very end
    // also makes a scheme.
    return i > 0 && i < address.size() && address[i] == ':' &&
           std::isalpha(static_cast<unsigned char>(address[0])) &&
           (i + 1 == address.size() || !std::isdigit(static_cast<unsigned char>(address[i + 1])));
}

}  // namespace

platform::GeneralSettings LoadGeneralSettings() {
    platform::GeneralSettings general;
    general.home_page = settings::read_setting(settings::Setting::HomePage);
    general.download_folder = settings::read_setting(settings::Setting::DownloadFolder);
    // Any stored value but "0", even an empty one, means ask.
    general.ask_download_folder =
        settings::read_setting(settings::Setting::AskDownloadFolder) != "0";
    // A value that is none of the choices is the page's own size.
    const int zoom = platform::wtoi(settings::read_setting(settings::Setting::DefaultZoom));
    general.default_zoom = 100;
    for (int choice : platform::kZoomChoices) {
        if (choice == zoom) {
            general.default_zoom = zoom;
        }
    }
    return general;
}

// Edits `general` in place. The home page is replaced before the folder is looked at, so a refused
// folder still leaves the tidied home page behind.
std::string CheckGeneralSettings(platform::GeneralSettings& general) {
    std::string home = platform::trim_blanks(general.home_page);
    if (!home.empty() && !has_scheme(home)) {
        home = "http://" + home;
    }
    // The home page opens at every start and from the home button: only a
    // web address, never a script or a local file, and one line of it.
    const bool web = platform::starts_with(platform::ascii_lower(home), "http://") ||
                     platform::starts_with(platform::ascii_lower(home), "https://");
    if (!web || home.size() <= 8 || home.find_first_of(" \t\r\n") != std::string::npos ||
        !platform::utf8_valid(home)) {
        return resources::text::kHomePageInvalid;
    }
    general.home_page = home;
    std::string folder = platform::trim_blanks(general.download_folder);
    // "/data/dl//" becomes "/data/dl"; the size test keeps a lone "/" whole.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (!folder.empty() && (folder.front() != '/' || !platform::folder_exists(folder) ||
                            !platform::folder_writable(folder))) {
        return resources::text::kDownloadFolderInvalid + folder;
    }
    general.download_folder = folder;
    return std::string();
}

bool StoreGeneralSettings(const platform::GeneralSettings& general) {
    bool ok = settings::write_setting(settings::Setting::HomePage, general.home_page);
    // The write stands left of `&& ok` so that it is still tried after an earlier one failed.
    ok = settings::write_setting(settings::Setting::DownloadFolder, general.download_folder) && ok;
    ok = settings::write_setting(settings::Setting::AskDownloadFolder,
                                 general.ask_download_folder ? "1" : "0") &&
         ok;
    ok = settings::write_setting(settings::Setting::DefaultZoom,
                                 std::to_string(general.default_zoom)) &&
         ok;
    // Runs after a failed write too, since it takes its values from the store and not from
    // `general`.
    ApplyDownloadSettings();
    return ok;
}

void ApplyDownloadSettings() {
    const platform::GeneralSettings general = LoadGeneralSettings();
    platform::set_download_place(general.download_folder, general.ask_download_folder);
    // Percent becomes a factor, 150 giving 1.5; the divisor 100.0 keeps the fraction an integer
    // division would drop.
    platform::WebBrowser::set_default_zoom(general.default_zoom / 100.0);
}

void ShowSettingsDialog(platform::Window* owner) {
    platform::GeneralSettings general = LoadGeneralSettings();
    if (platform::show_engine_settings_dialog(owner, &general, CheckGeneralSettings) &&
        !StoreGeneralSettings(general)) {
        platform::message_box(resources::text::kSettingsNotSaved, resources::text::kProductName);
    }
}
