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
    UpdatePublicKey,  // minisign public key that signs the update's files
    // Time-outs of the update downloads, in whole seconds: connecting, the
    // small files (version file, signature) and the package.
    UpdateConnectTimeout,
    UpdateCheckTimeout,
    UpdateDownloadTimeout,
    // Seconds an update download may go on below 1 KiB a second.
    UpdateLowSpeedTime,
    // Other hosts the update server may redirect to, separated by blanks,
    // commas or semicolons.
    UpdateRedirectHosts,
    // A file of CA certificates trusted for the update instead of the
    // system's (a private mirror's); empty uses the system's.
    UpdateCaFile,
    // Where downloads go ("" for the desktop's download folder), and whether
    // the save chooser asks each time ("1") or a download goes there at once.
    DownloadFolder,
    AskDownloadFolder,
    // The zoom pages start at, in percent of their own size.
    DefaultZoom,
};

inline constexpr std::string_view kSettingsKey = "HKEY_CURRENT_USER\\Software\\tarnel\\Settings";

std::string_view setting_name(Setting s);
std::string_view setting_default(Setting s);
// The stored value, or the built-in default when none is stored. The update
// key's default is the one this build carries, and an empty stored key
// counts as none.
std::string read_setting(Setting s);
// Writes every setting that has no stored value yet, so users can see and
// change them in the store; the update key is never written, so that a key
// a later release carries reaches this profile, and an empty one an
// earlier version wrote is removed. Returns false when the store cannot be
// written.
bool seed_settings();
// Stores a value the person chose (the settings dialog); false when the
// store cannot be written.
bool write_setting(Setting s, std::string_view value);

}  // namespace settings
