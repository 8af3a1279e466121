#include "system/UpdateCheck.h"

#include <unistd.h>

#include <cstdio>

#include <vector>

#include "common/CAppShared.h"
#include "common/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/PackageOwner.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "platform/services/Minisign.h"
#include "resources/Texts.h"

namespace {

// The value is read into room for 520 bytes: 259 characters and the end.
constexpr std::size_t kInstalledVersionChars = 259;
// The version is read into room for 260 characters.
constexpr std::size_t kVersionBufferChars = 260;

constexpr std::string_view kCommentMiddle = " update version=";
constexpr std::string_view kCommentFile = " file=";

long SecondsSetting(settings::Setting s) {
    int seconds = platform::wtoi(settings::read_setting(s));
    if (seconds <= 0) {
        seconds = platform::wtoi(settings::setting_default(s));
    }
    return seconds;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool HasBlank(std::string_view s) {
    for (char c : s) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            return true;
        }
    }
    return false;
}

// The server's version as the version rule reads the local copy.
std::string LocalServerVersion() {
    return platform::profile_get_string("Update", "Version", "1", kVersionBufferChars,
                                        UpdateFolder() + kUpdateVersionFile);
}

// The pieces of `s` between the separators, empty ones included.
std::vector<std::string> Split(std::string_view s, char separator) {
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t at = s.find(separator);
        pieces.emplace_back(s.substr(0, at));
        if (at == std::string_view::npos) {
            return pieces;
        }
        s.remove_prefix(at + 1);
    }
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    // 127.0.0.0/8, written as the four numbers libcurl itself would connect to.
    std::vector<std::string> parts = Split(host, '.');
    if (parts.size() != 4 || parts[0] != "127") {
        return false;
    }
    for (const std::string& p : parts) {
        if (!AllDigits(p) || p.size() > 3 || platform::wtoi(p) > 255) {
            return false;
        }
    }
    return true;
}

// The hosts an update may be redirected to besides its own.
std::vector<std::string> RedirectHosts() {
    std::string list = settings::read_setting(settings::Setting::UpdateRedirectHosts);
    for (char& c : list) {
        if (c == ',' || c == ';' || c == '\t') {
            c = ' ';
        }
    }
    std::vector<std::string> hosts;
    for (const std::string& h : Split(list, ' ')) {
        if (!h.empty()) {
            hosts.push_back(platform::ascii_lower(h));
        }
    }
    return hosts;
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
    return platform::wtoi(LocalServerVersion()) > platform::wtoi(GetInstalledVersion());
}

std::optional<ReleaseComment> ParseReleaseComment(std::string_view comment) {
    const std::size_t middle = comment.find(kCommentMiddle);
    if (middle == std::string_view::npos || middle == 0) {
        return std::nullopt;
    }
    ReleaseComment parsed;
    parsed.product = std::string(comment.substr(0, middle));
    std::string_view rest = comment.substr(middle + kCommentMiddle.size());
    const std::size_t file = rest.find(kCommentFile);
    if (file == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view version = rest.substr(0, file);
    parsed.file = std::string(rest.substr(file + kCommentFile.size()));
    if (HasBlank(parsed.product) || !AllDigits(version) || parsed.file.empty() ||
        HasBlank(parsed.file)) {
        return std::nullopt;
    }
    parsed.version = platform::wtoi(version);
    return parsed;
}

UpdateKeyState GetUpdateKeyState() {
    const std::string key = settings::read_setting(settings::Setting::UpdatePublicKey);
    if (platform::trim_blanks(key).empty()) {
        return UpdateKeyState::None;
    }
    return platform::parse_minisign_public_key(key) ? UpdateKeyState::Ready
                                                    : UpdateKeyState::Unreadable;
}

bool VerifyReleaseFile(const std::string& path, std::string_view signatureText,
                       const std::string& name, int version) {
    std::string comment;
    if (platform::verify_minisign(path, signatureText,
                                  settings::read_setting(settings::Setting::UpdatePublicKey),
                                  &comment) != platform::SignatureCheck::Good) {
        return false;
    }
    // The key vouches for the comment too: it ties these bytes to one file
    // of one release of this product, so no other file the key ever signed
    // can stand in for it.
    std::optional<ReleaseComment> said = ParseReleaseComment(comment);
    return said && said->product == kReleaseProduct && said->file == name &&
           said->version == version;
}

std::optional<int> VerifiedServerVersion() {
    const std::string local = UpdateFolder() + kUpdateVersionFile;
    std::string signature;
    if (!platform::read_file(local + kUpdateSignatureSuffix, signature,
                             static_cast<std::size_t>(kMaxVersionFileBytes))) {
        return std::nullopt;
    }
    const int version = platform::wtoi(LocalServerVersion());
    if (!VerifyReleaseFile(local, signature, kUpdateVersionFile, version)) {
        return std::nullopt;
    }
    return version;
}

UpdateCheckResult CheckServer(const platform::HttpProgress& versionProgress,
                              const platform::HttpProgress& signatureProgress) {
    UpdateCheckResult result;
    switch (GetUpdateKeyState()) {
        case UpdateKeyState::None:
            result.finding = UpdateFinding::NoKey;
            return result;
        case UpdateKeyState::Unreadable:
            result.finding = UpdateFinding::BadKey;
            return result;
        case UpdateKeyState::Ready:
            break;
    }
    const std::string folder = UpdateFolder();
    if (folder.empty()) {
        return result;
    }
    const std::string local = folder + kUpdateVersionFile;
    const std::string localSignature = local + kUpdateSignatureSuffix;
    platform::delete_file(local);
    platform::delete_file(localSignature);
    const std::string base = settings::read_setting(settings::Setting::UpdateBaseUrl);
    const std::string url = base + kUpdateVersionFile;
    std::optional<int> version;
    if (platform::http_download(url, local, UpdateHttpOptions(false), versionProgress) &&
        platform::http_download(url + kUpdateSignatureSuffix, localSignature,
                                UpdateHttpOptions(false), signatureProgress)) {
        version = VerifiedServerVersion();
    }
    if (!version) {
        // An unsigned or mis-signed version file says nothing: the copy goes,
        // so that nothing reads it later.
        platform::delete_file(local);
        platform::delete_file(localSignature);
        return result;
    }
    result.version = *version;
    result.finding = IsNewerVersionAvailable() ? UpdateFinding::Newer : UpdateFinding::UpToDate;
    return result;
}

bool CheckForUpdate() {
    return CheckServer().finding == UpdateFinding::Newer;
}

InstallKind GetInstallKind() {
    const std::string program = App().m_strProgramFolder + App().m_strProgramName;
    if (platform::installed_by_dpkg(program)) {
        return InstallKind::PackageManager;
    }
    // The package would run with our rights, and it replaces the program.
    if (::geteuid() == 0 || ::getuid() == 0) {
        return InstallKind::Superuser;
    }
    if (!platform::folder_writable(App().m_strProgramFolder)) {
        return InstallKind::ReadOnlyFolder;
    }
    return InstallKind::Replaceable;
}

const char* WhyNotUpdatedHere(InstallKind kind) {
    switch (kind) {
        case InstallKind::PackageManager:
            return resources::text::kUpdateUsePackageManager;
        case InstallKind::Superuser:
            return resources::text::kUpdateNotAsRoot;
        case InstallKind::ReadOnlyFolder:
            return resources::text::kUpdateFolderReadOnly;
        case InstallKind::Replaceable:
            break;
    }
    return nullptr;
}

int CheckForUpdateFromCommandLine() {
    const UpdateCheckResult found = CheckServer();
    switch (found.finding) {
        case UpdateFinding::NoKey:
            std::puts(resources::text::kUpdateNoKey);
            return 1;
        case UpdateFinding::BadKey:
            std::puts(resources::text::kUpdateBadKey);
            return 1;
        case UpdateFinding::CheckFailed:
            std::puts(resources::text::kUpdateCheckFailed);
            return 1;
        case UpdateFinding::UpToDate:
            std::puts(resources::text::kUpToDate);
            return 0;
        case UpdateFinding::Newer:
            break;
    }
    std::puts(resources::text::kNewerVersionFound);
    if (const char* why = WhyNotUpdatedHere(GetInstallKind())) {
        std::puts(why);
    }
    return 0;
}

bool IsUpdateAddressAllowed(const std::string& from, const std::string& to) {
    std::optional<platform::UrlParts> target = platform::parse_url(to);
    std::optional<platform::UrlParts> server =
        platform::parse_url(settings::read_setting(settings::Setting::UpdateBaseUrl));
    if (!target || !server) {
        return false;
    }
    if (target->scheme != "https") {
        // Plain http only on this machine, and never after https.
        std::optional<platform::UrlParts> before = platform::parse_url(from);
        if (!IsLoopbackHost(target->host) ||
            (!from.empty() && (!before || before->scheme != "http"))) {
            return false;
        }
    }
    if (target->host == server->host) {
        return true;
    }
    for (const std::string& host : RedirectHosts()) {
        if (target->host == host) {
            return true;
        }
    }
    return false;
}

std::string UpdateFolder() {
    std::string folder = platform::temp_folder();
    return platform::folder_private(folder) ? folder + "/" : std::string();
}

platform::HttpOptions UpdateHttpOptions(bool package) {
    platform::HttpOptions options;
    options.connect_timeout_ms = SecondsSetting(settings::Setting::UpdateConnectTimeout) * 1000;
    options.total_timeout_ms = SecondsSetting(package ? settings::Setting::UpdateDownloadTimeout
                                                      : settings::Setting::UpdateCheckTimeout) *
                               1000;
    options.max_bytes = package ? kMaxPackageBytes : kMaxVersionFileBytes;
    options.max_redirects = 5;
    // A fresh copy each time, whatever caches lie on the way.
    options.no_cache = true;
    options.accept_address = IsUpdateAddressAllowed;
    options.low_speed_bytes = kUpdateLowSpeedBytes;
    options.low_speed_seconds = SecondsSetting(settings::Setting::UpdateLowSpeedTime);
    options.ca_file = settings::read_setting(settings::Setting::UpdateCaFile);
    return options;
}
