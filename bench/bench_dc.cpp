// Costs of the painting the chrome does on every resize and tab change.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/window/Dc.h"

namespace {

constexpr int kRowWidth = 1000;
constexpr int kRowHeight = 35;

// The navigation row's background as it is painted for a 1000-pixel-wide
// window: the row strip (bitmap 233) stretched across, and the frame strip
// (bitmap 242) stretched behind the address box and the search box.
void paint_row(platform::CDC& dc) {
    dc.stretch_bitmap(233, 0, 0, kRowWidth, kRowHeight);
    dc.stretch_bitmap(242, kRowWidth - 254, 5, 224, 25);
    dc.stretch_bitmap(242, 215, 5, kRowWidth - 534, 25);
}

void BM_RowBackground(benchmark::State& state) {
    auto mem = platform::CDC::create_memory(kRowWidth, kRowHeight);
    if (!mem) {
        state.SkipWithError("no memory context");
        return;
    }
    for (auto _ : state) {
        paint_row(*mem);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowBackground);

// The same with what every erase of the row adds: a fresh memory context and
// the copy into the window's context.
void BM_RowBackgroundComposed(benchmark::State& state) {
    auto window = platform::CDC::create_memory(kRowWidth, kRowHeight);
    if (!window) {
        state.SkipWithError("no memory context");
        return;
    }
    for (auto _ : state) {
        auto mem = platform::CDC::create_memory(kRowWidth, kRowHeight);
        paint_row(*mem);
        window->bit_blt(0, 0, kRowWidth, kRowHeight, *mem, 0, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowBackgroundComposed);

// A tab's title: thirty Chinese characters cut at a word boundary to fit
// 150 pixels, and for comparison Pango's own end ellipsis.
const std::string kTitle = "新浪首页新闻中心体育财经科技娱乐汽车房产教育读书女性健康旅游";

void title(benchmark::State& state, unsigned ellipsis) {
    auto mem = platform::CDC::create_memory(200, 28);
    if (!mem) {
        state.SkipWithError("no memory context");
        return;
    }
    mem->select_font({"Tahoma", 9, 400});
    const platform::Rect r{25, 0, 175, 28};
    const unsigned flags = platform::DT_SINGLELINE | platform::DT_VCENTER | ellipsis;
    for (auto _ : state) {
        mem->draw_text(kTitle, r, flags);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ChineseTitleWordEllipsis(benchmark::State& state) {
    title(state, platform::DT_WORD_ELLIPSIS);
}
BENCHMARK(BM_ChineseTitleWordEllipsis);

void BM_ChineseTitleEndEllipsis(benchmark::State& state) {
    title(state, platform::DT_END_ELLIPSIS);
}
BENCHMARK(BM_ChineseTitleEndEllipsis);

}  // namespace
