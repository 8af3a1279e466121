#pragma once
// The update check: the server's version file, the installed version and the
// rule that compares them, and the silent check made at start-up.
#include <cstdint>
#include <string>

#include "platform/services/Http.h"

// The files on the update server, under the base address (a setting), and
// their local copies in the private temporary folder.
inline constexpr const char* kUpdateVersionFile = "setting.inf";
inline constexpr const char* kUpdatePackageFile = "TarnelUpdate.exe";
// The package's detached signature lies beside it under this suffix.
inline constexpr const char* kUpdateSignatureSuffix = ".minisig";

// Where the installed version is kept.
inline constexpr const char* kInstalledVersionKey = "HKEY_CURRENT_USER\\Software\\tarnel";
inline constexpr const char* kInstalledVersionValue = "version";

// The largest files the check accepts: the version file and the signature
// are a few lines, the package a whole program.
inline constexpr std::int64_t kMaxVersionFileBytes = 64 * 1024;
inline constexpr std::int64_t kMaxPackageBytes = std::int64_t{512} * 1024 * 1024;

// The registry value "version", or "" when the key or the value is missing.
std::string GetInstalledVersion();
bool SetInstalledVersion(const std::string& version);

// True when the local copy of the version file names a version greater than
// the installed one, compared as integers the way _wtoi reads them; a file
// without the key names version 1. A program whose folder this user cannot
// write to is never offered an update: the package manager that put it
// there updates it.
bool IsNewerVersionAvailable();

// Downloads the version file afresh, without a window, and asks
// IsNewerVersionAvailable. False when the download fails.
bool CheckForUpdate();

// The private temporary folder the update's files go to, with a trailing
// "/", or "" when it is missing or other users could change what it holds.
std::string UpdateFolder();

// Download settings: the small files or the package, with the time-outs of
// the registry store's settings.
platform::HttpOptions UpdateHttpOptions(bool package);
