/*
 * Loads and saves the two session choices as text values under one registry key, and turns the
 * sleep choice into seconds. Each value is read by itself: one that is missing or malformed keeps
 * its default and leaves the other alone.
 */
#include "platform/core/SessionSettings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace platform {

SessionSettings SessionSettings::load(const RegistryStore& store) {
    SessionSettings settings;
    if (store.get_value(kSessionSettingsKey, "StartPages") == std::optional<std::string>("1")) {
        settings.start_pages = StartPages::LastPages;
    }
    // Only one of the choices counts; anything else keeps the default.
    if (auto stored = store.get_value(kSessionSettingsKey, "SleepMinutes")) {
        int minutes = -1;
        const char* end = stored->data() + stored->size();
        auto [ptr, ec] = std::from_chars(stored->data(), end, minutes);
        // The whole text must be the number: "10" passes, "10 " stops short of its end, and "7" is
        // not among the choices.
        if (ec == std::errc() && ptr == end &&
            std::find(std::begin(kSleepChoices), std::end(kSleepChoices), minutes) !=
                std::end(kSleepChoices)) {
            settings.sleep_minutes = minutes;
        }
    }
    return settings;
}

bool SessionSettings::save(RegistryStore& store) const {
    // Kept in a variable so that a failure here does not stop the second value from being written.
    const bool start = store.set_value(kSessionSettingsKey, "StartPages",
                                       start_pages == StartPages::LastPages ? "1" : "0");
    return store.set_value(kSessionSettingsKey, "SleepMinutes", std::to_string(sleep_minutes)) &&
           start;
}

int SessionSettings::sleep_seconds() const {
    if (const char* env = std::getenv("TARNEL_TAB_SLEEP_SECONDS"); env && *env) {
        int seconds = -1;
        const char* end = env + std::strlen(env);
        auto [ptr, ec] = std::from_chars(env, end, seconds);
        // "90" gives 90 and "0" gives never, while "90s" or "-1" falls through to the stored
        // minutes.
        if (ec == std::errc() && ptr == end && seconds >= 0) {
            return seconds;
        }
    }
    return sleep_minutes * 60;
}

}  // namespace platform
