#pragma once
// The web engine's main settings as the user chooses them: JavaScript,
// images, pop-ups, cookies and the blocking of ads and trackers. They are values of
// HKEY_CURRENT_USER\Software\tarnel\InternetOptions in the registry store,
// each with a default; one table in the source lists them.
// Every open page shares one engine settings object, so applying them takes
// effect in all pages at once.
#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/RegistryStore.h"

namespace platform {

class Window;

inline constexpr const char* kInternetOptionsKey =
    "HKEY_CURRENT_USER\\Software\\tarnel\\InternetOptions";

// The script-debugger switch, which start-up sets to "yes". It stopped the
// old control's script-error prompts; the engine shows none, and its
// developer tools stay on whatever the switch says.
inline constexpr const char* kScriptDebuggerKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr const char* kScriptDebuggerValue = "Disable Script Debugger";

enum class EngineSetting { JavaScript, Images, PopUps, Cookies, ContentBlocking };
inline constexpr std::size_t kEngineSettingCount = 5;

// The value of EngineSetting::Cookies.
enum class CookiePolicy { AcceptAll = 0, NoThirdParty = 1, None = 2 };

class EngineSettings {
  public:
    // The defaults: JavaScript on, images on, pop-ups off (a script may open
    // a window only when the user clicked), third-party cookies refused, ads
    // and trackers blocked.
    EngineSettings();

    // Stored values; a missing or unreadable value keeps its default.
    static EngineSettings load(const RegistryStore& store = RegistryStore::user());
    bool save(RegistryStore& store = RegistryStore::user()) const;

    // Switches are 0 or 1; Cookies holds a CookiePolicy. set() clamps a
    // value into its range.
    int get(EngineSetting s) const { return values_[static_cast<std::size_t>(s)]; }
    void set(EngineSetting s, int value);

    bool javascript() const { return get(EngineSetting::JavaScript) != 0; }
    bool images() const { return get(EngineSetting::Images) != 0; }
    bool popups() const { return get(EngineSetting::PopUps) != 0; }
    CookiePolicy cookies() const { return static_cast<CookiePolicy>(get(EngineSetting::Cookies)); }
    bool content_blocking() const { return get(EngineSetting::ContentBlocking) != 0; }

    // The setting's value name in the store ("JavaScript", …) and default.
    static const char* value_name(EngineSetting s);
    static int default_value(EngineSetting s);

    bool operator==(const EngineSettings&) const = default;

  private:
    std::array<int, kEngineSettingCount> values_{};
};

// Stores the settings for this user and applies them to every open page.
bool change_engine_settings(const EngineSettings& settings);

// What the settings dialog's page "常规" shows and gives back: the home page,
// what a start opens, where downloads go ("" for the desktop's download
// folder) and whether the save chooser asks each time.
struct GeneralSettings {
    std::string home_page;
    std::string download_folder;
    bool ask_download_folder = true;
    // The zoom pages start at, in percent: one of kZoomChoices.
    int default_zoom = 100;

    bool operator==(const GeneralSettings&) const = default;
};
// The default zooms the page "常规" offers, in percent.
inline constexpr int kZoomChoices[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200};

// Checks, and may tidy, what the person typed on "常规" when they confirm:
// "" when it can be stored, else what the dialog tells them (it then stays
// open).
using GeneralSettingsCheck = std::function<std::string(GeneralSettings&)>;

// The settings dialog ("设置"): shows the stored values and, on "确定",
// stores and applies the new ones. Modal over `owner`'s top level (or over
// nothing when `owner` is null). True when the user confirmed. With
// `general`, the dialog has two pages, "常规" (filled from it, and where the
// home page takes the focus) and "高级" (the engine's switches); on "确定"
// `general` holds what the person chose, once `check` passed it, for the
// caller to store.
bool show_engine_settings_dialog(Window* owner, GeneralSettings* general = nullptr,
                                 const GeneralSettingsCheck& check = {});
// What the open dialog's page "常规" says cannot be stored ("" for nothing).
// For tests.
std::string settings_dialog_problem();

}  // namespace platform
