#pragma once
// What another browser of this user keeps that a person moving in brings
// along: the profiles found in the home folder, and their bookmarks and
// visits read from their own files, never changed. Chromium and Google
// Chrome keep bookmarks in a JSON file ("Bookmarks") and visits in a
// database ("History"), Firefox both in "places.sqlite"; GNOME Web keeps
// visits in
// "ephy-history.db". A database is read from a copy, so a browser that runs
// and holds it is neither waited for nor disturbed. Only files that are the
// profile's own are read: a symbolic link is never followed out of it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class BrowserKind { Chromium, Chrome, Firefox, GnomeWeb };

struct BrowserProfile {
    BrowserKind kind;
    std::string name;    // the profile's folder name ("Default", "abcd.default-release")
    std::string folder;  // its folder, without a trailing "/"
    bool has_bookmarks = false;
    bool has_history = false;
};

struct ImportedRecord {
    std::string title;
    std::string url;
    std::int64_t time = 0;  // a visit's time (seconds since 1970); 0 for a bookmark

    bool operator==(const ImportedRecord&) const = default;
};

// Limits on what is read: a bookmark file's size and nesting, and how many
// records a profile gives.
inline constexpr std::size_t kMaxBookmarkFileBytes = 16 * 1024 * 1024;
inline constexpr int kMaxBookmarkDepth = 64;
inline constexpr std::size_t kMaxImportedRecords = 100000;

// The profiles under `home` (the home folder), in a fixed order: Chromium,
// Google Chrome, Firefox, GNOME Web, each browser's by folder name.
std::vector<BrowserProfile> find_browser_profiles(const std::string& home);

// The bookmarks of a profile, in the browser's order (folders walked depth
// first), or nothing when its file cannot be read as that browser writes
// it (missing, damaged, too large, nested too deep, of a schema not known).
std::optional<std::vector<ImportedRecord>> read_profile_bookmarks(const BrowserProfile& profile);
// Its visits, newest first, the same way.
std::optional<std::vector<ImportedRecord>> read_profile_history(const BrowserProfile& profile);

// The parsers by themselves, for their tests and fuzz targets: a Chromium
// "Bookmarks" file's text, and a database file of either browser (read from
// a copy of it and of its write-ahead log).
std::optional<std::vector<ImportedRecord>> parse_chromium_bookmarks(const std::string& json);
std::optional<std::vector<ImportedRecord>> read_firefox_bookmarks(const std::string& places);
std::optional<std::vector<ImportedRecord>> read_firefox_history(const std::string& places);
std::optional<std::vector<ImportedRecord>> read_chromium_history(const std::string& database);
std::optional<std::vector<ImportedRecord>> read_gnome_web_history(const std::string& database);

}  // namespace platform
