#pragma once
// What the person chose about the pages of a run: whether an ordinary start
// opens the home page or the pages the last run left open. A start after a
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

    bool operator==(const SessionSettings&) const = default;
};

}  // namespace platform
