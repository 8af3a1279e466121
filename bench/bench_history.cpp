// The URL history store is written on the UI thread at every committed
// navigation, so one record() must cost well under a frame (16 ms). These
// measure it on a real file in WAL mode, where every visit is its own commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/UrlHistoryStore.h"
#include "platform/core/Folders.h"
#include "tests/support/HeldDatabase.h"

namespace {

// A database file in a fresh private folder, removed afterwards.
class TempDatabase {
  public:
    TempDatabase() {
        std::string pattern = platform::temp_folder() + "/bench.XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {
            folder_ = buf.data();
            path_ = folder_ + "/urlhistory.sqlite";
        }
    }
    ~TempDatabase() {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::remove((path_ + suffix).c_str());
        }
        rmdir(folder_.c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string folder_;
    std::string path_;
};

std::string address(std::int64_t i) {
    return "http://site" + std::to_string(i % 997) + ".example.test/path/" + std::to_string(i);
}

// A visit to an address never seen before: an insert and a commit.
void BM_RecordNewAddress(benchmark::State& state) {
    TempDatabase db;
    platform::UrlHistoryStore store(db.path());
    std::int64_t i = 0;
    for (auto _ : state) {
        store.record(address(i), "页面标题 Page title", 1700000000 + i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordNewAddress)->Unit(benchmark::kMicrosecond);

// A revisit of one of a few hundred known addresses: the upsert's update path.
void BM_RecordRevisit(benchmark::State& state) {
    TempDatabase db;
    platform::UrlHistoryStore store(db.path());
    for (std::int64_t i = 0; i < 500; ++i) {
        store.record(address(i), "t", 1700000000 + i);
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        store.record(address(i % 500), "", 1700001000 + i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordRevisit)->Unit(benchmark::kMicrosecond);

// A visit while another program holds the database: it must not wait for the
// holder, only join the writer's queue. Each round is one navigation: a
// visit and its title.
void BM_RecordWhileHeld(benchmark::State& state) {
    TempDatabase db;
    platform::UrlHistoryStore store(db.path());
    store.record(address(0), "t", 1700000000);
    test_support::HeldDatabase holder(db.path(), test_support::HeldDatabase::Hold::Write);
    if (!holder.held()) {
        state.SkipWithError("the database could not be held");
        return;
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        store.record(address(i), "", 1700000000 + i);
        store.update_title(address(i), "页面标题 Page title");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordWhileHeld)->Unit(benchmark::kMicrosecond);

// Listing a large history newest first, as the address box's completion does.
void BM_ForEach(benchmark::State& state) {
    TempDatabase db;
    platform::UrlHistoryStore store(db.path());
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        store.record(address(i), "title", 1700000000 + i);
    }
    for (auto _ : state) {
        std::size_t n = 0;
        store.for_each([&](const platform::UrlHistoryEntry&) { ++n; });
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForEach)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
