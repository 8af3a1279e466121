#include "system/UpdateCheck.h"

#include "common/CAppShared.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"

namespace {

// The value is read into room for 520 bytes: 259 characters and the end.
constexpr std::size_t kInstalledVersionChars = 259;
// The version is read into room for 260 characters.
constexpr std::size_t kVersionBufferChars = 260;

long SecondsSetting(settings::Setting s) {
    int seconds = platform::wtoi(settings::read_setting(s));
    if (seconds <= 0) {
        seconds = platform::wtoi(settings::setting_default(s));
    }
    return static_cast<long>(seconds) * 1000;
}

}  // namespace

std::string GetInstalledVersion() {
    auto value =
        platform::RegistryStore::user().get_value(kInstalledVersionKey, kInstalledVersionValue);
    return value ? platform::utf8_truncate(*value, kInstalledVersionChars) : std::string();
}

bool SetInstalledVersion(const std::string& version) {
    return platform::RegistryStore::user().set_value(kInstalledVersionKey, kInstalledVersionValue,
                                                     version);
}

bool IsNewerVersionAvailable() {
    if (!platform::folder_writable(App().m_strProgramFolder)) {
        return false;
    }
    std::string server = platform::profile_get_string("Update", "Version", "1", kVersionBufferChars,
                                                      UpdateFolder() + kUpdateVersionFile);
    return platform::wtoi(server) > platform::wtoi(GetInstalledVersion());
}

bool CheckForUpdate() {
    const std::string folder = UpdateFolder();
    if (folder.empty()) {
        return false;
    }
    const std::string local = folder + kUpdateVersionFile;
    platform::delete_file(local);
    const std::string base = settings::read_setting(settings::Setting::UpdateBaseUrl);
    if (!platform::http_download(base + kUpdateVersionFile, local, UpdateHttpOptions(false))) {
        return false;
    }
    return IsNewerVersionAvailable();
}

std::string UpdateFolder() {
    std::string folder = platform::temp_folder();
    return platform::folder_private(folder) ? folder + "/" : std::string();
}

platform::HttpOptions UpdateHttpOptions(bool package) {
    platform::HttpOptions options;
    options.connect_timeout_ms = SecondsSetting(settings::Setting::UpdateConnectTimeout);
    options.total_timeout_ms = SecondsSetting(package ? settings::Setting::UpdateDownloadTimeout
                                                      : settings::Setting::UpdateCheckTimeout);
    options.max_bytes = package ? kMaxPackageBytes : kMaxVersionFileBytes;
    options.max_redirects = 5;
    // A fresh copy each time, whatever caches lie on the way.
    options.no_cache = true;
    return options;
}
