// The URL history store is written on the UI thread at every committed
// navigation, so one record() must cost well under a frame (16 ms). These
// measure it on a real file in WAL mode, where every visit is its own commit,
// and the start-up load of a large store into the history page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Folders.h"
#include "platform/services/UrlHistoryStore.h"
#include "records/HistoryPage.h"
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

// A store of `n` visits in one file, made once per size: recording them one
// by one takes longer than what is measured.
const std::string& filled_store(std::int64_t n) {
    static std::map<std::int64_t, std::unique_ptr<TempDatabase>> made;
    std::unique_ptr<TempDatabase>& db = made[n];
    if (!db) {
        db = std::make_unique<TempDatabase>();
        platform::UrlHistoryStore store(db->path());
        for (std::int64_t i = 0; i < n; ++i) {
            store.record(address(i * 7919 % n), "页面标题 " + std::to_string(i),
                         1'600'000'000 + i / 3);
        }
    }
    return db->path();
}

// The start-up load of `n` store records, then the first history page with
// 1 000 visits of the run merged in: what stands between Ctrl+H and the page.
void BM_LoadAndBuildHistory(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    platform::UrlHistoryStore store(filled_store(n));
    const std::string folder = platform::temp_folder() + "/";
    for (auto _ : state) {
        CURLRecords records;
        for (int i = 0; i < 1000; ++i) {
            // Half of them revisit stored pages, half are new.
            const std::int64_t page = i % 2 ? i * 31 % n : n + i;
            AddVisitedPage({"访问", address(page), 1'700'000'000 + i}, records);
        }
        LoadHistory(records, store);
        BuildHistoryPages(records, folder);
        benchmark::DoNotOptimize(records.m_arrHistory.data());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    std::remove((folder + "history.html").c_str());
}
BENCHMARK(BM_LoadAndBuildHistory)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// Ctrl+H on a loaded history of `n` records after 20 visits of the run, half
// of them to stored pages: the merge of the visits and the first page.
void BM_ShowHistoryPage(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    platform::UrlHistoryStore store(filled_store(n));
    const std::string folder = platform::temp_folder() + "/";
    CURLRecords records;
    LoadHistory(records, store);
    int visit = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i, ++visit) {
            const std::int64_t page = visit % 2 ? visit * 31 % n : n + visit;
            AddVisitedPage({"访问", address(page), 1'700'000'000 + visit}, records);
        }
        BuildHistoryPages(records, folder);
        benchmark::DoNotOptimize(records.m_arrHistory.data());
    }
    std::remove((folder + "history.html").c_str());
}
BENCHMARK(BM_ShowHistoryPage)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same load with the list built one record at a time, each put before
// the first older record: the square growth the batched merge avoids.
void BM_LoadOneRecordAtATime(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    platform::UrlHistoryStore store(filled_store(n));
    for (auto _ : state) {
        CURLRecords records;
        store.for_each([&](const platform::UrlHistoryEntry& e) {
            InsertHistoryItem({e.title, e.url, e.last_visit}, records);
        });
        benchmark::DoNotOptimize(records.m_arrHistory.data());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadOneRecordAtATime)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity(benchmark::oNSquared)
    ->Unit(benchmark::kMillisecond);

}  // namespace
