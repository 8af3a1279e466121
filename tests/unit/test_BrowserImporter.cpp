// Bookmarks and visits of another browser becoming this browser's own: only
// addresses a page opens at, each address once, the file written in its own
// format, and the history merged by time.
#include "records/BrowserImporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ProfileKeys.h"
#include "platform/core/Profile.h"
#include "records/BookmarkPage.h"
#include "tests/support/core/TestFiles.h"

using platform::ImportedRecord;
using Items = std::vector<CURLItem>;

namespace {

class BrowserImporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test_support::make_test_folder("importer");
        ASSERT_FALSE(folder_.empty());
        ini_ = folder_ + "/bookmark.ini";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    Items restart() {
        CURLRecords next;
        LoadBookmarkFile(next, ini_);
        return next.m_arrBookmarks;
    }
    std::string folder_;
    std::string ini_;
    CURLRecords records_;
};

TEST_F(BrowserImporterTest, OnlyWebAddressesComeInAndEachAddressOnce) {
    AddBookmark("https://mine.test/", "Mine", records_, ini_);
    // A favourite stays last, as it is read from its folder.
    records_.m_arrBookmarks.emplace_back("Fav", "http://fav.test/", 0);
    records_.m_nFavoriteBookmarks = 1;
    const std::vector<ImportedRecord> bookmarks = {
        {"Mine again", "https://mine.test/", 0},
        {"New", "https://new.test/", 0},
        {"New twice", "https://new.test/", 0},
        {"Script", "javascript:alert(document.cookie)", 0},
        {"Script in capitals", "JAVASCRIPT:alert(1)", 0},
        {"Data", "data:text/html,<script>alert(1)</script>", 0},
        {"Local", "file:///etc/passwd", 0},
        {"Blank inside", "http://a.test/ b", 0},
        {"Line break", "http://a.test/\nhttp://b.test/", 0},
        {"", "ftp://files.test/pub/", 0},
        {"  ", "HTTP://UPPER.TEST/", 0},
        {"Name\nwith a break", "http://break.test/", 0},
    };
    EXPECT_EQ(ImportBookmarks(bookmarks, records_, ini_), 4);
    const Items stored = {{"Mine", "https://mine.test/"},
                          {"New", "https://new.test/"},
                          {"ftp://files.test/pub/", "ftp://files.test/pub/"},
                          {"HTTP://UPPER.TEST/", "HTTP://UPPER.TEST/"},
                          {"Name with a break", "http://break.test/"}};
    Items run = stored;
    run.emplace_back("Fav", "http://fav.test/");
    EXPECT_EQ(records_.m_arrBookmarks, run);
    EXPECT_EQ(restart(), stored);
    // A second import of the same brings nothing.
    EXPECT_EQ(ImportBookmarks(bookmarks, records_, ini_), 0);
    EXPECT_EQ(records_.m_arrBookmarks, run);
}

// What came in is written behind what the file holds when it is written,
// so a bookmark another writer added meanwhile stays; one that cannot be
// written is shown for the run and written with the next change.
TEST_F(BrowserImporterTest, ImportsKeepAnotherWritersBookmarksAndAFailedOneIsWrittenLater) {
    AddBookmark("https://mine.test/", "Mine", records_, ini_);
    // Another writer adds one on top.
    ASSERT_TRUE(platform::profile_write_list(
        profile::kBookmarks, {{"https://theirs.test/", "Theirs"}, {"https://mine.test/", "Mine"}},
        ini_));
    // A file changed within the clock's tick would be read from before.
    ASSERT_TRUE(test_support::wait_until_file_settled(ini_));
    int error = -1;
    EXPECT_EQ(ImportBookmarks({{"New", "https://new.test/", 0}}, records_, ini_, &error), 1);
    EXPECT_EQ(error, 0);
    const Items stored = {{"Theirs", "https://theirs.test/"},
                          {"Mine", "https://mine.test/"},
                          {"New", "https://new.test/"}};
    EXPECT_EQ(records_.m_arrBookmarks, stored);
    EXPECT_EQ(restart(), stored);

    const std::string gone = folder_ + "/gone/bookmark.ini";
    EXPECT_EQ(ImportBookmarks({{"Later", "https://later.test/", 0}}, records_, gone, &error), 1);
    EXPECT_NE(error, 0);
    Items shown = stored;
    shown.emplace_back("Later", "https://later.test/");
    EXPECT_EQ(records_.m_arrBookmarks, shown);
    EXPECT_EQ(restart(), stored);
    EXPECT_TRUE(RenameBookmark("https://new.test/", "New name", records_, ini_, &error));
    EXPECT_EQ(error, 0);
    shown[2].m_strTitle = "New name";
    EXPECT_EQ(restart(), shown);
}

TEST_F(BrowserImporterTest, VisitsGoToTheStoreAndIntoTheHistoryByTime) {
    platform::UrlHistoryStore store(":memory:");
    store.record("https://here.test/", "Here", 500);
    records_.m_arrHistory = {CURLItem("Here", "https://here.test/", 500),
                             CURLItem("Old here", "https://old.test/", 100)};
    const std::vector<ImportedRecord> visits = {
        {"Newest", "https://newest.test/", 900},  {"Here, earlier", "https://here.test/", 300},
        {"Old, later", "https://old.test/", 200}, {"", "https://untitled.test/", 50},
        {"Script", "javascript:void(0)", 800},
    };
    EXPECT_EQ(ImportHistory(visits, records_, store), 4);
    std::vector<std::string> order;
    for (const CURLItem& item : records_.m_arrHistory) {
        order.push_back(item.m_strTitle + " " + std::to_string(item.m_time));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"Newest 900", "Here 500", "Old, later 200", "无标题 50"}));
    std::vector<std::string> stored;
    store.for_each([&](const platform::UrlHistoryEntry& e) {
        stored.push_back(e.url + " " + std::to_string(e.last_visit));
    });
    EXPECT_EQ(stored,
              (std::vector<std::string>{"https://newest.test/ 900", "https://here.test/ 500",
                                        "https://old.test/ 200", "https://untitled.test/ 50"}));
}

}  // namespace
