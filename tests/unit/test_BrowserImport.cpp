// What other browsers keep, read from fixture profiles the tests make: the
// profiles found in a home folder, Chromium's bookmark file, Firefox's and
// GNOME Web's databases, and what each does with a file that is damaged,
// too large, nested too deep, locked or of another schema.
#include "platform/services/BrowserImport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Text.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/core/TestFiles.h"

using platform::ImportedRecord;
using Records = std::vector<ImportedRecord>;

namespace {

// A Chromium bookmark file of the three roots, a folder in the bar.
constexpr const char* kChromium = R"({
  "checksum": "x", "version": 1,
  "roots": {
    "bookmark_bar": {"type": "folder", "name": "书签栏", "children": [
      {"type": "url", "name": "百度", "url": "https://www.baidu.com/"},
      {"type": "folder", "name": "Work", "children": [
        {"type": "url", "name": "Wiki", "url": "https://wiki.test/"},
        {"type": "folder", "name": "Empty", "children": []}
      ]},
      {"type": "url", "name": "News", "url": "https://news.test/"}
    ]},
    "other": {"type": "folder", "children": [
      {"type": "url", "name": "Other", "url": "http://other.test/"}
    ]},
    "synced": {"type": "folder", "children": []}
  }
})";

// Wraps one url entry in folders from the inside out, so each pass makes the text so far the only
// child of a new folder. The last folder made is the bar itself: nested(2) gives a bar holding one
// folder F that holds Deep, and nested(0) would put the url entry straight in the bar's place.
std::string nested(int depth) {
    std::string folder = R"({"type": "url", "name": "Deep", "url": "http://deep.test/"})";
    for (int i = 0; i < depth; ++i) {
        folder = R"({"type": "folder", "name": "F", "children": [)" + folder + "]}";
    }
    return R"({"roots": {"bookmark_bar": )" + folder + "}}";
}

// Wiki stands between 百度 and News because the Work folder is walked where it occurs in the bar,
// not after it. Folders give no record of their own, so Work, Empty and the empty synced root
// leave no trace.
TEST(ChromiumBookmarks, TheTreeComesInItsOrderFoldersWalkedDepthFirst) {
    // The result is tested before it is dereferenced; the fatal check ends the test when nothing
    // was read.
    const auto read = platform::parse_chromium_bookmarks(kChromium);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Records{{"百度", "https://www.baidu.com/", 0},
                              {"Wiki", "https://wiki.test/", 0},
                              {"News", "https://news.test/", 0},
                              {"Other", "http://other.test/", 0}}));
}

// One bad part refuses the whole file: the result is empty as a whole, not a list of the entries
// read up to the fault. An empty folder list, by contrast, is no fault.
TEST(ChromiumBookmarks, AFileNotAsChromiumWritesItGivesNothing) {
    // Well-formed JSON with a valid root, padded by as many letters as the bound allows in all.
    // The text around the padding takes it past the bound, so size is the only ground for refusing
    // it.
    const std::string too_large = R"({"roots": {"other": {"children": []}}, "pad": ")" +
                                  std::string(platform::kMaxBookmarkFileBytes, 'x') + "\"}";
    // The case one folder past the bound is likewise valid JSON, so only its depth can refuse it.
    // The million brackets are a different test of depth: a parser that recursed once for each
    // bracket could run out of stack before any check on the tree.
    struct Case {
        const char* what;
        std::string json;
    } cases[] = {
        {"empty", ""},
        {"cut short", std::string(kChromium).substr(0, 200)},
        {"not JSON", "\x00\xff garbage"},
        {"no roots", R"({"version": 1})"},
        {"children that are no list", R"({"roots": {"other": {"children": 5}}})"},
        {"an entry that is no object", R"({"roots": {"other": {"children": [1]}}})"},
        {"nested past the bound", nested(platform::kMaxBookmarkDepth + 1)},
        {"a million brackets deep", std::string(1'000'000, '[')},
        {"larger than the bound", too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(platform::parse_chromium_bookmarks(c.json));
    }
    // Within the bound it reads.
    const auto deep = platform::parse_chromium_bookmarks(nested(platform::kMaxBookmarkDepth - 1));
    // The same generator at one folder less than the bound must succeed, which shows that the
    // refusal above comes from the depth and not from the shape of the generated text.
    ASSERT_TRUE(deep);
    EXPECT_EQ(*deep, (Records{{"Deep", "http://deep.test/", 0}}));
}

// The raw literal keeps the backslash, so the parser receives the JSON escape and decodes it to a
// zero character inside the title. Only the validity of the resulting title is checked, not what
// stands in the place of that character.
TEST(ChromiumBookmarks, TextThatIsNoUtf8IsMadeSo) {
    const auto read = platform::parse_chromium_bookmarks(
        R"({"roots": {"other": {"children": [{"type": "url", "name": "a\u0000b", "url": "http://x.test/"}]}}})");
    ASSERT_TRUE(read);
    // Guards the index on the next line.
    ASSERT_EQ(read->size(), 1u);
    EXPECT_TRUE(platform::utf8_valid((*read)[0].title));
}

// A database of the browsers' own schemas, as much of them as is read.
void make_database(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opening a path that does not exist creates the file. A fatal check leaves only this helper,
    // not the test that called it, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // Runs all the statements of the text in turn and stops at the first error. The check is not
    // fatal, so the message is still freed and the handle closed after a failure.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // The message belongs to the caller; freeing null, as after a success, does nothing.
    sqlite3_free(error);
    // Closing the last connection to a WAL database moves the log into the main file, so the
    // fixture is complete in that one file.
    sqlite3_close(db);
}

// The rows are out of step on purpose of the order checks: bookmark 11 has position 1 and bookmark
// 12 position 0, so reading by id would swap them. Bookmark 13 points to no place, and places 3
// and 4 have no visit. Bookmark titles differ from the place titles, which shows which of the two
// a reader took. Dates are in microseconds.
constexpr const char* kPlaces =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
    " visit_count INTEGER DEFAULT 0, last_visit_date INTEGER);"
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,"
    " parent INTEGER, position INTEGER, title LONGVARCHAR);"
    "INSERT INTO moz_places VALUES (1, 'https://mozilla.test/', 'Mozilla', 3, 1700000000000000),"
    " (2, 'https://second.test/', 'Second', 1, 1700000500000000),"
    " (3, 'place:sort=8', NULL, 0, NULL), (4, 'http://never.test/', 'Never', 0, NULL);"
    "INSERT INTO moz_bookmarks VALUES (10, 2, NULL, 1, 0, 'toolbar'),"
    " (11, 1, 2, 10, 1, 'Second one'), (12, 1, 1, 10, 0, 'Mozilla mark'),"
    " (13, 3, NULL, 10, 2, NULL), (14, 1, 4, 10, 3, 'Never visited');";

// Each test gets a folder of its own, whose path has no slash at the end; the tests add one before
// a file name.
class BrowserFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("import");
        // With an empty path, the names built from it would lie in the root folder, so the test
        // body must not run.
        ASSERT_FALSE(folder_.empty());
    }
    // Symbolic links are removed as links and not followed, which matters for the tests that link
    // files and folders.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_F(BrowserFilesTest, FirefoxGivesItsBookmarksInOrderAndItsVisitsNewestFirst) {
    const std::string places = folder_ + "/places.sqlite";
    ASSERT_NO_FATAL_FAILURE(make_database(places, kPlaces));
    const auto bookmarks = platform::read_firefox_bookmarks(places);
    ASSERT_TRUE(bookmarks);
    // Positions 0, 1 and 3 in order; the entry at position 2 has no place and is dropped. A place
    // never visited still counts as a bookmark, and bookmarks carry time 0.
    EXPECT_EQ(*bookmarks, (Records{{"Mozilla mark", "https://mozilla.test/", 0},
                                   {"Second one", "https://second.test/", 0},
                                   {"Never visited", "http://never.test/", 0}}));
    const auto visits = platform::read_firefox_history(places);
    ASSERT_TRUE(visits);
    // Microseconds become seconds: 1700000500000000 gives 1700000500. Here the titles are those of
    // the places, and places without a visit are left out.
    EXPECT_EQ(*visits, (Records{{"Second", "https://second.test/", 1700000500},
                                {"Mozilla", "https://mozilla.test/", 1700000000}}));

    // While Firefox runs and holds the file, the copy is read all the same.
    {
        test_support::HeldDatabase holder(places, test_support::HeldDatabase::Hold::Exclusive);
        // Without the lock really held, the read below would prove nothing.
        ASSERT_TRUE(holder.held());
        const auto held = platform::read_firefox_bookmarks(places);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->size(), 3u);
    }
    // Nothing of the copy is left behind.
    std::vector<platform::FolderEntry> entries;
    platform::list_folder(platform::temp_folder(), entries);
    for (const auto& e : entries) {
        // Searching backwards from position 0 can only match at the start of the name, so 0 means
        // the name begins with the prefix.
        EXPECT_NE(e.name.rfind("import-", 0), 0u) << e.name;
    }
}

// Each file fails in its own way: a table lacking the columns and its companion table, bytes that
// are no database, a link, and no file at all.
TEST_F(BrowserFilesTest, ADatabaseThatCannotBeReadAsTheBrowsersGivesNothing) {
    const std::string old_schema = folder_ + "/old.sqlite";
    ASSERT_NO_FATAL_FAILURE(
        make_database(old_schema, "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"));
    const std::string junk = folder_ + "/junk.sqlite";
    // SQLite opens such a file without complaint and reports it only when the first statement
    // reads it, so a reader cannot rely on the open alone.
    ASSERT_TRUE(platform::write_file_atomic(junk, std::string(4096, '\x5a')));
    const std::string link = folder_ + "/link.sqlite";
    ASSERT_NO_FATAL_FAILURE(make_database(folder_ + "/real.sqlite", kPlaces));
    // The target is a good database with the same content the Firefox test reads, so for the
    // Firefox readers the link itself is what refuses it.
    ASSERT_EQ(symlink((folder_ + "/real.sqlite").c_str(), link.c_str()), 0);
    for (const std::string& file : {old_schema, junk, link, folder_ + "/missing.sqlite"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(platform::read_firefox_bookmarks(file));
        EXPECT_FALSE(platform::read_firefox_history(file));
        EXPECT_FALSE(platform::read_gnome_web_history(file));
    }
}

// The hidden row has the latest time of the three, so it would head the list if it were let
// through.
TEST_F(BrowserFilesTest, ChromiumGivesItsVisitsNewestFirstWithoutTheHiddenOnes) {
    const std::string db = folder_ + "/History";
    // Microseconds since 1601: 13345000000000000 is 1700526400 since 1970.
    ASSERT_NO_FATAL_FAILURE(make_database(
        db,
        "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
        " visit_count INTEGER, last_visit_time INTEGER, hidden INTEGER DEFAULT 0);"
        "INSERT INTO urls VALUES (1, 'https://older.test/', 'Older', 1, 13345000000000000, 0),"
        " (2, 'https://newer.test/', 'Newer', 2, 13345000100000000, 0),"
        " (3, 'https://hidden.test/', 'Hidden', 1, 13345000200000000, 1);"));
    const auto visits = platform::read_chromium_history(db);
    ASSERT_TRUE(visits);
    // 13345000100000000 is 13345000100 seconds; less the 11644473600 seconds between 1601 and 1970
    // that gives 1700526500.
    EXPECT_EQ(*visits, (Records{{"Newer", "https://newer.test/", 1700526500},
                                {"Older", "https://older.test/", 1700526400}}));
}

// The table has the same name as Chromium's, but no hidden column, and its times count from 1970,
// so they are only divided by a million. The row with no visits and time 0 is left out.
TEST_F(BrowserFilesTest, GnomeWebGivesItsVisitsNewestFirst) {
    const std::string db = folder_ + "/ephy-history.db";
    ASSERT_NO_FATAL_FAILURE(make_database(
        db,
        "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
        " visit_count INTEGER, last_visit_time INTEGER);"
        "INSERT INTO urls VALUES (1, 'https://gnome.test/', 'GNOME', 2, 1600000000000000),"
        " (2, 'https://newer.test/', 'Newer', 1, 1600000900000000),"
        " (3, 'https://unvisited.test/', 'No', 0, 0);"));
    const auto visits = platform::read_gnome_web_history(db);
    ASSERT_TRUE(visits);
    EXPECT_EQ(*visits, (Records{{"Newer", "https://newer.test/", 1600000900},
                                {"GNOME", "https://gnome.test/", 1600000000}}));
}

TEST_F(BrowserFilesTest, TheProfilesOfAHomeAreFoundAndLinksOutOfThemAreNot) {
    const std::string home = folder_;
    namespace fs = std::filesystem;
    fs::create_directories(home + "/.config/chromium/Default");
    fs::create_directories(home + "/.config/chromium/Profile 1");
    fs::create_directories(home + "/.config/chromium/Profile 2");
    fs::create_directories(home + "/.config/google-chrome/Default");
    fs::create_directories(home + "/.mozilla/firefox/ab12.default-release");
    // Holds no database, so it must not appear among the profiles.
    fs::create_directories(home + "/.mozilla/firefox/empty.default");
    fs::create_directories(home + "/.local/share/epiphany");
    fs::create_directories(home + "/elsewhere");
    ASSERT_TRUE(
        platform::write_file_atomic(home + "/.config/chromium/Default/Bookmarks", kChromium));
    // An empty file is enough here: a profile is said to have history because the file is there,
    // without its being opened as a database.
    ASSERT_TRUE(platform::write_file_atomic(home + "/.config/chromium/Default/History", ""));
    ASSERT_TRUE(
        platform::write_file_atomic(home + "/.config/chromium/Profile 1/Bookmarks", kChromium));
    ASSERT_TRUE(platform::write_file_atomic(home + "/elsewhere/Bookmarks", kChromium));
    // A profile whose file is a link leads out of it: never read.
    ASSERT_EQ(symlink((home + "/elsewhere/Bookmarks").c_str(),
                      (home + "/.config/chromium/Profile 2/Bookmarks").c_str()),
              0);
    // Here the profile folder itself is the link, while in Profile 2 only the file inside is; both
    // must be passed over.
    ASSERT_EQ(symlink((home + "/elsewhere").c_str(), (home + "/.config/chromium/Linked").c_str()),
              0);
    ASSERT_TRUE(
        platform::write_file_atomic(home + "/.config/google-chrome/Default/Bookmarks", kChromium));
    ASSERT_NO_FATAL_FAILURE(
        make_database(home + "/.mozilla/firefox/ab12.default-release/places.sqlite", kPlaces));
    ASSERT_TRUE(platform::write_file_atomic(home + "/.local/share/epiphany/ephy-history.db", ""));

    std::vector<std::string> found;
    for (const platform::BrowserProfile& p : platform::find_browser_profiles(home)) {
        // One line of text for each profile: the number of its kind, its name, then b and h, or a
        // dash for what it lacks. The numbers are the enumerators' values, so reordering the
        // enumeration changes the expected strings.
        found.push_back(std::to_string(static_cast<int>(p.kind)) + " " + p.name + " " +
                        (p.has_bookmarks ? "b" : "-") + (p.has_history ? "h" : "-"));
        // Everything found must lie under a dot folder of the home, which the target of the links
        // does not.
        EXPECT_EQ(p.folder.rfind(home + "/.", 0), 0u) << p.folder;
    }
    // The order is checked too: by kind, then Default before Profile 1. Profile 2 is missing
    // because its only file is a link.
    EXPECT_EQ(found, (std::vector<std::string>{"0 Default bh", "0 Profile 1 b-", "1 Default b-",
                                               "2 ab12.default-release bh", "3 epiphany -h"}));
    // Index 2 is the third entry of the list above, the profile under google-chrome; the four
    // records are the url entries of the fixture.
    const auto chrome = platform::read_profile_bookmarks(platform::find_browser_profiles(home)[2]);
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->size(), 4u);
    // A home that does not exist gives an empty list, not an error.
    EXPECT_TRUE(platform::find_browser_profiles(home + "/nobody").empty());
}

}  // namespace
