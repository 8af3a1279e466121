// Bookmarks: what "bookmark.ini" gives at start-up, what an addition writes
// (each bookmark reads back once, with the name typed), the favourites walk,
// the favourites folder, and the generated page.
#include "records/BookmarkPage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/Text.h"
#include "tests/support/core/TestFiles.h"

namespace {

using Items = std::vector<CURLItem>;

// Each test works in a folder of its own, with a "bookmark.ini" and a favourites folder inside it.
// records_ stands for the list of the running program, while restart() loads a second list from
// disk, so a test can compare what is shown now with what was stored.
class BookmarkTest : public ::testing::Test {
  protected:
    // The check for an empty folder name has to come before the slash is added: folder_ would
    // become "/", and TearDown, which also runs after a failed SetUp, would then remove everything
    // below the root.
    void SetUp() override {
        folder_ = test_support::make_test_folder("bookmarks");
        ASSERT_FALSE(folder_.empty());
        folder_ += "/";
        ini_ = folder_ + "bookmark.ini";
        favorites_ = folder_ + "Favorites/";
        ASSERT_TRUE(platform::create_folder(favorites_));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Binary mode writes the bytes unchanged, which the UTF-16 and junk cases need. An existing
    // file is replaced, and the parent folder must already exist.
    void put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A failed ASSERT here leaves this function but not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, which ends the test as well.
    void put_ini(const std::string& text) {
        put(ini_, text);
        // A file changed within the clock's tick would be read from before.
        ASSERT_TRUE(test_support::wait_until_file_settled(ini_));
    }
    // A shortcut in the favourites folder.
    void put_shortcut(const std::string& relative, const std::string& url) {
        // An ofstream does not create folders, so a nested name such as "Sub/Deeper/Deep.url"
        // needs its parents made first.
        std::filesystem::create_directories(
            std::filesystem::path(favorites_ + relative).parent_path());
        put(favorites_ + relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    }
    // What the next start reads: a fresh list, the file, then the favourites.
    Items restart() {
        // The list is a new object, so the result depends on the disk alone; records_ is neither
        // read nor changed.
        CURLRecords next;
        LoadBookmarks(next, ini_, favorites_);
        return next.m_arrBookmarks;
    }

    std::string folder_;
    std::string ini_;
    std::string favorites_;
    CURLRecords records_;
};

// The first byte is zero, so a C string made from this array would be empty. The test builds its
// std::string with the length from sizeof, less one for the closing zero.
constexpr char kJunk[] = "\x00\xFF[URLS\x01\nCOUNT=\x02\nNO0URL\xFE";

// COUNT limits the numbers that are looked at, not the entries found. In the first case COUNT=3
// covers numbers 0, 1 and 2; number 1 has no keys and is passed over, and number 2 still gives C.
// Entries come out by number, whatever the order of their keys in the file.
TEST_F(BookmarkTest, TheFileGivesTheEntriesBelowCountThatHaveAnAddressAndAName) {
    struct Case {
        const char* what;
        std::string file;
        Items expected;
    } cases[] = {
        {"a gap in the numbers",
         "[URLS]\nCOUNT=3\nNO0URL=http://a/\nNO0Title=A\nNO2URL=http://c/\nNO2Title=C\n",
         {{"A", "http://a/"}, {"C", "http://c/"}}},
        {"an address without a name, a name without an address",
         "[URLS]\nCOUNT=3\nNO0URL=http://a/\nNO0Title=\nNO1Title=B\nNO2URL=http://c/\nNO2Title=C\n",
         {{"C", "http://c/"}}},
        {"entries past COUNT",
         "[URLS]\nCOUNT=1\nNO0URL=http://a/\nNO0Title=A\nNO1URL=http://b/\nNO1Title=B\n",
         {{"A", "http://a/"}}},
        {"keys out of order, in any letter case",
         "[urls]\nNO1Title=B\nno1url=http://b/\ncount=2\nNO0TITLE=A\nNO0URL=http://a/\n",
         {{"A", "http://a/"}, {"B", "http://b/"}}},
        {"a COUNT far beyond the entries",
         "[URLS]\nCOUNT=99999999999\nNO0URL=http://a/\nNO0Title=A\n",
         {{"A", "http://a/"}}},
        // Nothing to go by: every entry there is counts, so an addition
        // cannot write them away.
        {"no COUNT",
         "[URLS]\nNO0URL=http://a/\nNO0Title=A\nNO5URL=http://f/\nNO5Title=F\n",
         {{"A", "http://a/"}, {"F", "http://f/"}}},
        {"a negative COUNT",
         "[URLS]\nCOUNT=-4\nNO0URL=http://a/\nNO0Title=A\n",
         {{"A", "http://a/"}}},
        {"COUNT 0", "[URLS]\nCOUNT=0\nNO0URL=http://a/\nNO0Title=A\n", {}},
        {"UTF-16 with a byte-order mark",
         platform::to_utf16le("[URLS]\r\nCOUNT=1\r\nNO0URL=http://中文.test/\r\nNO0Title=中文\r\n",
                              true),
         {{"中文", "http://中文.test/"}}},
        {"binary junk", std::string(kJunk, sizeof kJunk - 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(put_ini(c.file));
        // Nothing has been put in the favourites folder, so the whole list comes from the file of
        // this case.
        EXPECT_EQ(restart(), c.expected);
    }
    // A missing file gives an empty list, not an error, as on a first start.
    std::filesystem::remove(ini_);
    EXPECT_EQ(restart(), Items{});
}

// The address has 3020 characters, 20 before the run of x, and must not be cut on the way out or
// back. No file exists beforehand, so the addition also has to create it.
TEST_F(BookmarkTest, AnAddressOfAnyLengthReadsBackWhole) {
    const std::string url = "http://long.test/?q=" + std::string(3000, 'x');
    AddBookmark(url, "Long", records_, ini_);
    EXPECT_EQ(restart(), (Items{{"Long", url}}));
}

// AddBookmark returns the place the address had before the call, or -1 if it was not in the list.
// In either case the entry ends up at the top under the new name, and the stored file follows the
// new order.
TEST_F(BookmarkTest, EveryAdditionReadsBackOnceWithTheNameTyped) {
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=2\nNO0URL=http://a/\nNO0Title=A\nNO1URL=http://b/\nNO1Title=B\n"));
    put_shortcut("Fav.url", "http://fav/");
    LoadBookmarks(records_, ini_, favorites_);
    // Later return values are positions in this list, so the test stops here unless it starts as
    // A, B, Fav.
    ASSERT_EQ(records_.m_arrBookmarks.size(), 3u);

    EXPECT_EQ(AddBookmark("http://n/", "New", records_, ini_), -1);
    // Again, under the name typed this time: it moves to the top.
    EXPECT_EQ(AddBookmark("http://b/", "B renamed", records_, ini_), 2);
    EXPECT_EQ(AddBookmark("http://n/", "New again", records_, ini_), 1);
    const Items run = {{"New again", "http://n/"},
                       {"B renamed", "http://b/"},
                       {"A", "http://a/"},
                       {"Fav", "http://fav/"}};
    EXPECT_EQ(records_.m_arrBookmarks, run);
    // The same list at the next start: the favourite comes from its folder,
    // not from the file, so it is there once too.
    EXPECT_EQ(restart(), run);
    // Four entries are listed but one is a favourite, so COUNT is 3. The default of -1 would show
    // up if the key were missing.
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", -1, ini_), 3);
}

// Readers of ini files commonly trim outer blanks and strip a pair of quotes, so such names
// survive only if the writer guards them. A name that is a single quote, or that holds "=", ";"
// and brackets, must not upset the parsing either.
TEST_F(BookmarkTest, ANameIsStoredExactlyAsTyped) {
    const std::string names[] = {
        "  blanks around  ", "\"quoted\"", "\"", "a<b & \"c\"", "中文 名称", "tab\there", "=;[x]",
    };
    for (const std::string& name : names) {
        // The name is part of the address too. That keeps the addresses distinct, so no addition
        // replaces an earlier one, and it puts the same characters through the storing of
        // addresses.
        AddBookmark("http://x.test/" + name, name, records_, ini_);
    }
    Items expected;
    for (const std::string& name : names) {
        // Additions go to the top, so the expected list is built back to front.
        expected.insert(expected.begin(), CURLItem(name, "http://x.test/" + name));
    }
    EXPECT_EQ(restart(), expected);
}

// The loader passes over an entry without a name, so this bookmark lasts as long as the list in
// memory. The stored entry next to it must still be read back.
TEST_F(BookmarkTest, AnEmptyNameIsShownThisRunButNotReadBack) {
    AddBookmark("http://a/", "A", records_, ini_);
    AddBookmark("http://e/", "", records_, ini_);
    EXPECT_EQ(records_.m_arrBookmarks, (Items{{"", "http://e/"}, {"A", "http://a/"}}));
    EXPECT_EQ(restart(), (Items{{"A", "http://a/"}}));
}

// records_ is empty when the addition comes. Had the addition written that list alone, Early would
// have become the sole stored entry and A would be lost, so the stored entries have to be taken
// into account before the file is written.
TEST_F(BookmarkTest, AnAdditionBeforeTheLoaderKeepsTheStoredEntries) {
    ASSERT_NO_FATAL_FAILURE(put_ini("[URLS]\nCOUNT=1\nNO0URL=http://a/\nNO0Title=A\n"));
    put_shortcut("Fav.url", "http://fav/");
    AddBookmark("http://early/", "Early", records_, ini_);
    // The loader comes later and reads only what it has not.
    LoadBookmarks(records_, ini_, favorites_);
    const Items run = {{"Early", "http://early/"}, {"A", "http://a/"}, {"Fav", "http://fav/"}};
    EXPECT_EQ(records_.m_arrBookmarks, run);
    EXPECT_EQ(restart(), run);
}

// An entry imported from the favourites folder turns into a stored one when its address is added.
// It is found at 0, renamed, and no longer counted in m_nFavoriteBookmarks, so it now belongs to
// the file.
TEST_F(BookmarkTest, AddingAFavouritesAddressStoresItAndTheFavouriteStaysInItsFolder) {
    put_shortcut("Fav.url", "http://fav/");
    LoadBookmarks(records_, ini_, favorites_);
    EXPECT_EQ(AddBookmark("http://fav/", "Mine", records_, ini_), 0);
    EXPECT_EQ(records_.m_arrBookmarks, (Items{{"Mine", "http://fav/"}}));
    EXPECT_EQ(records_.m_nFavoriteBookmarks, 0);
    // The shortcut file is untouched, and loading does not compare favourites with stored entries,
    // so the next start lists the address twice: first from the file, then from the folder.
    EXPECT_EQ(restart(), (Items{{"Mine", "http://fav/"}, {"Fav", "http://fav/"}}));
}

// Renaming keeps a bookmark where it is and removing takes it out; both
// write the file at once in its own format, so the next start reads the same
// list, and a favourite (read from its shortcut at every start) is left
// alone rather than shown changed for this run only.
TEST_F(BookmarkTest, RenamedAndRemovedBookmarksReadBackSoAndFavouritesAreNotChanged) {
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=3\nNO0URL=http://a/\nNO0Title=A\n"
                "NO1URL=http://b/\nNO1Title=B\nNO2URL=http://c/\nNO2Title=C\n"));
    put_shortcut("Fav.url", "http://fav/");
    LoadBookmarks(records_, ini_, favorites_);

    EXPECT_TRUE(RenameBookmark("http://b/", "  B  renamed ", records_, ini_));
    EXPECT_TRUE(RemoveBookmark("http://a/", records_, ini_));
    EXPECT_FALSE(RenameBookmark("http://fav/", "Mine", records_, ini_));
    EXPECT_FALSE(RemoveBookmark("http://fav/", records_, ini_));
    EXPECT_FALSE(RemoveBookmark("http://unknown/", records_, ini_));
    EXPECT_FALSE(IsStoredBookmark("http://fav/", records_));
    EXPECT_TRUE(IsStoredBookmark("http://c/", records_));

    const Items run = {{"B  renamed", "http://b/"}, {"C", "http://c/"}, {"Fav", "http://fav/"}};
    EXPECT_EQ(records_.m_arrBookmarks, run);
    EXPECT_EQ(restart(), run);
    // The file by its own rules: COUNT entries from NO0, nothing left past them.
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", -1, ini_), 2);
    EXPECT_EQ(platform::profile_get_string("URLS", "NO0Title", "", 100, ini_), "B  renamed");
    EXPECT_EQ(platform::profile_get_string("URLS", "NO1URL", "", 100, ini_), "http://c/");
    EXPECT_EQ(platform::profile_get_string("URLS", "NO2URL", "-", 100, ini_), "-");

    // Removing the last stored one leaves the favourite and an empty file.
    EXPECT_TRUE(RemoveBookmark("http://b/", records_, ini_));
    EXPECT_TRUE(RemoveBookmark("http://c/", records_, ini_));
    EXPECT_EQ(restart(), (Items{{"Fav", "http://fav/"}}));
    EXPECT_EQ(platform::profile_get_int("URLS", "COUNT", -1, ini_), 0);
}

TEST_F(BookmarkTest, ANewNameHasTextWithinTheReadersRoomOrIsRefused) {
    std::string han;
    for (int i = 0; i < 10000; ++i) {
        han += "中";
    }
    struct Case {
        const char* what;
        std::string name;
        std::string stored;  // "" when refused
    } cases[] = {
        {"empty", "", ""},
        {"only blanks and line breaks", " \r\n\t ", ""},
        {"a line break inside", "one\ntwo", "one two"},
        {"10 000 letters", std::string(10000, 'x'), std::string(kMaxBookmarkName, 'x')},
        {"10 000 Chinese characters, cut between characters", han,
         han.substr(0, kMaxBookmarkName * 3)},
    };
    AddBookmark("http://a/", "A", records_, ini_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CleanBookmarkName(c.name), c.stored);
        EXPECT_EQ(RenameBookmark("http://a/", c.name, records_, ini_), !c.stored.empty());
        const std::string expected =
            c.stored.empty() ? records_.m_arrBookmarks[0].m_strTitle : c.stored;
        EXPECT_EQ(restart(), (Items{{expected, "http://a/"}}));
    }
}

// "bookmark.ini" cannot be written: a rename or removal is shown for this
// run, says why, and is written with the next change once the way is free.
TEST_F(BookmarkTest, AChangeThatCannotBeWrittenIsShownAndWrittenWithTheNext) {
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=2\nNO0URL=http://a/\nNO0Title=A\nNO1URL=http://b/\nNO1Title=B\n"));
    LoadBookmarks(records_, ini_, favorites_);
    namespace fs = std::filesystem;
    fs::permissions(ini_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    int error = 0;
    EXPECT_TRUE(RemoveBookmark("http://a/", records_, ini_, &error));
    EXPECT_EQ(error, EACCES);
    error = 0;
    EXPECT_TRUE(RenameBookmark("http://b/", "New", records_, ini_, &error));
    EXPECT_EQ(error, EACCES);
    const Items shown = {{"New", "http://b/"}};
    EXPECT_EQ(records_.m_arrBookmarks, shown);
    EXPECT_EQ(restart(), (Items{{"A", "http://a/"}, {"B", "http://b/"}}));

    fs::permissions(ini_, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(AddBookmark("http://c/", "C", records_, ini_, &error), -1);
    EXPECT_EQ(error, 0);
    const Items now = {{"C", "http://c/"}, {"New", "http://b/"}};
    EXPECT_EQ(records_.m_arrBookmarks, now);
    EXPECT_EQ(restart(), now);
    EXPECT_TRUE(records_.m_arrUnsavedBookmarks.empty());
}

// A rename or removal is made on the file as it is when written: what
// another writer added meanwhile stays, and what it removed stays removed,
// even when this run renames it.
TEST_F(BookmarkTest, ARenameOrRemovalKeepsWhatAnotherWriterDid) {
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=3\nNO0URL=http://a/\nNO0Title=A\nNO1URL=http://b/\nNO1Title=B\n"
                "NO2URL=http://c/\nNO2Title=C\n"));
    put_shortcut("Fav.url", "http://fav/");
    LoadBookmarks(records_, ini_, favorites_);
    // The other put one on top and took C out.
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=3\nNO0URL=http://theirs/\nNO0Title=Theirs\nNO1URL=http://a/\n"
                "NO1Title=A\nNO2URL=http://b/\nNO2Title=B\n"));
    int error = -1;
    EXPECT_TRUE(RenameBookmark("http://c/", "C2", records_, ini_, &error));
    EXPECT_EQ(error, 0);
    // The list shows the file now: C is gone from it as well.
    EXPECT_FALSE(IsStoredBookmark("http://c/", records_));
    EXPECT_TRUE(RemoveBookmark("http://a/", records_, ini_, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(RenameBookmark("http://b/", "B2", records_, ini_, &error));
    EXPECT_EQ(error, 0);
    const Items now = {{"Theirs", "http://theirs/"}, {"B2", "http://b/"}, {"Fav", "http://fav/"}};
    EXPECT_EQ(records_.m_arrBookmarks, now);
    EXPECT_EQ(restart(), now);
}

// Another writer changes "bookmark.ini" while the browser runs: a second
// browser on the profile, a hand edit, another program. An addition is
// written on top of what the file holds then, so what the other wrote stays,
// in the file and in the list; what the other took out stays out.
TEST_F(BookmarkTest, AnAdditionKeepsWhatAnotherWriterPutInTheFile) {
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=2\nNO0URL=http://a/\nNO0Title=A\nNO1URL=http://b/\nNO1Title=B\n"));
    put_shortcut("Fav.url", "http://fav/");
    LoadBookmarks(records_, ini_, favorites_);
    ASSERT_EQ(AddBookmark("http://mine/", "Mine", records_, ini_), -1);

    // The other put one on top and took B out.
    ASSERT_NO_FATAL_FAILURE(
        put_ini("[URLS]\nCOUNT=3\nNO0URL=http://theirs/\nNO0Title=Theirs\nNO1URL=http://mine/\n"
                "NO1Title=Mine\nNO2URL=http://a/\nNO2Title=A\n"));
    int error = -1;
    EXPECT_EQ(AddBookmark("http://later/", "Later", records_, ini_, &error), -1);
    EXPECT_EQ(error, 0);
    const Items now = {{"Later", "http://later/"},
                       {"Theirs", "http://theirs/"},
                       {"Mine", "http://mine/"},
                       {"A", "http://a/"},
                       {"Fav", "http://fav/"}};
    EXPECT_EQ(records_.m_arrBookmarks, now);
    EXPECT_EQ(restart(), now);
}

// Two browsers on one profile, each with its own list in memory, adding
// bookmarks at the same time: every addition either says it failed or is in
// the file at the end.
TEST_F(BookmarkTest, TwoProcessesAddingAtOnceLoseNoBookmark) {
    constexpr int kEach = 25;
    auto add_all = [&](char who) {
        CURLRecords records;
        LoadBookmarkFile(records, ini_);
        std::string failed;
        for (int i = 0; i < kEach; ++i) {
            int error = 0;
            AddBookmark("http://" + std::string(1, who) + std::to_string(i) + "/", "T", records,
                        ini_, &error);
            failed += error == 0 ? '.' : 'x';
        }
        return failed;
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(fds[0]);
        const std::string failed = add_all('q');
        platform::write_all(fds[1], failed);
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string mine = add_all('p');
    std::string theirs;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        theirs.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kEach));

    const Items stored = restart();
    for (const auto& [who, told] : {std::pair{'p', mine}, std::pair{'q', theirs}}) {
        for (int i = 0; i < kEach; ++i) {
            const std::string url = "http://" + std::string(1, who) + std::to_string(i) + "/";
            const bool kept = std::any_of(stored.begin(), stored.end(), [&](const CURLItem& item) {
                return item.m_strURL == url;
            });
            EXPECT_TRUE(kept || told[static_cast<std::size_t>(i)] == 'x')
                << url << " was reported saved and is lost";
        }
    }
}

// "bookmark.ini" cannot be written: the addition says why, stays in the list
// for this run, and is written with the next addition once the way is free.
TEST_F(BookmarkTest, AnAdditionThatCannotBeWrittenSaysWhyAndIsWrittenWithTheNext) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<bool()> block;  // false: this machine cannot make the fault
        std::function<void()> free;
        int error;
    };
    const std::string seeded = "[URLS]\nCOUNT=1\nNO0URL=http://a/\nNO0Title=A\n";
    auto immutable = [&](bool on) {
        const int fd = ::open(ini_.c_str(), O_RDONLY);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return ok;
    };
    const Case cases[] = {
        {"read-only file",
         [&] {
             fs::permissions(
                 ini_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return true;
         },
         [&] { fs::permissions(ini_, fs::perms::owner_write, fs::perm_options::add); }, EACCES},
        {"immutable file", [&] { return immutable(true); }, [&] { immutable(false); }, EPERM},
        {"a folder in its place",
         [&] {
             fs::rename(ini_, folder_ + "aside");
             return fs::create_directory(ini_);
         },
         [&] {
             fs::remove(ini_);
             fs::rename(folder_ + "aside", ini_);
         },
         EISDIR},
        {"a pipe in its place",
         [&] {
             fs::rename(ini_, folder_ + "aside");
             return ::mkfifo(ini_.c_str(), 0600) == 0;
         },
         [&] {
             fs::remove(ini_);
             fs::rename(folder_ + "aside", ini_);
         },
         EINVAL},
        // The data folder removed while the browser runs: the file goes
        // with it, and the bookmarks this run shows are written again.
        {"its folder removed",
         [&] {
             fs::rename(folder_, folder_.substr(0, folder_.size() - 1) + ".aside");
             return true;
         },
         [&] { fs::create_directory(folder_); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder_);
        ASSERT_NO_FATAL_FAILURE(put_ini(seeded));
        CURLRecords records;
        LoadBookmarkFile(records, ini_);
        if (!c.block()) {
            std::cout << "skipped: this file system cannot make the fault" << std::endl;
            continue;
        }
        int error = 0;
        EXPECT_EQ(AddBookmark("http://first/", "First", records, ini_, &error), -1);
        EXPECT_EQ(error, c.error);
        const Items shown = {{"First", "http://first/"}, {"A", "http://a/"}};
        EXPECT_EQ(records.m_arrBookmarks, shown);
        c.free();
        EXPECT_EQ(AddBookmark("http://second/", "Second", records, ini_, &error), -1);
        EXPECT_EQ(error, 0);
        const Items both = {
            {"Second", "http://second/"}, {"First", "http://first/"}, {"A", "http://a/"}};
        EXPECT_EQ(records.m_arrBookmarks, both);
        EXPECT_EQ(restart(), both);
        EXPECT_TRUE(records.m_arrUnsavedBookmarks.empty());
        fs::remove_all(folder_.substr(0, folder_.size() - 1) + ".aside");
    }
}

// Favourites, sorted: the walk takes entries in the order the system lists them.
Items sorted(Items items) {
    std::sort(items.begin(), items.end(), [](const CURLItem& a, const CURLItem& b) {
        // The address breaks a tie between equal titles, so the result does not depend on the
        // order of the walk.
        return a.m_strTitle != b.m_strTitle ? a.m_strTitle < b.m_strTitle : a.m_strURL < b.m_strURL;
    });
    return items;
}

// A shortcut is a file whose name ends in ".url" in any letter case, and its title is the name
// without that ending. Names that begin with a dot are passed over, and a folder of that kind
// takes its contents with it. A shortcut without a readable address is still listed, with an empty
// one.
TEST_F(BookmarkTest, FavouritesAreTheVisibleShortcutsOfTheFolderAndItsSubFolders) {
    put_shortcut("Baidu.url", "http://baidu.test/");
    put_shortcut("News.URL", "http://news.test/");
    put_shortcut("readme.txt", "http://readme.test/");
    put_shortcut("Sub/Deeper/Deep.url", "http://deep.test/");
    put_shortcut(".hidden.url", "http://hidden.test/");
    put_shortcut(".url", "http://dot.test/");
    put_shortcut(".Hidden folder/In.url", "http://in-hidden.test/");
    put(favorites_ + "No section.url", "URL=http://nosection.test/\n");
    put(favorites_ + "No address.url", "[InternetShortcut]\nIconIndex=0\n");
    // The explicit length keeps the bytes after the leading zero, where a C string would end.
    put(favorites_ + "Junk.url", std::string("\x00\xFF\xFE\x01[\n\x80", 8));
    put(favorites_ + "Sub/中文.url", "[InternetShortcut]\nURL=http://中文.test/\n");
    // A shortcut linked in counts; a folder linked in is never walked, so a
    // link back up cannot loop.
    ASSERT_EQ(::symlink((favorites_ + "Baidu.url").c_str(), (favorites_ + "Link.url").c_str()), 0);
    ASSERT_EQ(::symlink(favorites_.c_str(), (favorites_ + "Sub/Loop").c_str()), 0);
    // A relative target is resolved from the folder that holds the link, so "../.." in Sub/Deeper
    // leads back to the favourites folder itself.
    ASSERT_EQ(::symlink("../..", (favorites_ + "Sub/Deeper/Up").c_str()), 0);
    // A pipe named like a shortcut would block its reader.
    ASSERT_EQ(::mkfifo((favorites_ + "Pipe.url").c_str(), 0600), 0);

    records_.ImportFavorites(favorites_);
    EXPECT_EQ(sorted(records_.m_arrBookmarks), sorted({{"Baidu", "http://baidu.test/"},
                                                       {"News", "http://news.test/"},
                                                       {"Deep", "http://deep.test/"},
                                                       {"Link", "http://baidu.test/"},
                                                       {"中文", "http://中文.test/"},
                                                       {"No section", ""},
                                                       {"No address", ""},
                                                       {"Junk", ""}}));
    // The count takes in the linked shortcut and the three without an address, so it equals the
    // number of entries added to the list.
    EXPECT_EQ(records_.m_nFavoriteBookmarks, 8);
}

// A shortcut is a few hundred bytes; one made huge costs no more than that,
// and an address of the full 2 047 characters still comes whole.
TEST_F(BookmarkTest, AHugeShortcutIsReadOnlyAsFarAsAShortcutGoes) {
    const std::string long_url = "http://long.test/" + std::string(2047 - 17, 'x');
    put(favorites_ + "Huge.url", "[InternetShortcut]\r\nURL=http://huge.test/\r\n");
    std::filesystem::resize_file(favorites_ + "Huge.url", 100 * 1024 * 1024);
    put(favorites_ + "Long.url", "[InternetShortcut]\r\nURL=" + long_url + "\r\n");
    put(favorites_ + "Utf16.url",
        platform::to_utf16le(
            "[InternetShortcut]\r\nURL=http://中文.test/" + std::string(2047 - 16, 'y') + "\r\n",
            true));
    // Its address lies past what a shortcut holds: it is never read.
    put(favorites_ + "Far.url", "[InternetShortcut]\r\n" +
                                    std::string(CURLRecords::kShortcutBytes, ';') +
                                    "\r\nURL=http://far.test/\r\n");
    const long long before = test_support::bytes_read_so_far();
    records_.ImportFavorites(favorites_);
    EXPECT_LT(test_support::bytes_read_so_far() - before, 4 * CURLRecords::kShortcutBytes + 65536);
    EXPECT_EQ(sorted(records_.m_arrBookmarks),
              sorted({{"Huge", "http://huge.test/"},
                      {"Long", long_url},
                      {"Utf16", "http://中文.test/" + std::string(2047 - 16, 'y')},
                      {"Far", ""}}));
}

// The walk lists a folder's entries in name order, letter case aside and
// files and folders mixed, each folder's shortcuts where its name falls,
// whatever order they were made in (the order this system would list them).
TEST_F(BookmarkTest, FavouritesComeInNameOrderDepthFirst) {
    const char* made[] = {"zeta.url", "Beta/b2.url", "alpha.url", "Beta/B1.url", "Gamma.url",
                          "a_b.url",  "aab.url",     "中文.url",  "Beta/a.url"};
    for (const char* name : made) {
        put_shortcut(name, std::string("http://") + name + "/");
    }
    records_.ImportFavorites(favorites_);
    std::vector<std::string> titles;
    for (const CURLItem& item : records_.m_arrBookmarks) {
        titles.push_back(item.m_strTitle);
    }
    // In upper case "_" comes after the letters: "AAB" and "ALPHA" before "A_B".
    EXPECT_EQ(titles, (std::vector<std::string>{"aab", "alpha", "a_b", "a", "B1", "b2", "Gamma",
                                                "zeta", "中文"}));
}

// One chain of nested folders holds a shortcut at each level, three levels further than the walk
// may go. Depth 1 is a direct sub-folder of the favourites folder.
TEST_F(BookmarkTest, TheWalkStopsAtItsDepthAndAnEmptyPathWalksNothing) {
    std::string deep;
    for (int depth = 1; depth <= CURLRecords::kMaxFavoritesDepth + 3; ++depth) {
        deep += "d/";
        // The address is the same at every level, so the test also shows that the import does not
        // drop repeated addresses.
        put_shortcut(deep + "At" + std::to_string(depth) + ".url", "http://x/");
    }
    // The closing slash is cut off here, since the walk has to accept a folder path in either
    // form.
    records_.ImportFavorites(favorites_.substr(0, favorites_.size() - 1));
    std::vector<std::string> titles;
    for (const CURLItem& item : records_.m_arrBookmarks) {
        titles.push_back(item.m_strTitle);
    }
    std::vector<std::string> expected;
    for (int depth = 1; depth <= CURLRecords::kMaxFavoritesDepth; ++depth) {
        expected.push_back("At" + std::to_string(depth));
    }
    // Both lists are sorted as text, which may put At10 before At2; that does no harm as long as
    // both sides are sorted alike.
    std::sort(titles.begin(), titles.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);

    // An empty path is not the root folder; a missing one is nothing either.
    CURLRecords other;
    // With the favourites folder as the current one, an empty path mistaken for "here" would find
    // the shortcuts above and fail the test.
    ASSERT_EQ(::chdir(favorites_.c_str()), 0);
    other.ImportFavorites("");
    other.ImportFavorites(folder_ + "missing/");
    EXPECT_TRUE(other.m_arrBookmarks.empty());
    // The current folder is about to be deleted by TearDown, and the process would be left in a
    // folder that no longer exists, where relative paths fail for later tests.
    ASSERT_EQ(::chdir("/"), 0);
}

// The registry store's value and the environment, set for one test.
class FavoritesFolderTest : public ::testing::Test {
  protected:
    // Windows keeps the user's folder paths under this key, often with %NAME% variables in them,
    // which is why the value needs expanding.
    static constexpr const char* kKey =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
        "Folders";
    // The store and the environment belong to the whole process. Clean-up sits here so that it
    // also happens when an ASSERT ends the test early.
    void TearDown() override {
        platform::RegistryStore::user().delete_value(kKey, "Favorites");
        unsetenv("TARNEL_TEST_FAVORITES");
        unsetenv("USERPROFILE");
    }
};

// Variables are replaced first, then closing slashes are reduced to one:
// "%TARNEL_TEST_FAVORITES%//" becomes "/env/value//" and then "/env/value/". A double slash inside
// the path stays. Unknown names and a lone percent sign are kept as text. An empty value gives an
// empty result, while a missing value falls back to the Favorites folder in the home folder.
TEST_F(FavoritesFolderTest, TheValueIsExpandedFromTheEnvironment) {
    const std::string home = std::getenv("HOME");
    setenv("TARNEL_TEST_FAVORITES", "/env/value", 1);
    struct Case {
        const char* value;  // nullptr: no value stored
        std::string expected;
    } cases[] = {
        {nullptr, home + "/Favorites/"},
        {"%USERPROFILE%/Favorites", home + "/Favorites/"},
        {"%TARNEL_TEST_FAVORITES%//", "/env/value/"},
        {"%TARNEL_TEST_FAVORITES%/%TARNEL_TEST_FAVORITES%", "/env/value//env/value/"},
        {"/a/%NOT_SET_ANYWHERE%%TARNEL_TEST_FAVORITES%", "/a/%NOT_SET_ANYWHERE%/env/value/"},
        {"/100%/done", "/100%/done/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no value)");
        if (c.value) {
            ASSERT_TRUE(platform::RegistryStore::user().set_value(kKey, "Favorites", c.value));
        } else {
            platform::RegistryStore::user().delete_value(kKey, "Favorites");
        }
        EXPECT_EQ(GetFavoritesFolder(), c.expected);
    }
    // USERPROFILE set in the environment wins over the home folder.
    setenv("USERPROFILE", "/profile", 1);
    // The backslash is kept as it stands, and a slash is still added at the end.
    ASSERT_TRUE(platform::RegistryStore::user().set_value(kKey, "Favorites", "%USERPROFILE%\\Fav"));
    EXPECT_EQ(GetFavoritesFolder(), "/profile\\Fav/");
}

// A page holds 100 bookmarks, so 101 are the fewest that need a second page. The last one added,
// number 100, comes first.
TEST_F(BookmarkTest, TheBookmarkPageListsTheBookmarksWithoutTimesAndPagesOnItsOwn) {
    for (int i = 0; i < 101; ++i) {
        AddBookmark("http://b.test/" + std::to_string(i), "B&" + std::to_string(i), records_, ini_);
    }
    // An arbitrary value that the check at the end looks for again: building bookmark pages must
    // leave the paging of the history alone.
    records_.m_nHistoryPage = 5;
    BuildBookmarkPages(records_, folder_);
    EXPECT_EQ(records_.m_nBookmarkPages, 2);
    EXPECT_EQ(records_.m_nBookmarkPage, 1);
    std::string bytes;
    ASSERT_TRUE(platform::read_file(folder_ + "bookmark.html", bytes));
    // The byte-order mark takes two bytes, and substr(2) on a shorter view would throw, so the
    // size is checked first.
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = platform::from_utf16le(std::string_view(bytes).substr(2));
    EXPECT_EQ(text.find("<div class=\"time\">"), std::string::npos);
    EXPECT_NE(text.find("<title>书签管理器</title>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<div class=\"logo\"><img src=\"bookmark.jpg\" /></div>\r\n"),
              std::string::npos);
    // The latest addition heads page 1.
    EXPECT_NE(text.find("<ul>\r\n<li class=\"item\">\r\n<div class=\"mylink\"><a "
                        "href=\"http://b.test/100\">B&amp;100</a></div>\r\n</li>\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("<li class=\"direction\"><a href=\"@gonextBK\"  target=\"_self\" "
                        ">下一页</a></li>\r\n"),
              std::string::npos);
    // Page 1 has a link forward but none back.
    EXPECT_EQ(text.find("@golastBK"), std::string::npos);
    EXPECT_TRUE(text.ends_with("</ul>\r\n</head>\r\n</div>\r\n</body>\r\n</html>\r\n"));
    // With two pages, page 3 is refused with -1 instead of being moved to the nearest page.
    EXPECT_EQ(WriteBookmarkPage(3, records_, folder_), -1);
    EXPECT_EQ(records_.m_nHistoryPage, 5);
}

}  // namespace
