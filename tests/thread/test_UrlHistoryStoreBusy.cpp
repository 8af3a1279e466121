// The URL history store while another program holds its database: visits
// and suggestions never wait, queued visits are committed by the writer
// thread once the holder lets go, a store held at start opens when it is
// free, and clearing takes the queued visits with it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/UrlHistoryStore.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/core/TestFiles.h"
#include "tests/support/core/Wait.h"

using platform::UrlHistoryEntry;
using platform::UrlHistoryStore;
using test_support::HeldDatabase;
using Hold = test_support::HeldDatabase::Hold;
using test_support::wait_until;

namespace {

std::vector<UrlHistoryEntry> all(const UrlHistoryStore& store) {
    std::vector<UrlHistoryEntry> rows;
    store.for_each([&](const UrlHistoryEntry& e) { rows.push_back(e); });
    return rows;
}

class UrlHistoryStoreBusy : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string folder = test_support::make_test_folder("busy");
        ASSERT_FALSE(folder.empty());
        path_ = folder + "/urlhistory.sqlite";
        // A store that already has one row, closed again.
        UrlHistoryStore seed(path_);
        ASSERT_TRUE(seed.record("http://example.test/known", "Known", 10));
    }
    std::string path_;
};

TEST_F(UrlHistoryStoreBusy, VisitsWaitForTheHolderAndAreCommittedWhenItLetsGo) {
    UrlHistoryStore store(path_);
    ASSERT_TRUE(store.is_open());
    HeldDatabase holder(path_, Hold::Write);
    ASSERT_TRUE(holder.held());
    // Every call returns while the hold lasts: it is released only after
    // them, by this same thread.
    EXPECT_TRUE(store.record("http://example.test/new", "", 20));
    EXPECT_TRUE(store.update_title("http://example.test/new", "New"));
    EXPECT_TRUE(store.record("http://example.test/known", "", 30));
    EXPECT_EQ(store.queued(), 2u);
    // Readers of a WAL database go on past a writer's hold.
    EXPECT_EQ(store.suggest("example", 5), std::vector<std::string>{"http://example.test/known"});
    holder.release();

    ASSERT_TRUE(wait_until([&] { return store.queued() == 0; }));
    auto rows = all(store);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].url, "http://example.test/known");
    EXPECT_EQ(rows[0].title, "Known");
    EXPECT_EQ(rows[0].last_visit, 30);
    EXPECT_EQ(rows[0].visit_count, 2);
    EXPECT_EQ(rows[1].url, "http://example.test/new");
    EXPECT_EQ(rows[1].title, "New");
    EXPECT_EQ(rows[1].last_visit, 20);
    EXPECT_EQ(rows[1].visit_count, 1);
}

TEST_F(UrlHistoryStoreBusy, AStoreHeldAtStartOpensOnceItIsFree) {
    HeldDatabase holder(path_, Hold::Exclusive);
    ASSERT_TRUE(holder.held());
    UrlHistoryStore store(path_);
    EXPECT_FALSE(store.is_open());
    EXPECT_TRUE(store.suggest("example", 5).empty());
    EXPECT_TRUE(store.record("http://example.test/while-held", "Held", 20));
    EXPECT_EQ(store.queued(), 1u);
    holder.release();

    ASSERT_TRUE(wait_until([&] { return store.is_open() && store.queued() == 0; }));
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(store.suggest("example.test/while", 5),
              std::vector<std::string>{"http://example.test/while-held"});
    // Once open it records at once again.
    EXPECT_TRUE(store.record("http://example.test/after", "After", 30));
    EXPECT_EQ(store.queued(), 0u);
    EXPECT_EQ(store.count(), 3);
}

TEST_F(UrlHistoryStoreBusy, ClearingTakesTheQueuedVisitsWithIt) {
    UrlHistoryStore store(path_);
    HeldDatabase holder(path_, Hold::Write);
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(store.record("http://example.test/queued", "Queued", 20));
    ASSERT_EQ(store.queued(), 1u);

    bool cleared = false;
    std::thread clearing([&] { cleared = store.clear(); });
    // The queue goes first, before the database answers.
    ASSERT_TRUE(wait_until([&] { return store.queued() == 0; }));
    holder.release();
    clearing.join();
    EXPECT_TRUE(cleared);

    // Nothing is left to be written later.
    EXPECT_TRUE(store.flush(UrlHistoryStore::kCloseGrace));
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.record("http://example.test/later", "Later", 30));
    EXPECT_EQ(store.count(), 1);
}

// A holder that outlasts the clear's patience: the clear stays with the
// writer, which carries it out once the holder lets go and only then
// commits the visits recorded after it, so neither the old rows nor the
// later visits are lost.
TEST_F(UrlHistoryStoreBusy, AClearTheHolderOutlastsIsDoneBeforeTheVisitsAfterIt) {
    UrlHistoryStore store(path_);
    HeldDatabase holder(path_, Hold::Write);
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(store.record("http://example.test/before", "Before", 20));

    bool cleared = true;
    std::thread clearing([&] { cleared = store.clear(); });
    clearing.join();
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(store.clear_pending());
    EXPECT_TRUE(store.record("http://example.test/after", "After", 30));
    EXPECT_EQ(store.queued(), 1u);
    holder.release();

    ASSERT_TRUE(wait_until([&] { return !store.clear_pending() && store.queued() == 0; }));
    auto rows = all(store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].url, "http://example.test/after");
}

}  // namespace
