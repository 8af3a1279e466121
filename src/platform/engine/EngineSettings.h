#pragma once
// The web engine's main settings as the user chooses them: JavaScript,
// images, pop-ups, cookies and the blocking of ads and trackers. They are values of
// HKEY_CURRENT_USER\Software\tarnel\InternetOptions in the registry store,
// each with a default; one table in the source lists them.
// Every open page shares one engine settings object, so applying them takes
// effect in all pages at once.
#include <array>
#include <cstddef>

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

// The settings dialog ("设置"): shows the stored values and, on "确定",
// stores and applies the new ones. Modal over `owner`'s top level (or over
// nothing when `owner` is null). True when the user confirmed.
bool show_engine_settings_dialog(Window* owner);

}  // namespace platform
