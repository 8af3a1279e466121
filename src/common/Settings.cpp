#include "common/Settings.h"

#include <utility>
#include <vector>

#include "platform/core/RegistryStore.h"

namespace settings {
namespace {

#ifndef TARNEL_UPDATE_PUBLIC_KEY
#error "TARNEL_UPDATE_PUBLIC_KEY must be defined by the build (it may be empty)"
#endif

struct SettingInfo {
    Setting setting;
    std::string_view name;
    std::string_view fallback;
    // Written into the store at the first start, for the user to see.
    bool seeded = true;
};

// The public key of the update channel is the build's (a release carries
// the key its files are signed with); without one no update is offered.
constexpr SettingInfo kSettings[] = {
    {Setting::HomePage, "HomePage", "https://www.hao123.com/"},
    {Setting::GoogleHost, "GoogleHost", "www.google.com"},
    {Setting::BaiduHost, "BaiduHost", "www.baidu.com"},
    {Setting::TaobaoHost, "TaobaoHost", "s.taobao.com"},
    {Setting::TaobaoPartnerId, "TaobaoPartnerId", "tarnel"},
    {Setting::UpdateBaseUrl, "UpdateBaseUrl", "https://update.tarnel.example.org/update/"},
    {Setting::UpdatePublicKey, "UpdatePublicKey", TARNEL_UPDATE_PUBLIC_KEY, false},
    // A package of a few hundred megabytes must get through a slow link.
    {Setting::UpdateConnectTimeout, "UpdateConnectTimeout", "30"},
    {Setting::UpdateCheckTimeout, "UpdateCheckTimeout", "60"},
    {Setting::UpdateDownloadTimeout, "UpdateDownloadTimeout", "3600"},
    // A server that trickles must not hold the dialog for the whole hour.
    {Setting::UpdateLowSpeedTime, "UpdateLowSpeedTime", "30"},
    {Setting::UpdateRedirectHosts, "UpdateRedirectHosts", ""},
    {Setting::UpdateCaFile, "UpdateCaFile", ""},
    {Setting::DownloadFolder, "DownloadFolder", ""},
    {Setting::AskDownloadFolder, "AskDownloadFolder", "1"},
    {Setting::DefaultZoom, "DefaultZoom", "100"},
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
    if (v && v->empty() && !info(s).seeded) {
        return std::string(info(s).fallback);
    }
    return v ? *v : std::string(info(s).fallback);
}

bool seed_settings() {
    platform::RegistryStore& store = platform::RegistryStore::user();
    bool ok = true;
    // One write for all the missing ones: each replacement rewrites the whole
    // store.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& i : kSettings) {
        if (i.seeded) {
            values.emplace_back(i.name, i.fallback);
            continue;
        }
        auto stored = store.get_value(kSettingsKey, i.name);
        if (stored && stored->empty()) {
            ok = store.delete_value(kSettingsKey, i.name) && ok;
        }
    }
    return store.set_missing_values(kSettingsKey, values) && ok;
}

bool write_setting(Setting s, std::string_view value) {
    return platform::RegistryStore::user().set_value(kSettingsKey, info(s).name, value);
}

}  // namespace settings
