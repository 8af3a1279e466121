#pragma once
// A measure of how long the browser's own code holds the interface thread,
// for the benchmarks. Off unless TARNEL_STALL_PROBE names a file: then every
// callback into the browser's code (all of them pass the exception barrier)
// is timed on the interface thread, by the clock and by the thread's own CPU
// time (what the callback did, against what it waited for: the CPU, the X
// server, a lock), the main loop's longest gap is watched
// by a 5 ms tick, and the figures are written to that file once a second
// and at exit, as one line of JSON.
#include <chrono>

namespace platform {

// Starts the probe when the variable is set; once, on the interface thread,
// after the main loop exists.
void start_stall_probe();

namespace stall_probe {

extern bool g_on;

// Times one callback: only the outermost on the interface thread counts,
// and not when a nested main loop (a modal dialog) ran inside it, since
// the loop was alive all along.
class Scope {
  public:
    // `detail`, when given, is shown after `where` (a message's number), and
    // `who`, a mangled type name, after that (the window's class).
    explicit Scope(const char* where, long detail = -1, const char* who = nullptr) noexcept {
        if (g_on) {
            begin(where, detail, who);
        }
    }
    ~Scope() {
        if (entered_) {
            end();
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    void begin(const char* where, long detail, const char* who) noexcept;
    void end() noexcept;

    bool entered_ = false;  // on the interface thread
    bool active_ = false;   // and the outermost there
    const char* where_ = nullptr;
    long detail_ = -1;
    const char* who_ = nullptr;
    unsigned long ticks_ = 0;
    std::chrono::steady_clock::time_point start_;
    double cpu_start_ms_ = 0;
};

}  // namespace stall_probe
}  // namespace platform
