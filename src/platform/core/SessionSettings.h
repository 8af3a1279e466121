#pragma once
// What the person chose about the pages of a run: whether an ordinary start
// opens the home page or the pages the last run left open, and after how
// long a hidden page sleeps. A start after a
// run that did not end by closing the window brings the pages back either
// way. The values live under HKEY_CURRENT_USER\Software\tarnel\Session in
// the registry store.
#include "platform/core/RegistryStore.h"

namespace platform {

inline constexpr const char* kSessionSettingsKey = "HKEY_CURRENT_USER\\Software\\tarnel\\Session";

class SessionSettings {
  public:
    // What an ordinary start opens; the stored value "StartPages".
    enum class StartPages { HomePage = 0, LastPages = 1 };

    // A missing or unreadable value keeps the default, the home page.
    static SessionSettings load(const RegistryStore& store = RegistryStore::user());
    bool save(RegistryStore& store = RegistryStore::user()) const;

    StartPages start_pages = StartPages::HomePage;
    // Minutes a page stays hidden before it sleeps, one of kSleepChoices (0:
    // never); the stored value "SleepMinutes".
    int sleep_minutes = 10;
    static constexpr int kSleepChoices[] = {0, 5, 10, 30, 60};
    // The idle time in seconds: TARNEL_TAB_SLEEP_SECONDS when the
    // environment sets it (benchmarks and tests), else sleep_minutes; 0 for
    // never.
    int sleep_seconds() const;

    bool operator==(const SessionSettings&) const = default;
};

}  // namespace platform
