/*
 * Finds the profiles other browsers keep under a home folder and reads their bookmarks and history
 * into one common list of records. A search first reports each profile with the files it holds;
 * the two profile readers at the end then pick the file and the reader by the browser's kind.
 * Chromium's bookmarks are JSON, checked for size and nesting and then walked as a tree, while the
 * rest are SQL queries run on a temporary copy of the database. Throughout, an empty optional
 * means that the data could not be read, and an empty list that it was read and held nothing. No
 * state is kept between calls.
 */
#include "platform/services/BrowserImport.h"

#include <json-glib/json-glib.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"

namespace platform {
namespace {

// A file of the profile itself: a regular file, not a link that may lead
// anywhere.
bool own_file(const std::string& path) {
    // lstat describes a link itself where stat would follow it. A path that does not exist fails
    // the call and so counts as no file.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folders right inside `folder` that are folders themselves (never a
// link to one), by name.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::vector<std::string> names;
    // A folder that cannot be listed gives the same empty result as one without subfolders, so a
    // browser that was never installed simply adds no profiles.
    if (!list_folder(folder, entries)) {
        return names;
    }
    for (const FolderEntry& e : entries) {
        if (e.kind == FolderEntry::Kind::Folder && !e.name.empty() && e.name.front() != '.') {
            names.push_back(e.name);
        }
    }
    // Sorted so that the profiles come in the same order whatever order the folder is listed in.
    std::sort(names.begin(), names.end());
    return names;
}

// The most deeply nested bracket of a JSON text, strings skipped; a cheap
// bound checked before the parser, whose descent would follow any depth.
int json_depth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // The escaped character is stepped over, so the quote in "a\"[" does not end the
                // string and the bracket after it is not counted.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            // The depth is raised before it is compared: {"a":[{}]} gives 3.
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Null when the member is missing or is anything but a string, so a number or an object in its
// place is never read as text. The text belongs to the node and lasts only as long as the parser's
// tree; callers copy what they keep.
const char* member_text(JsonObject* object, const char* name) {
    JsonNode* node = json_object_get_member(object, name);
    if (!node || JSON_NODE_TYPE(node) != JSON_NODE_VALUE ||
        json_node_get_value_type(node) != G_TYPE_STRING) {
        return nullptr;
    }
    return json_node_get_string(node);
}

// One node of the bookmark tree: a "url" entry, or a "folder" whose children
// are walked in order. False when the tree is not as Chromium writes it.
bool walk_chromium(JsonNode* node, int depth, std::vector<ImportedRecord>& out) {
    // The depth is tested before the node is looked into, which bounds the recursion by itself; a
    // root folder is at depth 0.
    if (depth > kMaxBookmarkDepth || !JSON_NODE_HOLDS_OBJECT(node)) {
        return false;
    }
    JsonObject* object = json_node_get_object(node);
    const char* type = member_text(object, "type");
    if (type && std::string_view(type) == "url") {
        const char* url = member_text(object, "url");
        const char* name = member_text(object, "name");
        // An entry without an address, or one past the record limit, is left out without failing
        // the walk, so the rest of the tree is still checked. A missing name becomes an empty
        // title, and the time is 0.
        if (url && out.size() < kMaxImportedRecords) {
            out.push_back(ImportedRecord{name ? name : "", url, 0});
        }
        return true;
    }
    JsonNode* children = json_object_get_member(object, "children");
    if (!children) {
        // A node without children passes as an empty folder, or when it has no type in text; any
        // other type refuses the tree.
        return type == nullptr || std::string_view(type) == "folder";
    }
    if (!JSON_NODE_HOLDS_ARRAY(children)) {
        return false;
    }
    JsonArray* array = json_node_get_array(children);
    const guint n = json_array_get_length(array);
    for (guint i = 0; i < n; ++i) {
        // One bad node ends the whole walk. Records gathered before it stay in `out`, and the
        // caller drops them.
        if (!walk_chromium(json_array_get_element(array, i), depth + 1, out)) {
            return false;
        }
    }
    return true;
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// SQL NULL, such as the title of a page that has none, becomes an empty string. The text is copied
// at once because SQLite's pointer holds only until the statement's next step.
std::string column_text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? utf8_sanitize(text) : std::string();
}

// A private copy of a database and of its write-ahead log, removed with this
// object: the browser that owns the file may hold it, and its data may
// still be in the log.
class DatabaseCopy {
  public:
    // `path_` is set only as the last step, so an empty path tells the caller that some step
    // failed. `folder_` is set as soon as the folder exists, so that the destructor also removes a
    // half-made copy.
    explicit DatabaseCopy(const std::string& source) {
        if (!own_file(source)) {
            return;
        }
        std::string pattern = temp_folder() + "/import-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place and makes the folder open to its
        // owner only.
        if (!::mkdtemp(pattern.data())) {
            return;
        }
        folder_ = pattern;
        const std::string copy = folder_ + "/copy.sqlite";
        std::error_code error;
        if (!std::filesystem::copy_file(source, copy, error)) {
            return;
        }
        // SQLite looks for the log under the database's own name with "-wal" added, so the log's
        // copy is named after the copied database. Having no log is fine; a log that is there but
        // cannot be copied fails the whole copy, since its newer data would be missing.
        if (own_file(source + "-wal")) {
            std::filesystem::copy_file(source + "-wal", copy + "-wal", error);
            if (error) {
                return;
            }
        }
        path_ = copy;
    }
    ~DatabaseCopy() {
        if (!folder_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder_, error);
        }
    }
    // Two objects holding one folder would each remove it, the first while the other still uses
    // it.
    DatabaseCopy(const DatabaseCopy&) = delete;
    DatabaseCopy& operator=(const DatabaseCopy&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string folder_;
    std::string path_;
};

// Runs `sql` on a copy of `database` and hands each row to `row`; nothing
// when the file cannot be copied or opened, or the query fails (another
// schema, a damaged file).
template <typename Row>
std::optional<std::vector<ImportedRecord>> query_copy(const std::string& database, const char* sql,
                                                      Row&& row) {
    // Declared first and so destroyed last: the statement is finalized and the database closed
    // before the folder is removed.
    DatabaseCopy copy(database);
    if (copy.path().empty()) {
        return std::nullopt;
    }
    sqlite3* raw = nullptr;
    // Opened for writing because SQLite may have to recover the log and make its index file beside
    // it; this touches only the copy. Without the create flag a missing file is an error, not a
    // new empty database.
    const int rc = sqlite3_open_v2(copy.path().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, as SQLite usually hands back a handle even when opening
    // fails, and that handle must be closed too.
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::unique_ptr<sqlite3_stmt, StatementCloser> statement(stmt);
    std::vector<ImportedRecord> out;
    int step = SQLITE_ROW;
    // The limit is tested before the next step, so a full list leaves `step` at SQLITE_ROW and
    // passes the check below as a success. An error midway discards the rows already read.
    while (out.size() < kMaxImportedRecords && (step = sqlite3_step(stmt)) == SQLITE_ROW) {
        row(stmt, out);
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        return std::nullopt;
    }
    return out;
}

// A visit time as either browser stores it: microseconds since 1970, or
// seconds in an older file.
std::int64_t visit_seconds(std::int64_t stored) {
    // 1'700'000'000'000'000 is over the bound and becomes 1'700'000'000; 1'700'000'000 is under it
    // and stays. The bound lies beyond the year 5000 if read as seconds, and about 28 hours into
    // 1970 if read as microseconds, so real visits fall clearly on one side.
    return stored > 100'000'000'000LL ? stored / 1'000'000 : stored;
}

}  // namespace

std::vector<BrowserProfile> find_browser_profiles(const std::string& home) {
    std::vector<BrowserProfile> found;
    const struct {
        BrowserKind kind;
        const char* folder;
    } chromium_like[] = {{BrowserKind::Chromium, "/.config/chromium"},
                         {BrowserKind::Chrome, "/.config/google-chrome"}};
    for (const auto& browser : chromium_like) {
        const std::string base = home + browser.folder;
        for (const std::string& name : subfolders(base)) {
            const std::string folder = base + "/" + name;
            const bool bookmarks = own_file(folder + "/Bookmarks");
            const bool history = own_file(folder + "/History");
            // A subfolder with neither file is not a profile; with only one of them it is still
            // listed, its flags telling which.
            if (bookmarks || history) {
                found.push_back(BrowserProfile{browser.kind, name, folder, bookmarks, history});
            }
        }
    }
    const std::string firefox = home + "/.mozilla/firefox";
    for (const std::string& name : subfolders(firefox)) {
        const std::string folder = firefox + "/" + name;
        if (own_file(folder + "/places.sqlite")) {
            // One database holds both bookmarks and history here, so its presence sets both flags.
            found.push_back(BrowserProfile{BrowserKind::Firefox, name, folder, true, true});
        }
    }
    const std::string epiphany = home + "/.local/share/epiphany";
    if (own_file(epiphany + "/ephy-history.db")) {
        found.push_back(BrowserProfile{BrowserKind::GnomeWeb, "epiphany", epiphany, false, true});
    }
    return found;
}

std::optional<std::vector<ImportedRecord>> parse_chromium_bookmarks(const std::string& json) {
    // Each folder is an object and an array deep; the roots lie three down.
    if (json.size() > kMaxBookmarkFileBytes || json_depth(json) > 2 * kMaxBookmarkDepth + 4) {
        return std::nullopt;
    }
    JsonParser* parser = json_parser_new();
    // Frees the parser on every return, and with it the whole tree, whose nodes are only borrowed
    // below.
    std::unique_ptr<JsonParser, decltype(&g_object_unref)> hold(parser, g_object_unref);
    if (!json_parser_load_from_data(parser, json.data(), static_cast<gssize>(json.size()),
                                    nullptr)) {
        return std::nullopt;
    }
    JsonNode* root = json_parser_get_root(parser);
    if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
        return std::nullopt;
    }
    JsonNode* roots = json_object_get_member(json_node_get_object(root), "roots");
    if (!roots || !JSON_NODE_HOLDS_OBJECT(roots)) {
        return std::nullopt;
    }
    std::vector<ImportedRecord> out;
    for (const char* name : {"bookmark_bar", "other", "synced"}) {
        JsonNode* node = json_object_get_member(json_node_get_object(roots), name);
        // A root that is absent is skipped, but a malformed one refuses the file, even when the
        // roots before it were read.
        if (node && !walk_chromium(node, 0, out)) {
            return std::nullopt;
        }
    }
    for (ImportedRecord& r : out) {
        r.title = utf8_sanitize(r.title);
        r.url = utf8_sanitize(r.url);
    }
    return out;
}

// The inner join leaves out a bookmark that has no matching place. Rows are grouped by their
// folder's id, then by position within it; the folders themselves are not recorded.
std::optional<std::vector<ImportedRecord>> read_firefox_bookmarks(const std::string& places) {
    // Type 1 is a bookmark (2 a folder, 3 a separator), in the tree's order.
    return query_copy(places,
                      "SELECT b.title, p.url FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
                      "WHERE b.type = 1 ORDER BY b.parent, b.position",
                      [](sqlite3_stmt* s, std::vector<ImportedRecord>& out) {
                          out.push_back(ImportedRecord{column_text(s, 0), column_text(s, 1), 0});
                      });
}

// Newest first, so that the record limit drops the oldest visits; the other history queries do the
// same.
std::optional<std::vector<ImportedRecord>> read_firefox_history(const std::string& places) {
    return query_copy(places,
                      "SELECT title, url, last_visit_date FROM moz_places "
                      "WHERE last_visit_date IS NOT NULL ORDER BY last_visit_date DESC",
                      [](sqlite3_stmt* s, std::vector<ImportedRecord>& out) {
                          out.push_back(ImportedRecord{column_text(s, 0), column_text(s, 1),
                                                       visit_seconds(sqlite3_column_int64(s, 2))});
                      });
}

std::optional<std::vector<ImportedRecord>> read_chromium_history(const std::string& database) {
    // Microseconds since 1601-01-01 UTC.
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    return query_copy(database,
                      "SELECT title, url, last_visit_time FROM urls "
                      "WHERE last_visit_time > 0 AND hidden = 0 ORDER BY last_visit_time DESC",
                      [](sqlite3_stmt* s, std::vector<ImportedRecord>& out) {
                          // 13'344'473'600'000'000 becomes 13'344'473'600 seconds, less the offset
                          // 1'700'000'000. A time before 1970 would be negative and is recorded as
                          // 0.
                          const std::int64_t t =
                              sqlite3_column_int64(s, 2) / 1'000'000 - kSecondsFrom1601To1970;
                          out.push_back(ImportedRecord{column_text(s, 0), column_text(s, 1),
                                                       std::max<std::int64_t>(t, 0)});
                      });
}

std::optional<std::vector<ImportedRecord>> read_gnome_web_history(const std::string& database) {
    return query_copy(database,
                      "SELECT title, url, last_visit_time FROM urls "
                      "WHERE last_visit_time > 0 ORDER BY last_visit_time DESC",
                      [](sqlite3_stmt* s, std::vector<ImportedRecord>& out) {
                          out.push_back(ImportedRecord{column_text(s, 0), column_text(s, 1),
                                                       visit_seconds(sqlite3_column_int64(s, 2))});
                      });
}

std::optional<std::vector<ImportedRecord>> read_profile_bookmarks(const BrowserProfile& profile) {
    switch (profile.kind) {
        case BrowserKind::Chromium:
        case BrowserKind::Chrome: {
            const std::string file = profile.folder + "/Bookmarks";
            std::string json;
            // The file is checked again here because it may have changed since the profile was
            // found.
            if (!own_file(file) || !read_file(file, json, kMaxBookmarkFileBytes)) {
                return std::nullopt;
            }
            return parse_chromium_bookmarks(json);
        }
        case BrowserKind::Firefox:
            return read_firefox_bookmarks(profile.folder + "/places.sqlite");
        case BrowserKind::GnomeWeb:
            // Leads to the empty optional, in line with the search, which lists this browser's
            // profile as having no bookmarks.
            break;
    }
    return std::nullopt;
}

std::optional<std::vector<ImportedRecord>> read_profile_history(const BrowserProfile& profile) {
    switch (profile.kind) {
        case BrowserKind::Firefox:
            return read_firefox_history(profile.folder + "/places.sqlite");
        case BrowserKind::GnomeWeb:
            return read_gnome_web_history(profile.folder + "/ephy-history.db");
        case BrowserKind::Chromium:
        case BrowserKind::Chrome:
            return read_chromium_history(profile.folder + "/History");
    }
    return std::nullopt;
}

}  // namespace platform
