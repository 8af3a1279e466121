#include "common/Settings.h"

#include <utility>
#include <vector>

#include "platform/core/RegistryStore.h"

namespace settings {
namespace {

struct SettingInfo {
    Setting setting;
    std::string_view name;
    std::string_view fallback;
};

// The public key of the update channel is filled in when update packages are
// first signed; until then no package can pass the check.
constexpr SettingInfo kSettings[] = {
    {Setting::HomePage, "HomePage", "https://www.hao123.com/"},
    {Setting::GoogleHost, "GoogleHost", "www.google.com"},
    {Setting::BaiduHost, "BaiduHost", "www.baidu.com"},
    {Setting::TaobaoHost, "TaobaoHost", "s.taobao.com"},
    {Setting::TaobaoPartnerId, "TaobaoPartnerId", "tarnel"},
    {Setting::UpdateBaseUrl, "UpdateBaseUrl", "https://update.tarnel.example.org/update/"},
    {Setting::UpdatePublicKey, "UpdatePublicKey", ""},
    // A package of a few hundred megabytes must get through a slow link.
    {Setting::UpdateConnectTimeout, "UpdateConnectTimeout", "30"},
    {Setting::UpdateCheckTimeout, "UpdateCheckTimeout", "60"},
    {Setting::UpdateDownloadTimeout, "UpdateDownloadTimeout", "3600"},
};

const SettingInfo& info(Setting s) {
    for (const auto& i : kSettings) {
        if (i.setting == s) {
            return i;
        }
    }
    return kSettings[0];
}

}  // namespace

std::string_view setting_name(Setting s) {
    return info(s).name;
}
std::string_view setting_default(Setting s) {
    return info(s).fallback;
}

std::string read_setting(Setting s) {
    auto v = platform::RegistryStore::user().get_value(kSettingsKey, info(s).name);
    return v ? *v : std::string(info(s).fallback);
}

bool seed_settings() {
    // One write for all of them: each replacement rewrites the whole store.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& i : kSettings) {
        values.emplace_back(i.name, i.fallback);
    }
    return platform::RegistryStore::user().set_missing_values(kSettingsKey, values);
}

}  // namespace settings
