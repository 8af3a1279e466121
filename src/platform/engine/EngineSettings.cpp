#include "platform/engine/EngineSettings.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/core/SessionSettings.h"
#include "platform/engine/WebBrowser.h"
#include "platform/window/WindowNative.h"
#include "resources/Texts.h"

namespace platform {
namespace {

struct SettingInfo {
    EngineSetting setting;
    const char* value_name;
    int default_value;
    int max_value;
};

constexpr SettingInfo kSettings[kEngineSettingCount] = {
    {EngineSetting::JavaScript, "JavaScript", 1, 1},
    {EngineSetting::Images, "Images", 1, 1},
    {EngineSetting::PopUps, "PopUps", 0, 1},
    {EngineSetting::Cookies, "Cookies", static_cast<int>(CookiePolicy::NoThirdParty),
     static_cast<int>(CookiePolicy::None)},
    {EngineSetting::ContentBlocking, "ContentBlocking", 1, 1},
};

const SettingInfo& info(EngineSetting s) {
    return kSettings[static_cast<std::size_t>(s)];
}

// Only plain decimal digits within the setting's range count; anything else
// in the file (an empty value, "yes", "-1") leaves the default.
bool parse_value(const std::string& text, int max_value, int& value) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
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

EngineSettings::EngineSettings() {
    for (const auto& s : kSettings) {
        values_[static_cast<std::size_t>(s.setting)] = s.default_value;
    }
}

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

bool EngineSettings::save(RegistryStore& store) const {
    bool ok = true;
    for (const auto& s : kSettings) {
        ok = store.set_value(kInternetOptionsKey, s.value_name, std::to_string(get(s.setting))) &&
             ok;
    }
    return ok;
}

void EngineSettings::set(EngineSetting s, int value) {
    values_[static_cast<std::size_t>(s)] = std::clamp(value, 0, info(s).max_value);
}

const char* EngineSettings::value_name(EngineSetting s) {
    return info(s).value_name;
}

int EngineSettings::default_value(EngineSetting s) {
    return info(s).default_value;
}

bool change_engine_settings(const EngineSettings& settings) {
    bool saved = settings.save();
    WebBrowser::apply_settings(settings);
    return saved;
}

bool show_engine_settings_dialog(Window* owner) {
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
    gtk_container_add(GTK_CONTAINER(area), rows);

    EngineSettings settings = EngineSettings::load();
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
    gtk_combo_box_set_active(GTK_COMBO_BOX(cookies), settings.get(EngineSetting::Cookies));
    gtk_box_pack_start(GTK_BOX(cookie_row), cookies, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), cookie_row, FALSE, FALSE, 0);

    // What a start opens is the browser's, not the engine's: a group of its
    // own under a separator.
    gtk_box_pack_start(GTK_BOX(rows), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE,
                       0);
    SessionSettings session = SessionSettings::load();
    GtkWidget* start_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(start_row), gtk_label_new(resources::text::kStartPagesLabel), FALSE,
                       FALSE, 0);
    GtkWidget* start = gtk_combo_box_text_new();
    gtk_widget_set_name(start, "start-pages");
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(start), resources::text::kStartHomePage);
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(start), resources::text::kStartLastPages);
    gtk_combo_box_set_active(GTK_COMBO_BOX(start), static_cast<int>(session.start_pages));
    gtk_box_pack_start(GTK_BOX(start_row), start, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(rows), start_row, FALSE, FALSE, 0);
    GtkWidget* sleep_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(sleep_row), gtk_label_new(resources::text::kSleepLabel), FALSE,
                       FALSE, 0);
    GtkWidget* sleep = gtk_combo_box_text_new();
    gtk_widget_set_name(sleep, "sleep-minutes");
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

    // Held so the dialog can still be taken down here when its owner went
    // away while it ran.
    g_object_ref(dialog);
    bool confirmed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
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
        if (chosen >= 0 && chosen < static_cast<int>(std::size(SessionSettings::kSleepChoices))) {
            session.sleep_minutes = SessionSettings::kSleepChoices[chosen];
        }
        session.save();
    }
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return confirmed;
}

}  // namespace platform
