// The address box's completion by pinyin over a large history: the cost of
// one keystroke on the interface thread (a frame is 16 ms), and of making
// the index on its worker thread.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/PinyinIndex.h"
#include "platform/core/PinyinReadings.h"
#include "platform/core/Text.h"

namespace {

// Common characters, so that titles have the readings real ones have.
constexpr const char* kCommon =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
    "说"
    "产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当"
    "使"
    "点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你"
    "明"
    "看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果"
    "料";

std::vector<platform::PinyinIndex::Entry> history(std::size_t count) {
    std::vector<std::string> chars;
    const std::string common = kCommon;
    for (std::size_t i = 0; i < common.size();) {
        char32_t cp = 0;
        const std::size_t n = platform::utf8_decode_at(common, i, cp);
        chars.push_back(common.substr(i, n ? n : 1));
        i += n ? n : 1;
    }
    std::mt19937 random(38);
    std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
    std::uniform_int_distribution<int> length(4, 24);
    std::vector<platform::PinyinIndex::Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string title;
        for (int c = length(random); c > 0; --c) {
            title += chars[pick(random)];
        }
        if (i % 7 == 0) {
            title += " - News";
        }
        entries.push_back({"http://site" + std::to_string(i) + ".test/", title});
    }
    return entries;
}

const platform::PinyinIndex& index_of_100k() {
    static const platform::PinyinIndex index(history(100000), platform::PinyinReadings::shared());
    return index;
}

// One keystroke: the ten answers the box shows. "bd" stops once ten are
// found; "bdzxq" finds few and so reads every title.
void BM_PinyinKeystroke100k(benchmark::State& state, const char* typed) {
    const platform::PinyinIndex& index = index_of_100k();
    std::size_t found = 0;
    for (auto _ : state) {
        found = index.find(typed, 10).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_PinyinKeystroke100k, initials, "bd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PinyinKeystroke100k, rare, "bdzxq")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PinyinKeystroke100k, full, "zhongguoren")->Unit(benchmark::kMillisecond);

// Making the index of 100 000 titles, on the worker thread.
void BM_PinyinIndex100k(benchmark::State& state) {
    const auto entries = history(100000);
    for (auto _ : state) {
        platform::PinyinIndex index(entries, platform::PinyinReadings::shared());
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_PinyinIndex100k)->Unit(benchmark::kMillisecond);

}  // namespace
