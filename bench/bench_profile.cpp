// Reading the stored files on the paths the user waits on: the typed-address
// list at the first keystroke, settings and registry values read while
// painting and starting, and the bookmarks loaded at start-up and written at
// each addition.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/CCorvaneApp.h"
#include "navbar/CNavRow.h"
#include "platform/core/Profile.h"
#include "platform/core/RegistryStore.h"
#include "records/BookmarkPage.h"

namespace {

// A private folder for the files of one benchmark, removed at its end.
class Folder {
  public:
    Folder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/bench.XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~Folder() {
        if (!path_.empty()) {
            std::filesystem::remove_all(path_);
        }
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // A file changed within the current tick of the file clock is read anew
    // until the tick has passed; the benchmarks measure the settled case.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::string typed_list(int entries) {
    std::string text = "[URLS]\nCOUNT=" + std::to_string(entries) + "\n";
    for (int i = 0; i < entries; ++i) {
        text += "NO" + std::to_string(i) + "=http://site" + std::to_string(i) + ".example/path\n";
    }
    return text;
}

// The drop-down and the first keystroke load the list; the file has not
// changed since the last load.
void BM_LoadTypedUrls(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Folder folder;
    theApp.m_strInputIni = folder.file("Input.ini");
    write(theApp.m_strInputIni, typed_list(entries));
    CNavRow row;
    for (auto _ : state) {
        row.LoadTypedUrls();
        benchmark::DoNotOptimize(row.m_arrTypedUrls.data());
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_LoadTypedUrls)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same after every load has changed the file, so each load parses it.
void BM_LoadTypedUrlsChangedFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Folder folder;
    theApp.m_strInputIni = folder.file("Input.ini");
    const std::string text = typed_list(entries);
    CNavRow row;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(theApp.m_strInputIni, std::ios::binary | std::ios::trunc) << text;
        state.ResumeTiming();
        row.LoadTypedUrls();
        benchmark::DoNotOptimize(row.m_arrTypedUrls.data());
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_LoadTypedUrlsChangedFile)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every value of the registry store read at start-up and by the settings.
void BM_RegistryReadUnchangedFile(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    Folder folder;
    std::string text = "[HKEY_CURRENT_USER\\Software\\tarnel\\Settings]\n";
    for (int i = 0; i < values; ++i) {
        text += "Value" + std::to_string(i) + "=some stored text " + std::to_string(i) + "\n";
    }
    text += "HomePage=http://127.0.0.1/\n";
    platform::RegistryStore store(folder.file("registry.ini"));
    write(store.file(), text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            store.get_value("HKEY_CURRENT_USER\\Software\\tarnel\\Settings", "HomePage"));
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB");
}
BENCHMARK(BM_RegistryReadUnchangedFile)->Arg(10)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The engine chooser reads the engine at every paint.
void BM_ProfileReadUnchangedFile(benchmark::State& state) {
    Folder folder;
    const std::string file = folder.file("config.ini");
    write(file, "[TOOLS]\nINFORBAR=1\nSETDEFWND=0\n[SERACH]\nENGINE=1\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::profile_get_int("SERACH", "ENGINE", 0, file));
    }
}
BENCHMARK(BM_ProfileReadUnchangedFile)->Unit(benchmark::kMicrosecond);

std::string bookmark_list(int entries) {
    std::string text = "[URLS]\nCOUNT=" + std::to_string(entries) + "\n";
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        text +=
            "NO" + n + "URL=http://site" + n + ".example/path\nNO" + n + "Title=书签 " + n + "\n";
    }
    return text;
}

// The start-up load of "bookmark.ini": one parse of a file read for the
// first time, so it grows with the entries, not with their square.
void BM_LoadBookmarkFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Folder folder;
    const std::string ini = folder.file("bookmark.ini");
    const std::string text = bookmark_list(entries);
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
        CURLRecords records;
        state.ResumeTiming();
        LoadBookmarkFile(records, ini);
        benchmark::DoNotOptimize(records.m_arrBookmarks.data());
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_LoadBookmarkFile)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// The favourites import of a folder of shortcuts, on the loader thread.
void BM_ImportFavorites(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    Folder folder;
    const std::string favorites = folder.file("Favorites") + "/";
    std::filesystem::create_directories(favorites);
    for (int i = 0; i < files; ++i) {
        std::ofstream(favorites + "Site " + std::to_string(i) + ".url")
            << "[InternetShortcut]\r\nURL=http://site" << i << ".example/\r\n";
    }
    for (auto _ : state) {
        CURLRecords records;
        records.ImportFavorites(favorites);
        benchmark::DoNotOptimize(records.m_arrBookmarks.data());
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_ImportFavorites)->Arg(10000)->Unit(benchmark::kMillisecond);

// One addition with a long list: the file is written whole, on the
// interface thread, once per bookmark the user adds.
void BM_AddBookmark(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Folder folder;
    const std::string ini = folder.file("bookmark.ini");
    write(ini, bookmark_list(entries));
    CURLRecords records;
    LoadBookmarkFile(records, ini);
    int i = 0;
    for (auto _ : state) {
        AddBookmark("http://added" + std::to_string(i++ % 50) + ".example/", "新书签", records,
                    ini);
    }
}
BENCHMARK(BM_AddBookmark)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
