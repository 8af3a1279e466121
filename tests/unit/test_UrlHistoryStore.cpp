// The URL history store: one row per address, titles that are never blanked,
// newest-first listing, clearing, a damaged file set aside, and visits that
// survive a process ending at once.
#include "platform/services/UrlHistoryStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Folders.h"
#include "platform/core/Process.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/core/TestFiles.h"

using platform::UrlHistoryEntry;
using platform::UrlHistoryStore;
using test_support::HeldDatabase;

namespace {

// Copies the entries out in the order for_each hands them over, so a test can index and compare
// them after the listing has ended. The default limit of 0 lists without a limit.
std::vector<UrlHistoryEntry> all(const UrlHistoryStore& store, std::size_t limit = 0) {
    std::vector<UrlHistoryEntry> rows;
    store.for_each([&](const UrlHistoryEntry& e) { rows.push_back(e); }, limit);
    return rows;
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the contents.
std::vector<std::string> urls(const std::vector<UrlHistoryEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.url);
    }
    return out;
}

// Every behaviour holds in memory and on disk alike.
class UrlHistoryStoreTest : public ::testing::TestWithParam<bool> {
  protected:
    // Runs before each test body; a failed assertion here keeps the body from running, so tests
    // may use store_ without checking it. ":memory:" is SQLite's name for a database that lives
    // only as long as its connection, so no in-memory test sees another's rows.
    void SetUp() override {
        if (GetParam()) {
            folder_ = test_support::make_test_folder("hist");
            ASSERT_FALSE(folder_.empty());
            path_ = folder_ + "/urlhistory.sqlite";
        } else {
            path_ = ":memory:";
        }
        store_ = std::make_unique<UrlHistoryStore>(path_);
        ASSERT_TRUE(store_->is_open());
    }

    std::string folder_;
    std::string path_;
    std::unique_ptr<UrlHistoryStore> store_;
};

// The parameter chooses the storage: false gives the in-memory store, true the file. The lambda
// turns it into the suffix of the test name, so a failure shows which of the two broke.
INSTANTIATE_TEST_SUITE_P(UrlHistoryStore, UrlHistoryStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

// The address a.test is visited at 100, 50 and 120: the late arrival still counts as a visit,
// giving 3, while the row ends at 120. With b.test at 70, a.test is listed first.
TEST_P(UrlHistoryStoreTest, ARevisitUpdatesItsRowAndKeepsTheNewestTime) {
    ASSERT_TRUE(store_->record("http://a.test/", "A", 100));
    ASSERT_TRUE(store_->record("http://b.test/", "B", 70));
    ASSERT_TRUE(store_->record("http://a.test/", "A", 50));  // an older time arrives late
    ASSERT_TRUE(store_->record("http://a.test/", "A", 120));

    EXPECT_EQ(store_->count(), 2);
    auto rows = all(*store_);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].url, "http://a.test/");
    EXPECT_EQ(rows[0].last_visit, 120);
    EXPECT_EQ(rows[0].visit_count, 3);
    EXPECT_EQ(rows[1].url, "http://b.test/");
    EXPECT_EQ(rows[1].visit_count, 1);
}

// The steps run in order on one row and build on each other: the two blank titles must leave the
// "Alpha" of the first step in place, and "Gamma" replaces the "Beta" set just before it.
// Reordering the steps changes what each one should expect.
TEST_P(UrlHistoryStoreTest, AnEmptyTitleNeverOverwritesAKnownOne) {
    struct Step {
        const char* what;
        bool by_record;  // record() with a new time, else update_title()
        const char* title;
        const char* expected;
    };
    const Step steps[] = {
        {"first visit", true, "Alpha", "Alpha"},
        {"committed before the title arrived", true, "", "Alpha"},
        {"blank title change", false, "", "Alpha"},
        {"title change", false, "Beta", "Beta"},
        {"revisit with a title", true, "Gamma", "Gamma"},
    };
    std::int64_t time = 1000;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.by_record) {
            // The clock is raised before use, so the three recorded visits carry 1001, 1002 and
            // 1003 and none is an older time arriving late.
            store_->record("http://t.test/", step.title, ++time);
        } else {
            store_->update_title("http://t.test/", step.title);
        }
        auto rows = all(*store_);
        // Must stop the test when it fails, because the next line indexes the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, step.expected);
    }
}

// A title change only touches an existing row; it is not a visit and so must not create one.
TEST_P(UrlHistoryStoreTest, ATitleForAnUnknownAddressAddsNothing) {
    store_->update_title("http://never.test/", "Never");
    EXPECT_EQ(store_->count(), 0);
}

TEST_P(UrlHistoryStoreTest, AnEmptyAddressIsRefused) {
    EXPECT_FALSE(store_->record("", "title", 5));
    EXPECT_EQ(store_->count(), 0);
}

// After the revisit the times are 40 for old, 30 for new and 20 for mid. The limit applies to the
// sorted list, so a limit of 2 drops mid, the oldest, and not the address that was recorded last.
TEST_P(UrlHistoryStoreTest, ListsNewestFirstUpToTheLimit) {
    store_->record("http://old.test/", "", 10);
    store_->record("http://new.test/", "", 30);
    store_->record("http://mid.test/", "", 20);
    store_->record("http://old.test/", "", 40);  // a revisit moves it to the front

    EXPECT_EQ(urls(all(*store_)), (std::vector<std::string>{"http://old.test/", "http://new.test/",
                                                            "http://mid.test/"}));
    EXPECT_EQ(urls(all(*store_, 2)),
              (std::vector<std::string>{"http://old.test/", "http://new.test/"}));
}

// The quotes and the SQL in the title would break or alter a statement built by pasting text
// together. The address mixes raw non-ASCII characters, a space and an escaped %20, so any
// encoding or decoding on the way in or out would show.
TEST_P(UrlHistoryStoreTest, TextIsKeptByteForByte) {
    const std::string url = "http://例子.测试/路径?q=一 二&x=%20";
    const std::string title = "标题 — \"quoted\" 'single' ; DROP TABLE urls;";
    store_->record(url, title, 7);
    auto rows = all(*store_);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].url, url);
    EXPECT_EQ(rows[0].title, title);
}

TEST_P(UrlHistoryStoreTest, ClearEmptiesTheStoreAndRecordingGoesOn) {
    store_->record("http://a.test/", "A", 1);
    store_->record("http://b.test/", "B", 2);
    ASSERT_TRUE(store_->clear());
    EXPECT_EQ(store_->count(), 0);
    EXPECT_TRUE(all(*store_).empty());

    // The blank title is deliberate: had anything of the old row outlived the clearing, the rule
    // that a blank keeps a known title would bring back "A", and the count would be 2.
    store_->record("http://a.test/", "", 3);
    auto rows = all(*store_);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visit_count, 1);
    EXPECT_EQ(rows[0].title, "");
}

// Calls back into the store in the middle of a listing, which would hang if for_each held a
// non-recursive lock around the callback. Starting at -1 tells a callback that did not run from a
// count of 0.
TEST_P(UrlHistoryStoreTest, TheCallbackMayUseTheStore) {
    store_->record("http://a.test/", "A", 1);
    std::int64_t seen = -1;
    store_->for_each([&](const UrlHistoryEntry&) { seen = store_->count(); });
    EXPECT_EQ(seen, 1);
}

TEST_P(UrlHistoryStoreTest, AWorkerListsWhileTheUiThreadRecords) {
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::thread reader([&] {
        while (!done) {
            // Starts at the largest value so that the first entry of each listing passes. Equal
            // times pass too, since the check is for order and not for distinct times.
            std::int64_t last = INT64_MAX;
            bool ordered = true;
            store_->for_each([&](const UrlHistoryEntry& e) {
                ordered = ordered && e.last_visit <= last;
                last = e.last_visit;
            });
            EXPECT_TRUE(ordered);
            ++listings;
        }
    });
    // Recording goes on until the reader has listed at least once, however
    // late its thread gets to run.
    for (int i = 0; i < 300 || listings.load() == 0; ++i) {
        store_->record("http://site.test/" + std::to_string(i % 50), "t", i);
    }
    // The flag has to be set before the join, or the reader would loop on and the join would not
    // return. The join in turn must come before the thread object is destroyed, which would
    // otherwise end the program.
    done = true;
    reader.join();
    EXPECT_EQ(store_->count(), 50);
    EXPECT_GT(listings.load(), 0);
}

// Integer division gives the ten addresses the times 100, 100, 101, 101 up to 104, 104. In batches
// of 3 the first one ends between the two entries of 103, so resuming by time alone would repeat
// or skip one of them.
TEST_P(UrlHistoryStoreTest, BatchesReadEveryEntryOnceNewestFirstWhileVisitsGoOn) {
    for (int i = 0; i < 10; ++i) {
        // Pairs of equal times: the order within a tie must carry across batches.
        store_->record("http://site.test/" + std::to_string(i), "t", 100 + i / 2);
    }
    // Taken before the batches start, because the visits made during the read change the order of
    // the full listing.
    const std::vector<std::string> expected = urls(all(*store_));
    std::vector<std::string> read;
    std::vector<std::size_t> sizes;
    const bool whole = store_->read_in_batches(3, [&](std::vector<UrlHistoryEntry>& batch) {
        sizes.push_back(batch.size());
        for (const auto& e : batch) {
            read.push_back(e.url);
        }
        // Visits during the read: a new address and one already read or not
        // yet read come out newer than where the read has got to.
        store_->record("http://new.test/" + std::to_string(sizes.size()), "", 1000);
        store_->record("http://site.test/0", "", 1000);
    });
    EXPECT_TRUE(whole);
    // The first callback moves site.test/0 from 100 to 1000, ahead of the read position, before
    // its turn has come. Nine of the ten entries are left to read, in three full batches, and no
    // empty batch follows.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3}));
    // The revisited address is taken out of both lists, so this comparison covers just the entries
    // whose place did not change: each read once, in the original order.
    std::vector<std::string> not_revisited = expected;
    std::erase(not_revisited, "http://site.test/0");
    std::vector<std::string> read_but_revisited = read;
    std::erase(read_but_revisited, "http://site.test/0");
    EXPECT_EQ(read_but_revisited, not_revisited);
}

// On disk only --------------------------------------------------------------

class UrlHistoryStoreFileTest : public ::testing::Test {
  protected:
    // Prepares only the path. Each test opens its own stores, because when a store is opened and
    // closed is part of what is tested.
    void SetUp() override {
        folder_ = test_support::make_test_folder("hist");
        ASSERT_FALSE(folder_.empty());
        path_ = folder_ + "/urlhistory.sqlite";
    }
    std::string folder_;
    std::string path_;
};

TEST_F(UrlHistoryStoreFileTest, VisitsAreThereAfterReopening) {
    {
        // The inner scope destroys this store before the next one opens, so the row can only come
        // from the file.
        UrlHistoryStore store(path_);
        store.record("http://a.test/", "A", 11);
    }
    UrlHistoryStore again(path_);
    auto rows = all(again);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "A");
    EXPECT_EQ(rows[0].last_visit, 11);
}

// The address a.test/x begins with the removed one and must stay: removal compares whole
// addresses, not beginnings. An empty address is refused, unlike one that is merely absent.
TEST_P(UrlHistoryStoreTest, RemovingAnAddressTakesOnlyItsRow) {
    ASSERT_TRUE(store_->record("http://a.test/", "A", 1));
    ASSERT_TRUE(store_->record("http://b.test/", "B", 2));
    ASSERT_TRUE(store_->record("http://a.test/x", "AX", 3));
    EXPECT_TRUE(store_->remove("http://a.test/"));
    // Gone already, or never known: nothing left to remove is no failure.
    EXPECT_TRUE(store_->remove("http://a.test/"));
    EXPECT_FALSE(store_->remove(""));
    EXPECT_EQ(urls(all(*store_)), (std::vector<std::string>{"http://a.test/x", "http://b.test/"}));
}

// While another program holds the file, a removal is refused and a visit of
// the address stays queued; once the file is free, a removal takes both the
// row and the queued visit, so nothing brings the address back.
TEST_F(UrlHistoryStoreFileTest, ARemovalWhileTheFileIsHeldIsRefusedAndLaterTakesTheQueuedVisit) {
    UrlHistoryStore store(path_);
    ASSERT_TRUE(store.record("http://gone.test/", "Gone", 1));
    ASSERT_TRUE(store.record("http://kept.test/", "Kept", 2));
    {
        HeldDatabase holder(path_, HeldDatabase::Hold::Write);
        ASSERT_TRUE(holder.held());
        // Recording reports success although the file is locked, because the visit is taken into
        // the queue; queued() is what tells it apart from a written one.
        ASSERT_TRUE(store.record("http://gone.test/", "Gone again", 3));
        ASSERT_EQ(store.queued(), 1u);
        // A refused removal must change nothing, so the queued visit is still there afterwards.
        EXPECT_FALSE(store.remove("http://gone.test/"));
        EXPECT_EQ(store.queued(), 1u);
    }
    EXPECT_TRUE(store.remove("http://gone.test/"));
    EXPECT_EQ(store.queued(), 0u);
    ASSERT_TRUE(store.flush(std::chrono::milliseconds(2000)));
    // A second store reads what is really in the file, so neither the old row nor the queued visit
    // can be hiding in the first store's memory.
    UrlHistoryStore again(path_);
    EXPECT_EQ(urls(all(again)), (std::vector<std::string>{"http://kept.test/"}));
}

TEST_F(UrlHistoryStoreFileTest, ADamagedFileIsSetAsideAndANewOneStarted) {
    const std::string junk(4096, '\x5a');
    ASSERT_TRUE(platform::write_file_atomic(path_, "not a database at all\n" + junk));

    UrlHistoryStore store(path_);
    ASSERT_TRUE(store.is_open());
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.record("http://a.test/", "A", 1));
    EXPECT_EQ(store.count(), 1);

    std::string aside;
    // The damaged file is kept under its own name with ".damaged" added, byte for byte, while the
    // original path now holds the new database.
    ASSERT_TRUE(platform::read_file(path_ + ".damaged", aside));
    EXPECT_EQ(aside, "not a database at all\n" + junk);
}

TEST_F(UrlHistoryStoreFileTest, AVisitSurvivesAProcessThatEndsAtOnce) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The browser ends with _exit when its window closes: no destructor
        // runs and the connection is never closed.
        auto* store = new UrlHistoryStore(path_);
        bool ok = store->record("http://kept.test/", "Kept", 42);
        // The result of the recording travels in the exit status, since the child's memory is not
        // shared with the parent. _exit also keeps the child from running the test program's own
        // exit handlers.
        _exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    UrlHistoryStore store(path_);
    auto rows = all(store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].url, "http://kept.test/");
    EXPECT_EQ(rows[0].title, "Kept");
    EXPECT_EQ(rows[0].last_visit, 42);
}

TEST_F(UrlHistoryStoreFileTest, ACutOffFileIsSetAsideWithEveryRowThatCanStillBeRead) {
    // Enough rows to fill several pages; every third address visited twice.
    std::vector<UrlHistoryEntry> written;
    {
        UrlHistoryStore store(path_);
        for (int i = 0; i < 300; ++i) {
            const std::string url = "http://site" + std::to_string(i) + ".test/some/path";
            const std::string title = "Page " + std::to_string(i) + " with a longer title";
            store.record(url, title, 1000 + i);
            // The second visit has an older time and a blank title, so it may change only the
            // count. For i = 3 the row keeps its title and the time 1003 and has 2 visits, which
            // is what the list of written rows notes.
            if (i % 3 == 0) {
                store.record(url, "", 500);
            }
            written.push_back({url, title, 1000 + i, i % 3 == 0 ? 2 : 1});
        }
    }
    std::string whole;
    ASSERT_TRUE(platform::read_file(path_, whole));
    ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(whole.size() / 2)), 0);

    UrlHistoryStore store(path_);
    ASSERT_TRUE(store.is_open());
    std::string aside;
    ASSERT_TRUE(platform::read_file(path_ + ".damaged", aside));
    EXPECT_EQ(aside, whole.substr(0, whole.size() / 2));

    // The rows before the cut are kept, each exactly as it was.
    const auto rows = all(store);
    // How many rows survive depends on how they lie in the file's pages, so the test asks only for
    // some but not all, and then compares each survivor with what was written.
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), written.size());
    for (const auto& row : rows) {
        auto it = std::find_if(written.begin(), written.end(),
                               [&](const UrlHistoryEntry& w) { return w.url == row.url; });
        ASSERT_NE(it, written.end()) << row.url;
        EXPECT_EQ(row.title, it->title);
        EXPECT_EQ(row.last_visit, it->last_visit);
        EXPECT_EQ(row.visit_count, it->visit_count);
    }
    EXPECT_TRUE(store.record("http://after.test/", "After", 2000));
    EXPECT_EQ(store.count(), static_cast<std::int64_t>(rows.size()) + 1);
}

// The window's close ends the process at once; a visit still queued for a
// database that another program held gets a moment first.
TEST_F(UrlHistoryStoreFileTest, AQueuedVisitIsWrittenWhenTheProcessIsEndedAtOnce) {
    { UrlHistoryStore seed(path_); }
    struct Case {
        const char* what;
        bool released_before_close;
        bool kept;
    };
    const Case cases[] = {
        {"the holder lets go before the close", true, true},
        {"the holder keeps the database", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No connection may be open in this process when it forks.
        int to_child[2], to_parent[2];
        ASSERT_EQ(pipe(to_child), 0);
        ASSERT_EQ(pipe(to_parent), 0);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            char go = 0;
            if (read(to_child[0], &go, 1) != 1) {
                _exit(2);
            }
            auto* store = new UrlHistoryStore(path_);
            // Sends 'q' only if the visit was accepted and is the single one waiting. Without
            // that, a visit written straight away would pass the first case without testing the
            // queue.
            const char queued =
                store->record("http://kept.test/", "Kept", 42) && store->queued() == 1 ? 'q' : 'x';
            if (write(to_parent[1], &queued, 1) != 1 || read(to_child[0], &go, 1) != 1) {
                _exit(2);
            }
            platform::terminate_process(0);
        }
        char queued = 0, go = 'g';
        {
            // Opened after the fork, because an SQLite connection must not be carried into a child
            // process. The child is still waiting for its first byte, so the lock is in place
            // before it opens its store.
            HeldDatabase holder(path_, HeldDatabase::Hold::Write);
            EXPECT_TRUE(holder.held());
            EXPECT_EQ(write(to_child[1], &go, 1), 1);
            EXPECT_EQ(read(to_parent[0], &queued, 1), 1);
            if (c.released_before_close) {
                holder.release();
            }
            EXPECT_EQ(write(to_child[1], &go, 1), 1);
            int status = 0;
            // Waits while the holder is still in scope, so in the second case the lock outlasts
            // the child and its visit cannot be written. The child must end with status 0 there
            // too, rather than wait for the lock for good.
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) {
            close(fd);
        }
        EXPECT_EQ(queued, 'q');
        UrlHistoryStore store(path_);
        auto rows = all(store);
        ASSERT_EQ(rows.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(rows[0].url, "http://kept.test/");
            EXPECT_EQ(rows[0].title, "Kept");
            EXPECT_EQ(rows[0].last_visit, 42);
        }
        // Both cases share one file: the row kept by the first would make the second find 1 row
        // where it expects 0.
        store.clear();
    }
}

// Opening must not create missing parent folders, so even the topmost one, "no", is still absent
// afterwards. A closed store answers calls with false or 0.
TEST_F(UrlHistoryStoreFileTest, AnUnwritableFolderLeavesTheStoreClosedAndTheFolderAlone) {
    const std::string missing = folder_ + "/no/such/folder/urlhistory.sqlite";
    UrlHistoryStore store(missing);
    EXPECT_FALSE(store.is_open());
    EXPECT_FALSE(store.record("http://a.test/", "A", 1));
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(platform::folder_exists(folder_ + "/no"));
}

TEST(UrlHistoryStoreUser, LivesInThePrivateDataFolder) {
    EXPECT_EQ(UrlHistoryStore::user_path(), platform::data_home() + "/tarnel/urlhistory.sqlite");
    UrlHistoryStore& store = UrlHistoryStore::user();
    // Repeated calls return the same object, so its users share one store.
    EXPECT_EQ(&store, &UrlHistoryStore::user());
    EXPECT_TRUE(store.is_open());
    struct stat st {};
    ASSERT_EQ(stat((platform::data_home() + "/tarnel").c_str(), &st), 0);
    // The mask 0077 picks the permission bits of the group and of others. A mode of 0700 leaves 0
    // and passes; 0750 leaves 0050 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the folder is private to the user";
}

}  // namespace

TEST(UrlHistorySuggest, MatchesTheStartWithOrWithoutSchemeAndWww) {
    platform::UrlHistoryStore store(":memory:");
    store.record("https://www.example.com/a", "A", 100);
    store.record("http://example.org/", "B", 200);
    store.record("http://news.example.com/", "C", 300);
    store.record("http://news.example.com/", "C", 301);
    store.record("http://50%_off.test/", "D", 400);
    struct Case {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"exa", {"http://example.org/", "https://www.example.com/a"}},
        {"EXAMPLE.C", {"https://www.example.com/a"}},
        {"news", {"http://news.example.com/"}},
        {"http://e", {"http://example.org/"}},
        {"50%_", {"http://50%_off.test/"}},
        {"5%", {}},
        {"zzz", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto found = store.suggest(c.typed, 10);
        // Both lists are sorted because these cases check which addresses are found, not their
        // ranking.
        std::sort(found.begin(), found.end());
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.typed;
    }
    // The most visited comes first.
    store.record("http://example.org/", "B", 500);
    store.record("http://example.org/", "B", 501);
    EXPECT_EQ(store.suggest("ex", 1), std::vector<std::string>{"http://example.org/"});
}
