#pragma once
// The update check: the server's version file and the signatures that vouch
// for it and for the package, the installed version and the rule that
// compares them, where the update's downloads may go, whether this copy of
// the program may replace itself, and the silent check made at start-up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/Http.h"

// The files on the update server, under the base address (a setting), and
// their local copies in the private temporary folder.
inline constexpr const char* kUpdateVersionFile = "setting.inf";
inline constexpr const char* kUpdatePackageFile = "TarnelUpdate.exe";
// Each file's detached signature lies beside it under this suffix.
inline constexpr const char* kUpdateSignatureSuffix = ".minisig";
// The product a release's trusted comments name.
inline constexpr const char* kReleaseProduct = "tarnel";

// Where the installed version is kept.
inline constexpr const char* kInstalledVersionKey = "HKEY_CURRENT_USER\\Software\\tarnel";
inline constexpr const char* kInstalledVersionValue = "version";

// The largest files the check accepts: the version file and the signatures
// are a few lines, the package a whole program.
inline constexpr std::int64_t kMaxVersionFileBytes = 64 * 1024;
inline constexpr std::int64_t kMaxPackageBytes = std::int64_t{512} * 1024 * 1024;
// An update download slower than this many bytes a second for the
// UpdateLowSpeedTime setting's seconds fails.
inline constexpr long kUpdateLowSpeedBytes = 1024;

// The registry value "version", or "" when the key or the value is missing.
std::string GetInstalledVersion();
bool SetInstalledVersion(const std::string& version);

// True when the local copy of the version file names a version greater than
// the installed one, compared as integers the way _wtoi reads them; a file
// without the key names version 1. It reads the copy alone: the check
// verifies the copy's signature first.
bool IsNewerVersionAvailable();

// What a release file's trusted comment says, in exactly the form
// "<product> update version=<N> file=<name>": N decimal digits (read with
// the version rule's clamp), the name without blanks. Nothing for any other
// text.
struct ReleaseComment {
    std::string product;
    int version = 0;
    std::string file;
};
std::optional<ReleaseComment> ParseReleaseComment(std::string_view comment);

// Whether the update key is usable: none set (the build carries none and
// the store holds none), one that cannot be read, or one to check with.
enum class UpdateKeyState { None, Unreadable, Ready };
UpdateKeyState GetUpdateKeyState();

// Checks a downloaded release file against its signature text: made by the
// update key over these bytes, its trusted comment naming this product,
// `name` and `version`. False for anything else.
bool VerifyReleaseFile(const std::string& path, std::string_view signatureText,
                       const std::string& name, int version);

// The version the local copy of the version file names, when the local copy
// of its signature vouches for it: signed by the update key, for this
// product and this file, and for that very version. Nothing otherwise.
std::optional<int> VerifiedServerVersion();

// What the check found on the server.
enum class UpdateFinding {
    NoKey,        // no update key: nothing was fetched
    BadKey,       // the key set cannot be read: nothing was fetched
    CheckFailed,  // a download failed, or the version file is not vouched for
    UpToDate,
    Newer,
};
struct UpdateCheckResult {
    UpdateFinding finding = UpdateFinding::CheckFailed;
    int version = 0;  // the server's signed version, once known
};

// Fetches the version file and its signature afresh, verifies one with the
// other and compares the version with the installed one. The progress
// functions see the two downloads and can stop them.
UpdateCheckResult CheckServer(const platform::HttpProgress& versionProgress = {},
                              const platform::HttpProgress& signatureProgress = {});

// Downloads the version file afresh, without a window, and says whether it
// is vouched for and names a newer version. False when a download fails.
bool CheckForUpdate();

// How this copy of the program may be updated: by downloading and starting
// the package, or not, because the package manager installed it (it
// updates it), because it runs as the superuser (no update runs as root),
// or because its folder cannot be written by this user.
enum class InstallKind { Replaceable, PackageManager, Superuser, ReadOnlyFolder };
InstallKind GetInstallKind();
// The text that says why a copy of this kind is not updated here, or
// nullptr when it may be.
const char* WhyNotUpdatedHere(InstallKind kind);

// "tarnel --check-update": checks the server as the update dialog does,
// prints what the dialog would say, and downloads and starts nothing. The
// exit status is 0 when the check was made, 1 when it could not be.
int CheckForUpdateFromCommandLine();

// Whether an update download may go from `from` ("" for the first request)
// to `to`: https, or plain http to a loopback address from the first
// request or from plain http (never from https down to http); on the update
// server's host, or on one the UpdateRedirectHosts setting lists.
bool IsUpdateAddressAllowed(const std::string& from, const std::string& to);

// The private temporary folder the update's files go to, with a trailing
// "/", or "" when it is missing or other users could change what it holds.
std::string UpdateFolder();

// Download settings: the small files or the package, with the time-outs of
// the registry store's settings and the address rule above.
platform::HttpOptions UpdateHttpOptions(bool package);
