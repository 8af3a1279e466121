#include "platform/core/Process.h"

#include <glib.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/Barrier.h"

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

struct TerminateHooks {
    std::mutex mutex;
    int last_id = 0;
    std::map<int, std::function<void()>> hooks;
};

// Never destroyed: a hook may be removed by a static destructor after this
// file's statics are gone.
TerminateHooks& terminate_hooks() {
    static auto* hooks = new TerminateHooks;
    return *hooks;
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

bool spawn_program(const std::string& path, const std::vector<std::string>& argv) {
    if (path.empty() || argv.empty()) {
        return false;
    }
    // The first element is the file to run, the rest the program's own argv.
    std::vector<char*> args{const_cast<char*>(path.c_str())};
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib starts the program through an
    // intermediate child, so it never becomes our zombie; without
    // G_SPAWN_SEARCH_PATH the path is run as given. Descriptors other than
    // the standard three are closed in the child.
    GError* error = nullptr;
    const gboolean ok = g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_FILE_AND_ARGV_ZERO,
                                      nullptr, nullptr, nullptr, &error);
    if (error) {
        g_error_free(error);
    }
    return ok;
}

int run_program(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    const gboolean ran =
        g_spawn_sync(nullptr, args.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                              G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, nullptr, &status, &error);
    if (error) {
        g_error_free(error);
    }
    if (!ran || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string user_sid_text() {
    return "S-1-22-1-" + std::to_string(::getuid());
}

std::string user_name() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    for (const char* name : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

void trim_working_set() {
    ::malloc_trim(0);
}

int add_terminate_hook(std::function<void()> hook) {
    TerminateHooks& t = terminate_hooks();
    std::lock_guard lock(t.mutex);
    const int id = ++t.last_id;
    t.hooks.emplace(id, std::move(hook));
    return id;
}

void remove_terminate_hook(int id) {
    TerminateHooks& t = terminate_hooks();
    std::lock_guard lock(t.mutex);
    t.hooks.erase(id);
}

void terminate_process(int exit_code) {
    {
        // Held while the hooks run, so that an owner removing its hook waits
        // until the hook is done with it.
        TerminateHooks& t = terminate_hooks();
        std::lock_guard lock(t.mutex);
        for (const auto& [id, hook] : t.hooks) {
            // The process ends whatever a hook does.
            call_guarded("terminate hook", hook);
        }
    }
    ::_exit(exit_code);
}

}  // namespace platform
