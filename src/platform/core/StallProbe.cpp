/*
 * Times callbacks on one thread and keeps counts, maxima and a short list of the slowest, written
 * out as one line of JSON. start_stall_probe comes first: it records the calling thread and sets
 * g_on, without which a Scope does nothing. From then on begin and end update the shared figures,
 * while a GLib timer measures how late it is called and rewrites the file. The figures need no
 * lock, since begin turns back on any other thread.
 */
#include "platform/core/StallProbe.h"

#include <cxxabi.h>
#include <glib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Files.h"

namespace platform {
namespace stall_probe {

bool g_on = false;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 16.0;
constexpr guint kTickMs = 5;

struct Figures {
    std::string path;
    GThread* ui = nullptr;
    int depth = 0;
    unsigned long ticks = 0;  // main-loop ticks so far
    Clock::time_point last_tick;
    unsigned long callbacks = 0;
    unsigned long over_frame = 0;
    double longest_ms = 0;
    std::string longest_where;
    // The same by the interface thread's CPU time.
    unsigned long over_frame_cpu = 0;
    double longest_cpu_ms = 0;
    double longest_gap_ms = 0;
    Clock::time_point started;
    // The slowest callbacks over a frame, so a run tells where to look.
    struct Slow {
        double ms;
        double cpu_ms;
        double at_s;
        std::string where;
    };
    std::vector<Slow> slowest;
};

constexpr size_t kSlowKept = 12;

// Allocated once and never freed, so the exit handler can read it whatever order static objects
// are destroyed in.
Figures& figures() {
    static auto* f = new Figures;
    return *f;
}

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void write_figures() {
    const Figures& f = figures();
    char part[256];
    std::snprintf(part, sizeof part,
                  "{\"callbacks\": %lu, \"over_16ms\": %lu, \"longest_callback_ms\": %.2f, "
                  "\"longest_where\": \"%s\", ",
                  f.callbacks, f.over_frame, f.longest_ms, f.longest_where.c_str());
    std::string line = part;
    std::snprintf(part, sizeof part,
                  "\"over_16ms_cpu\": %lu, \"longest_cpu_ms\": %.2f, \"longest_gap_ms\": %.2f, "
                  "\"slowest\": [",
                  f.over_frame_cpu, f.longest_cpu_ms, f.longest_gap_ms);
    line += part;
    for (size_t i = 0; i < f.slowest.size(); ++i) {
        std::snprintf(part, sizeof part, "%s\"%s %.1f ms (cpu %.1f ms) at %.2f s\"", i ? ", " : "",
                      f.slowest[i].where.c_str(), f.slowest[i].ms, f.slowest[i].cpu_ms,
                      f.slowest[i].at_s);
        line += part;
    }
    line += "]}\n";
    write_file_atomic(f.path, line);
}

gboolean on_tick(gpointer) {
    Figures& f = figures();
    // The gap is how much later than asked the tick came.
    const double gap = ms_since(f.last_tick) - kTickMs;
    // The first tick is left out, as its delay may include work done before the main loop began to
    // run.
    if (f.ticks > 0 && gap > f.longest_gap_ms) {
        f.longest_gap_ms = gap;
    }
    f.last_tick = Clock::now();
    // 200 ticks of 5 ms make about a second; a stalled loop ticks less often and so writes later.
    if (++f.ticks % (1000 / kTickMs) == 0) {
        write_figures();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

void Scope::begin(const char* where, long detail, const char* who) noexcept {
    Figures& f = figures();
    if (g_thread_self() != f.ui) {
        return;
    }
    // Set before the depth test, so that a nested scope also runs end and takes back its own
    // increment.
    entered_ = true;
    if (f.depth++ > 0) {
        return;
    }
    active_ = true;
    where_ = where;
    detail_ = detail;
    who_ = who;
    // Ticks come only from a running main loop, so a changed count in end means that a loop ran
    // inside this callback.
    ticks_ = f.ticks;
    start_ = Clock::now();
    cpu_start_ms_ = thread_cpu_ms();
}

void Scope::end() noexcept {
    Figures& f = figures();
    --f.depth;
    if (!active_ || f.ticks != ticks_) {
        return;
    }
    const double took = ms_since(start_);
    const double cpu = thread_cpu_ms() - cpu_start_ms_;
    ++f.callbacks;
    if (cpu > kFrameMs) {
        ++f.over_frame_cpu;
    }
    if (cpu > f.longest_cpu_ms) {
        f.longest_cpu_ms = cpu;
    }
    // Only callbacks over a frame by the clock pay for the string building below. One that took 40
    // ms with 3 ms of CPU time counts in over_frame but not in over_frame_cpu.
    if (took <= kFrameMs) {
        return;
    }
    ++f.over_frame;
    std::string where = where_;
    if (detail_ >= 0) {
        where.append(" ").append(std::to_string(detail_));
    }
    if (who_) {
        int status = 0;
        char* name = abi::__cxa_demangle(who_, nullptr, nullptr, &status);
        where.append(" (").append(status == 0 ? name : who_).append(")");
        // The demangled name is malloc memory owned by the caller; on failure it is null, which
        // free accepts.
        std::free(name);
    }
    if (took > f.longest_ms) {
        f.longest_ms = took;
        f.longest_where = where;
    }
    const double at = std::chrono::duration<double>(start_ - f.started).count();
    if (f.slowest.size() < kSlowKept) {
        f.slowest.push_back({took, cpu, at, where});
    } else {
        // The list is unsorted. Once it is full, a new entry replaces the shortest one, and only
        // if it took longer.
        auto least = f.slowest.begin();
        for (auto it = f.slowest.begin(); it != f.slowest.end(); ++it) {
            if (it->ms < least->ms) {
                least = it;
            }
        }
        if (took > least->ms) {
            *least = {took, cpu, at, where};
        }
    }
}

}  // namespace stall_probe

void start_stall_probe() {
    using namespace stall_probe;
    const char* path = std::getenv("TARNEL_STALL_PROBE");
    if (g_on || !path || !*path) {
        return;
    }
    Figures& f = figures();
    f.path = path;
    f.ui = g_thread_self();
    f.last_tick = Clock::now();
    f.started = f.last_tick;
    // High priority puts the tick ahead of default-priority sources that are ready too, so its
    // lateness shows a busy thread and not a queue.
    g_timeout_add_full(G_PRIORITY_HIGH, kTickMs, on_tick, nullptr, nullptr);
    std::atexit(write_figures);
    // Set last, since scopes rely on ui and started as soon as this is true.
    g_on = true;
}

}  // namespace platform
