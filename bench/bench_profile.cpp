// Reading the stored files on the paths the user waits on: the typed-address
// list at the first keystroke, and settings and registry values read while
// painting and starting.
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

}  // namespace
