/*
 * Keeps the engine's switches and cookie policy in the registry store and runs the modal settings
 * dialog that changes them. One table gives each setting its stored name, default and highest
 * value, and loading, saving and clamping all go through it. The dialog fills its widgets from the
 * loaded engine and session settings, and from the caller's GeneralSettings when one is passed.
 * After OK the caller's check may refuse the general values, which keeps the dialog open. Only an
 * accepted OK writes anything back: first the general values, then the engine settings, the
 * session settings and the site page.
 */
#include "platform/engine/EngineSettings.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

#include "platform/core/SessionSettings.h"
#include "platform/engine/SiteSettingsPage.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {

// One row per setting. Valid values run from 0 to max_value, so a plain switch has 1 there.
struct SettingInfo {
    EngineSetting setting;
    const char* value_name;
    int default_value;
    int max_value;
};

// info() finds a row by the enumerator's number, so the rows have to stand in the order of
// EngineSetting; a new setting needs its row at the matching place. Cookies takes its limit from
// CookiePolicy::None, which therefore has to be the largest policy for the others to pass the
// range check.
constexpr SettingInfo kSettings[kEngineSettingCount] = {
    {EngineSetting::JavaScript, "JavaScript", 1, 1},
    {EngineSetting::Images, "Images", 1, 1},
    {EngineSetting::PopUps, "PopUps", 0, 1},
    {EngineSetting::Cookies, "Cookies", static_cast<int>(CookiePolicy::NoThirdParty),
     static_cast<int>(CookiePolicy::None)},
    {EngineSetting::ContentBlocking, "ContentBlocking", 1, 1},
};

// Does no range check: `s` must be a real setting, not a count or a number cast from outside.
const SettingInfo& info(EngineSetting s) {
    return kSettings[static_cast<std::size_t>(s)];
}

// Only plain decimal digits within the setting's range count; anything else
// in the file (an empty value, "yes", "-1") leaves the default.
bool parse_value(const std::string& text, int max_value, int& value) {
    // Parsed into a local first, so that `value` keeps what it had when the text is refused.
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // With max_value 1, "0" and "1" pass. "2" is out of range, "1x" stops with ptr before end, and
    // a number too large for int comes back with an error in ec.
    if (text.empty() || ec != std::errc() || ptr != end || v < 0 || v > max_value) {
        return false;
    }
    value = v;
    return true;
}

// The dialog's rows: the switches as check boxes, cookies as a list.
struct SwitchRow {
    EngineSetting setting;
    const char* label;
};
// The order here is only the order on screen. Each row names its setting, so it need not follow
// the enum.
constexpr SwitchRow kSwitchRows[] = {
    {EngineSetting::JavaScript, resources::text::kEnableJavaScript},
    {EngineSetting::Images, resources::text::kShowImages},
    {EngineSetting::PopUps, resources::text::kAllowPopUps},
    {EngineSetting::ContentBlocking, resources::text::kBlockAdsAndTrackers},
};
// In the order of CookiePolicy.
constexpr const char* kCookieChoices[] = {resources::text::kAcceptAllCookies,
                                          resources::text::kBlockThirdPartyCookies,
                                          resources::text::kBlockAllCookies};

}  // namespace

// Every setting gets its default through its own enumerator, so load() has to replace only what
// the store holds in valid form.
EngineSettings::EngineSettings() {
    for (const auto& s : kSettings) {
        values_[static_cast<std::size_t>(s.setting)] = s.default_value;
    }
}

// A value that is absent or refused by parse_value() leaves that one setting at its default and
// does not disturb the others.
EngineSettings EngineSettings::load(const RegistryStore& store) {
    EngineSettings settings;
    for (const auto& s : kSettings) {
        int value = 0;
        auto stored = store.get_value(kInternetOptionsKey, s.value_name);
        if (stored && parse_value(*stored, s.max_value, value)) {
            settings.set(s.setting, value);
        }
    }
    return settings;
}

// Returns false when at least one value could not be written, though the rest are still attempted.
bool EngineSettings::save(RegistryStore& store) const {
    bool ok = true;
    for (const auto& s : kSettings) {
        // The write stands left of `&&` on purpose: with `ok` first, one failure would
        // short-circuit and skip the settings after it.
        ok = store.set_value(kInternetOptionsKey, s.value_name, std::to_string(get(s.setting))) &&
             ok;
    }
    return ok;
}

void EngineSettings::set(EngineSetting s, int value) {
    // Out-of-range numbers are pulled to the nearest end instead of being refused: 5 for a switch
    // becomes 1, and -1 (a combo box with nothing chosen) becomes 0.
    values_[static_cast<std::size_t>(s)] = std::clamp(value, 0, info(s).max_value);
}

const char* EngineSettings::value_name(EngineSetting s) {
    return info(s).value_name;
}

int EngineSettings::default_value(EngineSetting s) {
    return info(s).default_value;
}

// The settings are handed to WebBrowser even when saving failed; the result speaks only of the
// saving.
bool change_engine_settings(const EngineSettings& settings) {
    bool saved = settings.save();
    WebBrowser::apply_settings(settings);
    return saved;
}

namespace {

// The widgets of the page "常规".
struct GeneralPage {
    GtkWidget* home = nullptr;
    GtkWidget* folder = nullptr;
    GtkWidget* ask = nullptr;
    GtkWidget* zoom = nullptr;
    // Why what was typed cannot be stored, shown under the rows.
    GtkWidget* problem = nullptr;
};

// The problem the page shows now, for tests.
std::string shown_problem;

// Puts the label in column 0 and the field in column 1 of `row`. It makes the field expand, so a
// caller that wants a narrow one has to switch that off afterwards.
GtkWidget* labelled_row(GtkWidget* grid, int row, const char* label, GtkWidget* field) {
    GtkWidget* text = gtk_label_new(label);
    gtk_widget_set_halign(text, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), text, 0, row, 1, 1);
    gtk_widget_set_hexpand(field, TRUE);
    gtk_grid_attach(GTK_GRID(grid), field, 1, row, 1, 1);
    return field;
}

// Runs a second modal dialog above the settings dialog. The choice only lands in the entry; it is
// stored with everything else on OK, and cancelling here leaves the typed text alone.
void choose_folder(GtkButton*, gpointer data) {
    auto* page = static_cast<GeneralPage*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(page->folder);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        resources::text::kChooseDownloadFolder, GTK_WINDOW(top),
        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, resources::text::kCancel, GTK_RESPONSE_CANCEL,
        resources::text::kOk, GTK_RESPONSE_ACCEPT, nullptr);
    // This text belongs to the entry and must not be freed, unlike the name the chooser returns
    // below, which is the caller's to release with g_free.
    const char* current = gtk_entry_get_text(GTK_ENTRY(page->folder));
    if (current && *current) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), current);
    }
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (char* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            gtk_entry_set_text(GTK_ENTRY(page->folder), folder);
            g_free(folder);
        }
    }
    gtk_widget_destroy(chooser);
}

GtkWidget* general_page(const GeneralSettings& general, GeneralPage& page) {
    GtkWidget* grid = gtk_grid_new();
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);

    page.home = labelled_row(grid, 0, resources::text::kHomePageLabel, gtk_entry_new());
    gtk_entry_set_text(GTK_ENTRY(page.home), general.home_page.c_str());
    // Enter in this field answers the dialog with its default response, which the dialog sets to
    // OK.
    gtk_entry_set_activates_default(GTK_ENTRY(page.home), TRUE);

    GtkWidget* folder_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    page.folder = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(page.folder), general.download_folder.c_str());
    gtk_entry_set_placeholder_text(GTK_ENTRY(page.folder), resources::text::kDesktopDownloads);
    gtk_entry_set_activates_default(GTK_ENTRY(page.folder), TRUE);
    GtkWidget* browse = gtk_button_new_with_label(resources::text::kBrowseFolder);
    g_signal_connect(browse, "clicked", G_CALLBACK(choose_folder), &page);
    gtk_box_pack_start(GTK_BOX(folder_row), page.folder, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(folder_row), browse, FALSE, FALSE, 0);
    labelled_row(grid, 1, resources::text::kDownloadFolderLabel, folder_row);

    page.ask = gtk_check_button_new_with_label(resources::text::kAskDownloadFolder);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page.ask), general.ask_download_folder);
    gtk_grid_attach(GTK_GRID(grid), page.ask, 1, 2, 1, 1);

    page.zoom = gtk_combo_box_text_new();
    // -1 means that the stored zoom is not among the choices. The list then shows 100%, and OK
    // would store 100 in place of the old value.
    int chosen = -1;
    int own_size = 0;
    for (std::size_t i = 0; i < std::size(kZoomChoices); ++i) {
        const std::string text = std::to_string(kZoomChoices[i]) + "%";
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(page.zoom), text.c_str());
        if (kZoomChoices[i] == general.default_zoom) {
            chosen = static_cast<int>(i);
        }
        if (kZoomChoices[i] == 100) {
            own_size = static_cast<int>(i);
        }
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(page.zoom), chosen >= 0 ? chosen : own_size);
    gtk_widget_set_halign(page.zoom, GTK_ALIGN_START);
    labelled_row(grid, 3, resources::text::kDefaultZoomLabel, page.zoom);
    // Has to come after labelled_row(), which has just set the opposite.
    gtk_widget_set_hexpand(page.zoom, FALSE);

    page.problem = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(page.problem), TRUE);
    gtk_widget_set_halign(page.problem, GTK_ALIGN_START);
    gtk_style_context_add_class(gtk_widget_get_style_context(page.problem), "error");
    // Keeps the empty line hidden through the dialog's gtk_widget_show_all(); it is shown
    // explicitly once there is a problem to report.
    gtk_widget_set_no_show_all(page.problem, TRUE);
    gtk_grid_attach(GTK_GRID(grid), page.problem, 0, 4, 2, 1);
    return grid;
}

// Starts from a fresh GeneralSettings, not from the one the page was filled with, so a field
// without a widget here would come back as its default.
GeneralSettings read_general_page(const GeneralPage& page) {
    GeneralSettings general;
    general.home_page = gtk_entry_get_text(GTK_ENTRY(page.home));
    general.download_folder = gtk_entry_get_text(GTK_ENTRY(page.folder));
    general.ask_download_folder = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(page.ask));
    const int zoom = gtk_combo_box_get_active(GTK_COMBO_BOX(page.zoom));
    // The combo box gives -1 when nothing is active, hence the check before indexing.
    general.default_zoom =
        zoom >= 0 && zoom < static_cast<int>(std::size(kZoomChoices)) ? kZoomChoices[zoom] : 100;
    return general;
}

}  // namespace

// Empty unless the dialog is up and has refused a value. gtk_dialog_run() spins the main loop, so
// code called from that loop can read this while the dialog is open.
std::string settings_dialog_problem() {
    return shown_problem;
}

// Blocks until the dialog is answered. With a null `general` there are no tabs, just the advanced
// rows, and `check` is not called. Returns true for an accepted OK, even if storing the settings
// failed.
bool show_engine_settings_dialog(Window* owner, GeneralSettings* general,
                                 const GeneralSettingsCheck& check) {
    GtkWindow* parent = owner ? gtk_window_of(owner) : nullptr;
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        resources::text::kSettingsTitle, parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        resources::text::kOk, GTK_RESPONSE_OK, resources::text::kCancel, GTK_RESPONSE_CANCEL,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    dress_as_dialog(GTK_WINDOW(dialog), parent, false);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 6);

    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(rows), 12);
    GeneralPage page;
    // Stays null without the general page; otherwise it holds the site page until this function
    // returns, so that its changes can be applied after OK.
    std::shared_ptr<SiteSettingsPage> sites;
    if (general) {
        GtkWidget* pages = gtk_notebook_new();
        gtk_notebook_append_page(GTK_NOTEBOOK(pages), general_page(*general, page),
                                 gtk_label_new(resources::text::kGeneralPage));
        gtk_notebook_append_page(GTK_NOTEBOOK(pages), rows,
                                 gtk_label_new(resources::text::kAdvancedPage));
        // After "高级", so that the keys that reach the first pages stay the
        // same.
        sites = SiteSettingsPage::create();
        gtk_notebook_append_page(GTK_NOTEBOOK(pages), sites->widget(),
                                 gtk_label_new(resources::text::kSitesPage));
        gtk_container_add(GTK_CONTAINER(area), pages);
    } else {
        gtk_container_add(GTK_CONTAINER(area), rows);
    }

    EngineSettings settings = EngineSettings::load();
    // checks[i] belongs to kSwitchRows[i], both here and when the answers are read back.
    GtkWidget* checks[std::size(kSwitchRows)];
    for (std::size_t i = 0; i < std::size(kSwitchRows); ++i) {
        checks[i] = gtk_check_button_new_with_label(kSwitchRows[i].label);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[i]),
                                     settings.get(kSwitchRows[i].setting) != 0);
        gtk_box_pack_start(GTK_BOX(rows), checks[i], FALSE, FALSE, 0);
    }
    GtkWidget* cookie_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(cookie_row), gtk_label_new(resources::text::kCookiesLabel), FALSE,
                       FALSE, 0);
    GtkWidget* cookies = gtk_combo_box_text_new();
    for (const char* choice : kCookieChoices) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(cookies), choice);
    }
    // The policy's number serves directly as the list index, and the index is stored as the policy
    // again on OK.
    gtk_combo_box_set_active(GTK_COMBO_BOX(cookies), settings.get(EngineSetting::Cookies));
    gtk_box_pack_start(GTK_BOX(cookie_row), cookies, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), cookie_row, FALSE, FALSE, 0);

    // What a start opens is the browser's, not the engine's: a group of its
    // own under a separator.
    gtk_box_pack_start(GTK_BOX(rows), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE,
                       0);
    // Loaded whole and saved whole, so session values that have no widget here go back as they
    // were loaded.
    SessionSettings session = SessionSettings::load();
    GtkWidget* start_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(start_row), gtk_label_new(resources::text::kStartPagesLabel), FALSE,
                       FALSE, 0);
    GtkWidget* start = gtk_combo_box_text_new();
    gtk_widget_set_name(start, "start-pages");
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(start), resources::text::kStartHomePage);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(start), resources::text::kStartLastPages);
    // The enum's number is the list index, so the two texts above must be appended in the order of
    // StartPages; reading back relies on the last pages being index 1.
    gtk_combo_box_set_active(GTK_COMBO_BOX(start), static_cast<int>(session.start_pages));
    gtk_box_pack_start(GTK_BOX(start_row), start, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), start_row, FALSE, FALSE, 0);
    GtkWidget* sleep_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(sleep_row), gtk_label_new(resources::text::kSleepLabel), FALSE,
                       FALSE, 0);
    GtkWidget* sleep = gtk_combo_box_text_new();
    gtk_widget_set_name(sleep, "sleep-minutes");
    // Stored minutes that match no choice show the first one, and OK then stores that choice.
    int sleep_index = 0;
    for (std::size_t i = 0; i < std::size(SessionSettings::kSleepChoices); ++i) {
        const int minutes = SessionSettings::kSleepChoices[i];
        const std::string label =
            minutes == 0 ? std::string(resources::text::kSleepNever)
                         : std::to_string(minutes) + resources::text::kSleepAfterMinutes;
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(sleep), label.c_str());
        if (minutes == session.sleep_minutes) {
            sleep_index = static_cast<int>(i);
        }
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(sleep), sleep_index);
    gtk_box_pack_start(GTK_BOX(sleep_row), sleep, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), sleep_row, FALSE, FALSE, 0);
    gtk_widget_show_all(dialog);
    if (page.home) {
        gtk_widget_grab_focus(page.home);
    }

    // Held so the dialog can still be taken down here when its owner went
    // away while it ran.
    g_object_ref(dialog);
    bool confirmed = false;
    // Any answer but OK ends the loop with `confirmed` still false: Cancel, closing the window, or
    // the dialog being destroyed along with its owner.
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        if (general) {
            GeneralSettings chosen = read_general_page(page);
            // An empty `check` accepts everything. `*general` is assigned only after this passes,
            // so a refused or cancelled dialog leaves the caller's values untouched.
            const std::string problem = check ? check(chosen) : std::string();
            if (!problem.empty()) {
                // Said in the page itself, which stays open for a better value.
                gtk_label_set_text(GTK_LABEL(page.problem), problem.c_str());
                gtk_widget_show(page.problem);
                shown_problem = problem;
                continue;
            }
            *general = std::move(chosen);
        }
        confirmed = true;
        break;
    }
    // The widgets are read only on this path; when the owner's end destroyed the dialog, its
    // children are gone too and must not be asked.
    if (confirmed) {
        for (std::size_t i = 0; i < std::size(kSwitchRows); ++i) {
            settings.set(kSwitchRows[i].setting,
                         gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checks[i])) ? 1 : 0);
        }
        settings.set(EngineSetting::Cookies, gtk_combo_box_get_active(GTK_COMBO_BOX(cookies)));
        change_engine_settings(settings);
        session.start_pages = gtk_combo_box_get_active(GTK_COMBO_BOX(start)) == 1
                                  ? SessionSettings::StartPages::LastPages
                                  : SessionSettings::StartPages::HomePage;
        const int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(sleep));
        // With nothing chosen the loaded minutes stay.
        if (chosen >= 0 && chosen < static_cast<int>(std::size(SessionSettings::kSleepChoices))) {
            session.sleep_minutes = SessionSettings::kSleepChoices[chosen];
        }
        session.save();
        if (sites) {
            sites->apply();
        }
    }
    // Cleared on every way out, so that a problem from a dialog that was then cancelled does not
    // linger.
    shown_problem.clear();
    gtk_widget_destroy(dialog);
    // Gives back the reference taken before the loop; it must come after the destroy, which needs
    // the object still alive.
    g_object_unref(dialog);
    return confirmed;
}

}  // namespace platform
