// The closed-page list shared between threads: the lock must serialise both
// single operations and a caller's compound updates.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/CURLRecords.h"
#include "records/HistoryPage.h"

namespace {

TEST(CURLRecordsThreads, LockSerialisesCompoundUpdatesFromTwoThreads) {
    CURLRecords records;
    constexpr int kPerThread = 2000;
    std::atomic<int> interleaved{0};

    auto closeTabs = [&](const std::string& host) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string url = "http://" + host + "/" + std::to_string(i);
            auto lock = records.Lock();
            records.AddClosedPage({host, url, i});
            // Without the caller's lock the other thread could close a tab
            // between these two calls.
            if (records.GetClosedPageURL(0) != url) {
                ++interleaved;
            }
            // Both threads also keep closing one shared address, so the
            // remove-then-append of a duplicate races as well.
            records.AddClosedPage({host, "http://shared/", i});
            if (records.FindClosedPage("http://shared/") !=
                static_cast<int>(records.m_arrClosed.size()) - 1) {
                ++interleaved;
            }
        }
    };
    std::thread first(closeTabs, "a");
    std::thread second(closeTabs, "b");
    first.join();
    second.join();

    EXPECT_EQ(interleaved.load(), 0);
    auto lock = records.Lock();
    EXPECT_EQ(records.m_arrClosed.size(), 2u * kPerThread + 1);
    EXPECT_EQ(records.GetClosedPageURL(0), "http://shared/");
    for (int i = 0; i < kPerThread; i += 397) {
        EXPECT_GE(records.FindClosedPage("http://a/" + std::to_string(i)), 0);
        EXPECT_GE(records.FindClosedPage("http://b/" + std::to_string(i)), 0);
    }
}

TEST(CURLRecordsThreads, OperationsTakeTheLockThemselves) {
    // Single calls need no lock from the caller; ThreadSanitizer reports a race
    // here if an operation touches a list without it.
    CURLRecords records;
    constexpr int kCount = 2000;
    std::thread closer([&] {
        for (int i = 0; i < kCount; ++i) {
            records.AddClosedPage({"t", "http://page/" + std::to_string(i % 50), i});
            if (i % 3 == 0) {
                records.RemoveClosedPage(1);
            }
        }
    });
    std::thread reader([&] {
        for (int i = 0; i < kCount; ++i) {
            records.GetClosedPageURL(i % 10);
            records.FindClosedPage("http://page/7");
            records.ListClosedPages();
        }
    });
    closer.join();
    reader.join();

    auto lock = records.Lock();
    EXPECT_LE(records.m_arrClosed.size(), 50u);
    EXPECT_EQ(records.GetClosedPageURL(0), "http://page/" + std::to_string((kCount - 1) % 50));
}

TEST(CURLRecordsThreads, VisitsPastTheCapAreMergedUnderTheLockWhileTheLoaderInserts) {
    // The UI thread queues more addresses than may wait while the start-up
    // loader fills the history list; ThreadSanitizer reports a race if the
    // early merge touches the list without the lock.
    CURLRecords records;
    constexpr int kLoaded = 500;
    const int visits = static_cast<int>(CURLRecords::kMaxQueuedVisits) + 200;
    std::thread loader([&] {
        for (int i = 0; i < kLoaded; ++i) {
            auto lock = records.Lock();
            records.m_arrHistory.push_back({"stored", "http://stored/" + std::to_string(i), i});
        }
    });
    for (int i = 0; i < visits; ++i) {
        AddVisitedPage({"visited", "http://visited/" + std::to_string(i), 1000 + i}, records);
    }
    loader.join();

    MergeVisitedPages(records);
    auto lock = records.Lock();
    EXPECT_EQ(records.m_arrHistory.size(), static_cast<std::size_t>(kLoaded + visits));
    EXPECT_EQ(records.m_arrHistory.front().m_strURL,
              "http://visited/" + std::to_string(visits - 1));
}

}  // namespace
