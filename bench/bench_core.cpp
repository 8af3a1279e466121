// Costs of the core services the browser uses on every event.
#include <benchmark/benchmark.h>

#include "platform/core/MessageQueue.h"

namespace {

struct Sink : platform::MessageTarget {
    long count = 0;
    platform::LResult window_proc(unsigned, platform::WParam, platform::LParam) override {
        ++count;
        return 0;
    }
};

// A page's state changes are posted to the frame; this is the round trip.
void BM_PostAndDispatch(benchmark::State& state) {
    platform::attach_message_queue();
    Sink sink;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            platform::post_message(&sink, WM_USER, 0, 0);
        }
        platform::pump_messages();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PostAndDispatch);

}  // namespace
