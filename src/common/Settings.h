#pragma once
// The built-in addresses and keys of the browser are settings in the registry
// store (HKEY_CURRENT_USER\Software\tarnel\Settings), each with a default that
// applies until the user or a test sets another value.
#include <string>
#include <string_view>

namespace settings {

enum class Setting {
    HomePage,         // full address; the home button uses its host
    GoogleHost,       // host[:port] of engine 0
    BaiduHost,        // host[:port] of engine 1
    TaobaoHost,       // host[:port] of engine 2
    TaobaoPartnerId,  // partner id passed to engine 2
    UpdateBaseUrl,    // ends in "/update/"
    UpdatePublicKey,  // minisign public key that signs update packages
    // Time-outs of the update downloads, in whole seconds: connecting, the
    // small files (version file, signature) and the package.
    UpdateConnectTimeout,
    UpdateCheckTimeout,
    UpdateDownloadTimeout,
};

inline constexpr std::string_view kSettingsKey = "HKEY_CURRENT_USER\\Software\\tarnel\\Settings";

std::string_view setting_name(Setting s);
std::string_view setting_default(Setting s);
// The stored value, or the built-in default when none is stored.
std::string read_setting(Setting s);
// Writes every setting that has no stored value yet, so users can see and
// change them in the store. Returns false when the store cannot be written.
bool seed_settings();

}  // namespace settings
