#pragma once
// Process-wide services: the crash handlers, giving memory back, and the
// immediate end of the process.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT and a
// terminate handler that end the process quietly with exit code 128 + signal
// (SIGABRT for an uncaught exception). Sanitizer builds install nothing, so
// their reports stay visible. Returns false when nothing was installed.
bool install_crash_handlers();
// Puts back the handlers that were in force before install_crash_handlers().
void remove_crash_handlers();
bool crash_handlers_installed();

// Starts the program at `path` with exactly this argument vector (argv[0]
// first) and the browser's environment. No shell is involved, so no argument
// is ever split or interpreted. The program is detached: it outlives the
// browser, is never waited for, and inherits no descriptor but the standard
// three. False when it could not be started.
bool spawn_program(const std::string& path, const std::vector<std::string>& argv);

// Runs a program found in PATH with this argument vector (argv[0] its name),
// waits for it and returns its exit status; -1 when it could not be started
// or did not end by itself. Its output is thrown away; no shell is involved.
int run_program(const std::vector<std::string>& argv);

// The text form of the user's security identifier, in the form used for Unix
// users: "S-1-22-1-" followed by the user id.
std::string user_sid_text();
// The user's login name: the password entry's, else $USER or $LOGNAME, else
// "" when none is known.
std::string user_name();

// Returns freed heap memory to the system.
void trim_working_set();

// Work that must get a moment when the process is ended at once, such as
// writes still waiting for a busy file. Each hook bounds its own time; they
// run on the thread that calls terminate_process(), in the order they were
// added, and must not add or remove hooks. Returns an id for
// remove_terminate_hook().
int add_terminate_hook(std::function<void()> hook);
void remove_terminate_hook(int id);

// Ends the process at once with this exit code once the terminate hooks have
// run: no destructors, no flushing of anything else.
[[noreturn]] void terminate_process(int exit_code);

}  // namespace platform
