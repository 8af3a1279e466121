// The tab strip's layout and painting with many tabs, and the site-icon
// table's lookups with many known sites.
#include <benchmark/benchmark.h>

#include <string>

#include "chrome/CTabEx.h"
#include "navbar/CLogoList.h"
#include "platform/window/Dc.h"

namespace {

// A strip with no window still lays out and paints into an off-screen image.
void BM_TabStripLayoutAndPaint(benchmark::State& state) {
    const int tabs = static_cast<int>(state.range(0));
    CTabEx strip;
    strip.move_window(0, 0, 900, 28, false);
    for (int i = 0; i < tabs; ++i) {
        strip.InsertItem(i, "网页标题 " + std::to_string(i), static_cast<std::uintptr_t>(i + 1));
    }
    strip.SetCurSel(tabs - 1);
    auto dc = platform::CDC::create_memory(900, 28);
    for (auto _ : state) {
        strip.LayoutTabs(strip.m_nCurSel);
        strip.window_proc(WM_PAINT, reinterpret_cast<platform::WParam>(dc.get()), 0);
    }
    state.SetLabel(std::to_string(tabs) + " tabs");
}
BENCHMARK(BM_TabStripLayoutAndPaint)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// While pages load, their tabs' arcs turn: the strip repaints at every tick
// of the arc's timer (kSpinMs), every tab loading here.
void BM_TabStripPaintWhileLoading(benchmark::State& state) {
    const int tabs = static_cast<int>(state.range(0));
    CTabEx strip;
    strip.move_window(0, 0, 900, 28, false);
    for (int i = 0; i < tabs; ++i) {
        strip.InsertItem(i, "网页标题 " + std::to_string(i), static_cast<std::uintptr_t>(i + 1));
        strip.SetItemLoading(i, true);
    }
    strip.SetCurSel(tabs - 1);
    auto dc = platform::CDC::create_memory(900, 28);
    for (auto _ : state) {
        strip.window_proc(WM_TIMER, CTabEx::kSpinTimer, 0);
        strip.window_proc(WM_PAINT, reinterpret_cast<platform::WParam>(dc.get()), 0);
    }
    state.SetLabel(std::to_string(tabs) + " tabs loading");
}
BENCHMARK(BM_TabStripPaintWhileLoading)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Every tab refresh asks the table; a known site is a scan under the lock.
void BM_IconIndexOfKnownSites(benchmark::State& state) {
    CLogoList table(SiteIconStore{"/nonexistent/", nullptr, {}});
    constexpr int kSites = 1000;
    for (int i = 0; i < kSites; ++i) {
        table.SetSite("http://site" + std::to_string(i) + ".test/", i % 5 == 0 ? -3 : i);
    }
    int i = 0;
    for (auto _ : state) {
        std::string url = "http://site" + std::to_string(i++ % kSites) + ".test/page";
        benchmark::DoNotOptimize(table.GetIconIndex(url));
    }
}
BENCHMARK(BM_IconIndexOfKnownSites);

}  // namespace
