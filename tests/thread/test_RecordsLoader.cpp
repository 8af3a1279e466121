// The start-up loader fills the record lists on its own thread while the
// interface goes on: queued visits merged early, pages built, bookmarks
// added. Whatever the interleaving, nothing is lost or doubled and the
// loaded records keep their order; ThreadSanitizer reports any access
// outside the lock.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/core/MessageQueue.h"
#include "platform/services/UrlHistoryStore.h"
#include "records/BookmarkPage.h"
#include "records/HistoryPage.h"
#include "records/RecordsLoader.h"
#include "tests/support/core/TestFiles.h"

namespace {

// Two threads change m_arrHistory here: the loader puts in stored records while this thread queues
// and merges visits. The checks after the join must hold for whichever order the two happened to
// run in.
TEST(RecordsLoaderThreads, AHistoryLoadInBatchesMeetsTheInterfacesMerges) {
    platform::UrlHistoryStore store(":memory:");
    constexpr int kStored = 3000;
    for (int i = 0; i < kStored; ++i) {
        // Dividing by 3 gives three neighbouring records one time: 0, 1 and 2 get 10'000, and 2999
        // gets 10'999. The order check below therefore has to accept equal times. The visits start
        // at 100'000, so the newest visit is newer than every stored record.
        store.record("http://stored.test/" + std::to_string(i), "S", 10'000 + i / 3);
    }
    CURLRecords records;
    const int visits = static_cast<int>(CURLRecords::kMaxQueuedVisits) + 300;
    // A plain int is enough: the loader thread writes it and this thread reads it after join(),
    // which orders the two.
    int loaded = 0;
    std::thread loader([&] { loaded = LoadHistory(records, store, 50); });
    for (int i = 0; i < visits; ++i) {
        // Past the cap each visit merges the oldest one at once.
        AddVisitedPage({"V", "http://visit.test/" + std::to_string(i), 100'000 + i}, records);
        if (i % 500 == 0) {
            MergeVisitedPages(records);
        }
    }
    loader.join();
    // Visits may still be queued when the loop ends. Without this merge they would be missing from
    // the size checked below.
    MergeVisitedPages(records);

    EXPECT_EQ(loaded, kStored);
    auto lock = records.Lock();
    // An ASSERT, because front() below needs a list that is not empty.
    ASSERT_EQ(records.m_arrHistory.size(), static_cast<std::size_t>(kStored + visits));
    std::map<std::string, int> seen;
    // The largest value lets the first stored record pass; from then on each one may be as old as
    // the one before or older.
    std::int64_t last_stored = INT64_MAX;
    for (const CURLItem& item : records.m_arrHistory) {
        ++seen[item.m_strURL];
        if (item.m_strTitle == "S") {
            EXPECT_LE(item.m_time, last_stored);
            last_stored = item.m_time;
        }
    }
    // The size alone would miss one record lost and another doubled. As many different addresses
    // as entries rules that out.
    EXPECT_EQ(seen.size(), records.m_arrHistory.size());
    EXPECT_EQ(records.m_arrHistory.front().m_strURL,
              "http://visit.test/" + std::to_string(visits - 1));
}

TEST(RecordsLoaderThreads, BookmarksAddedDuringTheLoadAreAllStoredOnce) {
    const std::string folder = test_support::make_test_folder("loader");
    ASSERT_FALSE(folder.empty());
    const std::string ini = folder + "/bookmark.ini";
    const std::string favorites = folder + "/Favorites/";
    std::filesystem::create_directories(favorites);
    {
        std::ofstream out(ini);
        // The two entries already in the file have to survive forty additions written while the
        // loader reads.
        out << "[URLS]\nCOUNT=2\nNO0URL=http://file.test/0\nNO0Title=F0\n"
               "NO1URL=http://file.test/1\nNO1Title=F1\n";
    }
    // Enough favourites for several batches.
    constexpr int kFavorites = 2500;
    for (int i = 0; i < kFavorites; ++i) {
        // The stream is a temporary, closed at the end of its statement, so the 2500 files are not
        // held open together.
        std::ofstream(favorites + "Fav" + std::to_string(i) + ".url")
            << "[InternetShortcut]\nURL=http://fav.test/" << i << "\n";
    }
    CURLRecords records;
    constexpr int kAdded = 40;
    std::thread loader([&] { LoadBookmarks(records, ini, favorites); });
    for (int i = 0; i < kAdded; ++i) {
        AddBookmark(std::string("http://added.test/") + std::to_string(i),
                    std::string("A").append(std::to_string(i)), records, ini);
    }
    loader.join();

    {
        auto lock = records.Lock();
        EXPECT_EQ(records.m_nFavoriteBookmarks, kFavorites);
        ASSERT_EQ(records.m_arrBookmarks.size(), static_cast<std::size_t>(kAdded + 2 + kFavorites));
        // The forty added bookmarks take places 0 to 39, so the file's first entry must stand at
        // 40, with the favourites behind the file's two.
        EXPECT_EQ(records.m_arrBookmarks[kAdded], CURLItem("F0", "http://file.test/0"));
    }
    // The next start reads every stored bookmark once and no favourite.
    CURLRecords next;
    // Fresh records show what the file itself holds: 42 entries, with A39, the last one added, in
    // front.
    LoadBookmarkFile(next, ini);
    ASSERT_EQ(next.m_arrBookmarks.size(), static_cast<std::size_t>(kAdded + 2));
    EXPECT_EQ(next.m_arrBookmarks.front(),
              CURLItem(std::string("A").append(std::to_string(kAdded - 1)),
                       "http://added.test/" + std::to_string(kAdded - 1)));
    std::filesystem::remove_all(folder);
}

TEST(RecordsLoaderThreads, TheLoaderRunsOnceAndTellsItsWindowWhenDone) {
    platform::attach_message_queue();
    struct Window : platform::MessageTarget {
        int told = 0;
        platform::LResult window_proc(unsigned msg, platform::WParam, platform::LParam) override {
            told += msg == WM_USER + 7 ? 1 : 0;
            return 0;
        }
    } window;
    std::atomic<int> runs{0};
    std::atomic<bool> go{false};
    // The job spins until go is set, so the Finished() check below cannot meet a job that has
    // already ended.
    RecordsLoader loader([&] {
        ++runs;
        while (!go) {
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(loader.Started());
    loader.Start(&window, WM_USER + 7);
    // The second start must change nothing: one run and one message are expected at the end.
    loader.Start(&window, WM_USER + 7);
    EXPECT_TRUE(loader.Started());
    // EXPECT and not ASSERT: leaving the test here would leave the job spinning with go still
    // false.
    EXPECT_FALSE(loader.Finished());
    go = true;
    // A message that does not come fails the test after ten seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window.told == 0 && std::chrono::steady_clock::now() < deadline) {
        // FALSE keeps the call from blocking, so the deadline is looked at even when no message
        // arrives.
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(window.told, 1);
    EXPECT_TRUE(loader.Finished());
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
