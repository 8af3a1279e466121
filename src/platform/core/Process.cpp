#include "platform/core/Process.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <exception>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;

// Unused in sanitizer builds, which install nothing.
[[maybe_unused]] void on_crash(int sig) {
    ::_exit(128 + sig);
}

[[maybe_unused]] [[noreturn]] void on_terminate() {
    ::_exit(128 + SIGABRT);
}

}  // namespace

bool install_crash_handlers() {
#ifdef TARNEL_SANITIZER_BUILD
    return false;
#else
    if (g_installed) {
        return true;
    }
    struct sigaction sa {};
    sa.sa_handler = on_crash;
    sigemptyset(&sa.sa_mask);
    // A crash while the stack is exhausted still needs to end quietly.
    static char alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    if (sigaltstack(&ss, nullptr) == 0) {
        sa.sa_flags = SA_ONSTACK;
    }
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_previous_terminate = std::set_terminate(on_terminate);
    g_installed = true;
    return true;
#endif
}

void remove_crash_handlers() {
    if (!g_installed) {
        return;
    }
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    std::set_terminate(g_previous_terminate);
    g_installed = false;
}

bool crash_handlers_installed() {
    return g_installed;
}

void trim_working_set() {
    ::malloc_trim(0);
}

void terminate_process(int exit_code) {
    ::_exit(exit_code);
}

}  // namespace platform
