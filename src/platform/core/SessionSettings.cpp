#include "platform/core/SessionSettings.h"

namespace platform {

SessionSettings SessionSettings::load(const RegistryStore& store) {
    SessionSettings settings;
    if (store.get_value(kSessionSettingsKey, "StartPages") == std::optional<std::string>("1")) {
        settings.start_pages = StartPages::LastPages;
    }
    return settings;
}

bool SessionSettings::save(RegistryStore& store) const {
    return store.set_value(kSessionSettingsKey, "StartPages",
                           start_pages == StartPages::LastPages ? "1" : "0");
}

}  // namespace platform
