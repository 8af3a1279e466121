// Converting a page's Chinese between simplified and traditional: 1 MB of
// text, in the 64 KiB batches the page's script sends, as the worker thread
// converts it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/ChineseConverter.h"

namespace {

std::string megabyte_of_chinese() {
    // A paragraph of everyday simplified Chinese with words that change
    // with the region (软件, 鼠标, 网络, 信息).
    const std::string paragraph =
        "我们的软件通过网络传输信息，用户可以用鼠标点击按钮打开新的窗口。"
        "这个程序支持简体中文和繁体中文，也可以在台湾和香港的电脑上运行。\x01";
    std::string text;
    while (text.size() < (1u << 20)) {
        text += paragraph;
    }
    return text;
}

void BM_ConvertMegabyteToTraditional(benchmark::State& state) {
    platform::ChineseConverter& c = platform::ChineseConverter::shared();
    const std::string text = megabyte_of_chinese();
    constexpr std::size_t kBatch = 64 * 1024;
    c.available();
    for (auto _ : state) {
        std::size_t out = 0;
        for (std::size_t at = 0; at < text.size(); at += kBatch) {
            // Batches end between texts, never inside a character.
            std::size_t end = text.find('\x01', std::min(text.size(), at + kBatch));
            end = end == std::string::npos ? text.size() : end;
            out += c.convert(std::string_view(text).substr(at, end - at),
                             platform::ChineseConverter::Region::Taiwan,
                             platform::ChineseConverter::Direction::ToTraditional)
                       .value_or("")
                       .size();
            at = end - kBatch + 1;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertMegabyteToTraditional)->Unit(benchmark::kMillisecond);

// Opening OpenCC's dictionaries, once a run, on first use.
void BM_OpenDictionaries(benchmark::State& state) {
    for (auto _ : state) {
        platform::ChineseConverter c("");
        benchmark::DoNotOptimize(c.available());
    }
}
BENCHMARK(BM_OpenDictionaries)->Unit(benchmark::kMillisecond);

}  // namespace
